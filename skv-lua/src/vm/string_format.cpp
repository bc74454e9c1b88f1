#include "vm/string_format.h"

#include <lua5.1/lua.hpp>

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Written as Lua's own library is, not through the host-function
// trampolines: nothing here has a destructor, so an argument error may jump
// over it.

namespace skv::lua {

namespace {

constexpr char kFormatEscape = '%';
constexpr const char* kFormatFlags = "-+ #0";
// Lua's sizes: a conversion's text (its flags, two digits of width and of
// precision, a length and the letter) and one formatted item (%99.99f of the
// largest number fits).
constexpr std::size_t kMaxConversion = 32;
constexpr std::size_t kMaxItem = 512;

// Who is formatting: Lua's string.format names its call as Lua's argument
// checks do; the client's always names 'format' and counts past the string
// a method call is made on.
enum class FormatCaller { Stock, Client };

int format_argument_error(lua_State* L, FormatCaller caller, int argument, const char* problem) {
    if (caller == FormatCaller::Stock) return luaL_argerror(L, argument, problem);
    lua_Debug call;
    if (lua_getstack(L, 0, &call) && lua_getinfo(L, "n", &call) && call.namewhat &&
        std::strcmp(call.namewhat, "method") == 0) {
        --argument;
        if (argument == 0) return luaL_error(L, "calling 'format' on bad self (%s)", problem);
    }
    return luaL_error(L, "bad argument #%d to 'format' (%s)", argument, problem);
}

int format_type_error(lua_State* L, FormatCaller caller, int argument, const char* expected) {
    const char* problem = lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, argument));
    return format_argument_error(L, caller, argument, problem);
}

lua_Number format_number(lua_State* L, FormatCaller caller, int argument) {
    const lua_Number number = lua_tonumber(L, argument);
    if (number == 0 && !lua_isnumber(L, argument)) format_type_error(L, caller, argument, "number");
    return number;
}

const char* format_text(lua_State* L, FormatCaller caller, int argument, std::size_t* length) {
    const char* text = lua_tolstring(L, argument, length);
    if (!text) format_type_error(L, caller, argument, "string");
    return text;
}

// The x86-64 casts, spelled out so that every compiler and target gives
// them: a number outside the 64-bit range, and NaN, becomes the smallest
// integer; an unsigned one from 2^63 up wraps as the hardware's does.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::int64_t to_int64(lua_Number number) {
    if (!(number >= -kTwoTo63 && number < kTwoTo63)) return INT64_MIN;
    return static_cast<std::int64_t>(number);
}

std::uint64_t to_uint64(lua_Number number) {
    if (number >= kTwoTo63) {
        return static_cast<std::uint64_t>(to_int64(number - kTwoTo63)) ^ (std::uint64_t{1} << 63);
    }
    return static_cast<std::uint64_t>(to_int64(number));
}

int to_int32(lua_Number number) {
    if (!(number > -2147483649.0 && number < 2147483648.0)) return INT_MIN;
    return static_cast<int>(number);
}

// A float conversion. glibc writes a NaN's sign as it writes an
// infinity's ("-nan" for 0/0, "+nan" under the + flag); MinGW's printf
// drops it. A NaN is written as the infinity of its sign with the letters
// changed, so both builds answer as Lua on Linux does.
void format_float(char* item, std::size_t size, const char* conversion, double number) {
    if (!std::isnan(number)) {
        std::snprintf(item, size, conversion, number);
        return;
    }
    std::snprintf(item, size, conversion, std::copysign(HUGE_VAL, number));
    if (char* letters = std::strstr(item, "inf")) std::memcpy(letters, "nan", 3);
    else if (char* upper = std::strstr(item, "INF")) std::memcpy(upper, "NAN", 3);
}

void add_quoted(lua_State* L, FormatCaller caller, luaL_Buffer* buffer, int argument) {
    std::size_t length = 0;
    const char* text = format_text(L, caller, argument, &length);
    luaL_addchar(buffer, '"');
    for (; length > 0; --length, ++text) {
        switch (*text) {
            case '"':
            case '\\':
            case '\n':
                luaL_addchar(buffer, '\\');
                luaL_addchar(buffer, *text);
                break;
            case '\r':
                luaL_addlstring(buffer, "\\r", 2);
                break;
            case '\0':
                luaL_addlstring(buffer, "\\000", 4);
                break;
            default:
                luaL_addchar(buffer, *text);
                break;
        }
    }
    luaL_addchar(buffer, '"');
}

// Copies one conversion's flags, width and precision into `conversion`
// (after a '%'), leaving room for a length, and answers the letter's place.
const char* scan_conversion(lua_State* L, const char* at, char* conversion) {
    const char* p = at;
    while (*p != '\0' && std::strchr(kFormatFlags, *p) != nullptr) ++p;
    if (static_cast<std::size_t>(p - at) >= std::strlen(kFormatFlags) + 1) {
        luaL_error(L, "invalid format (repeated flags)");
    }
    if (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
        ++p;
        if (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (std::isdigit(static_cast<unsigned char>(*p))) luaL_error(L, "invalid format (width or precision too long)");
    *conversion++ = '%';
    std::memcpy(conversion, at, static_cast<std::size_t>(p - at));
    conversion[p - at] = '\0';
    return p;
}

// The conversion with its letter replaced by a 64-bit length and letter.
void set_integer_letter(char* conversion, const char* length_and_letter) {
    std::strcat(conversion, length_and_letter);
}

const char* integer_letter(char letter) {
    switch (letter) {
        case 'd': return PRId64;
        case 'i': return PRIi64;
        case 'o': return PRIo64;
        case 'u': return PRIu64;
        case 'x': return PRIx64;
        default: return PRIX64;
    }
}

int format_values(lua_State* L, FormatCaller caller) {
    const int top = lua_gettop(L);
    int argument = 1;
    std::size_t format_length = 0;
    const char* format = format_text(L, caller, argument, &format_length);
    const char* format_end = format + format_length;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (format < format_end) {
        if (*format != kFormatEscape) {
            luaL_addchar(&buffer, *format++);
            continue;
        }
        if (*++format == kFormatEscape) {
            luaL_addchar(&buffer, *format++);
            continue;
        }
        char conversion[kMaxConversion];
        char item[kMaxItem];
        if (++argument > top) format_argument_error(L, caller, argument, "no value");
        format = scan_conversion(L, format, conversion);
        const char letter = *format++;
        switch (letter) {
            case 'c': {
                std::strcat(conversion, "c");
                std::snprintf(item, sizeof item, conversion, to_int32(format_number(L, caller, argument)));
                break;
            }
            case 'd':
            case 'i': {
                set_integer_letter(conversion, integer_letter(letter));
                std::snprintf(item, sizeof item, conversion, to_int64(format_number(L, caller, argument)));
                break;
            }
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                set_integer_letter(conversion, integer_letter(letter));
                std::snprintf(item, sizeof item, conversion, to_uint64(format_number(L, caller, argument)));
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                const char letter_text[2] = {letter, '\0'};
                std::strcat(conversion, letter_text);
                format_float(item, sizeof item, conversion, static_cast<double>(format_number(L, caller, argument)));
                break;
            }
            case 'q':
                add_quoted(L, caller, &buffer, argument);
                continue;
            case 's': {
                std::size_t length = 0;
                const char* text = format_text(L, caller, argument, &length);
                // Without a precision a long text is kept whole, as Lua keeps it.
                if (!std::strchr(conversion, '.') && length >= 100) {
                    lua_pushvalue(L, argument);
                    luaL_addvalue(&buffer);
                    continue;
                }
                std::strcat(conversion, "s");
                std::snprintf(item, sizeof item, conversion, text);
                break;
            }
            default:
                return luaL_error(L, "invalid option '%%%c' to 'format'", letter);
        }
        luaL_addlstring(&buffer, item, std::strlen(item));
    }
    luaL_pushresult(&buffer);
    return 1;
}

int stock_format(lua_State* L) { return format_values(L, FormatCaller::Stock); }

// Whether the client's extra forms are in the format: an upper-case F, or a
// percent sign, digits and a dollar sign.
bool has_client_forms(const char* format, std::size_t length) {
    if (std::memchr(format, 'F', length)) return true;
    for (std::size_t i = 0; i + 2 < length; ++i) {
        if (format[i] != kFormatEscape || !std::isdigit(static_cast<unsigned char>(format[i + 1]))) continue;
        std::size_t j = i + 1;
        while (j < length && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (j < length && format[j] == '$') return true;
    }
    return false;
}

int client_format(lua_State* L) {
    std::size_t length = 0;
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* format = lua_tolstring(L, 1, &length);
        if (has_client_forms(format, length)) {
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        }
    }
    return format_values(L, FormatCaller::Client);
}

}  // namespace

std::string lua_number_to_text(double number) {
    char text[64];
    format_float(text, sizeof text, "%.14g", number);
    return text;
}

void install_string_format(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, stock_format);
        lua_setfield(L, -2, "format");
    }
    lua_pop(L, 1);
}

void push_client_format(lua_State* L) { lua_pushcclosure(L, client_format, 1); }

}  // namespace skv::lua
