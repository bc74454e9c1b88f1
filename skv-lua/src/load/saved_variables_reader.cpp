#include "load/saved_variables_reader.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

namespace {

// As deep as the writer nests; the compiler refuses constructors nested
// far less deep, so nothing deeper could be read at all.
constexpr int kMaxDepth = kMaxSavedVariableDepth;
// Longer numerals are left to the compiler.
constexpr std::size_t kMaxNumeral = 63;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What the walk before the read finds: the number of fields of each table
// in the order its brace opens (a compiled constructor sizes its table for
// them), and the longest string, whose escapes are decoded into a buffer
// reserved for it before any Lua call.
struct Layout {
    std::vector<std::uint32_t> fields;
    std::size_t longest_string = 0;
};

// Counts the "=" of each table's own level; strings are skipped with their
// escapes. False on what the read would refuse anyway (a comment, a long
// bracket, a quote of the other kind, an unclosed string).
bool measure(std::string_view code, Layout& layout) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
            case '"': {
                const std::size_t start = ++i;
                while (i < code.size() && code[i] != '"') i += code[i] == '\\' ? 2 : 1;
                if (i >= code.size()) return false;
                if (i - start > layout.longest_string) layout.longest_string = i - start;
                break;
            }
            case '{':
                open.push_back(layout.fields.size());
                layout.fields.push_back(0);
                break;
            case '}':
                if (open.empty()) return false;
                open.pop_back();
                break;
            case '=':
                if (!open.empty()) ++layout.fields[open.back()];
                break;
            case '-':
                if (i + 1 < code.size() && code[i + 1] == '-') return false;
                break;
            case '[':
                if (i + 1 < code.size() && (code[i + 1] == '[' || code[i + 1] == '=')) return false;
                break;
            case '\'': return false;
            default: break;
        }
    }
    return open.empty();
}

// The read itself, run as a protected call: a memory error longjmps over
// its frames, so they hold nothing with a destructor; the buffers live in
// the caller's Reader.
struct Reader {
    lua_State* L = nullptr;
    std::string_view name;
    std::string_view code;
    const Layout* layout = nullptr;
    std::string decoded;
    std::size_t at = 0;
    std::size_t next_table = 0;
    bool zero_seen = false;
    bool zero_negative = false;
    bool read = false;

    void skip_space() {
        while (at < code.size() && ascii::is_space(code[at])) ++at;
    }

    bool take(char c) {
        skip_space();
        if (at >= code.size() || code[at] != c) return false;
        ++at;
        return true;
    }

    bool word_follows(std::string_view word) const {
        return code.substr(at, word.size()) == word &&
               (at + word.size() >= code.size() || !is_lua_name_char(code[at + word.size()]));
    }

    // A decimal numeral as the compiler's scanner takes it (digits and
    // dots, an exponent, then any letters), converted only when it has the
    // plain form; the compiler converts with strtod as well.
    bool read_number(bool negated, double& number) {
        const std::size_t start = at;
        while (at < code.size() && (is_digit(code[at]) || code[at] == '.')) ++at;
        if (at < code.size() && (code[at] == 'e' || code[at] == 'E')) {
            ++at;
            if (at < code.size() && (code[at] == '+' || code[at] == '-')) ++at;
        }
        while (at < code.size() && is_lua_name_char(code[at])) ++at;
        const std::string_view numeral = code.substr(start, at - start);
        std::size_t i = 0;
        auto digits = [&] {
            const std::size_t from = i;
            while (i < numeral.size() && is_digit(numeral[i])) ++i;
            return i > from;
        };
        if (!digits()) return false;
        if (i < numeral.size() && numeral[i] == '.' && (++i, !digits())) return false;
        if (i < numeral.size() && (numeral[i] == 'e' || numeral[i] == 'E')) {
            ++i;
            if (i < numeral.size() && (numeral[i] == '+' || numeral[i] == '-')) ++i;
            if (!digits()) return false;
        }
        if (i != numeral.size() || numeral.size() > kMaxNumeral) return false;
        char text[kMaxNumeral + 1];
        numeral.copy(text, numeral.size());
        text[numeral.size()] = '\0';
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text + numeral.size()) return false;
        number = negated ? -value : value;
        // The compiler keeps one constant for numbers that compare equal,
        // so every zero of a chunk takes the sign of its first.
        if (number == 0) {
            if (!zero_seen) {
                zero_seen = true;
                zero_negative = std::signbit(number);
            }
            number = zero_negative ? -0.0 : 0.0;
        }
        return true;
    }

    // A numeral, or one numeral divided by another: NaN is written as 0/0,
    // and files of earlier versions hold infinities as 1/0. The compiler
    // leaves a division by zero to run time, where it divides the two
    // constants as this does.
    bool push_number(bool negated) {
        double number = 0;
        if (!read_number(negated, number)) return false;
        skip_space();
        if (at < code.size() && code[at] == '/') {
            ++at;
            skip_space();
            bool divisor_negated = false;
            if (at < code.size() && code[at] == '-') {
                divisor_negated = true;
                ++at;
                skip_space();
            }
            double divisor = 0;
            if (at >= code.size() || !is_digit(code[at]) || !read_number(divisor_negated, divisor)) return false;
            number /= divisor;
        }
        lua_pushnumber(L, number);
        return true;
    }

    // A double-quoted string with the compiler's escapes, except a
    // backslash before a line break or before a character that isn't an
    // escape: those are left to the compiler.
    bool push_string() {
        ++at;
        const std::size_t start = at;
        while (at < code.size() && code[at] != '"' && code[at] != '\\' && code[at] != '\n' && code[at] != '\r') ++at;
        if (at < code.size() && code[at] == '"') {
            lua_pushlstring(L, code.data() + start, at - start);
            ++at;
            return true;
        }
        // Within the capacity reserved for the longest string, so that
        // nothing allocates (nor throws) here.
        if (at - start > decoded.capacity()) return false;
        decoded.assign(code.data() + start, at - start);
        auto put = [this](char c) {
            if (decoded.size() == decoded.capacity()) return false;
            decoded.push_back(c);
            return true;
        };
        while (at < code.size()) {
            const char c = code[at++];
            if (c == '"') {
                lua_pushlstring(L, decoded.data(), decoded.size());
                return true;
            }
            if (c == '\n' || c == '\r') return false;
            if (c != '\\') {
                if (!put(c)) return false;
                continue;
            }
            if (at >= code.size()) return false;
            const char e = code[at++];
            char decoded_char = e;
            switch (e) {
                case 'a': decoded_char = '\a'; break;
                case 'b': decoded_char = '\b'; break;
                case 'f': decoded_char = '\f'; break;
                case 'n': decoded_char = '\n'; break;
                case 'r': decoded_char = '\r'; break;
                case 't': decoded_char = '\t'; break;
                case 'v': decoded_char = '\v'; break;
                case '\\':
                case '"':
                case '\'': break;
                default: {
                    if (!is_digit(e)) return false;
                    int value = e - '0';
                    for (int n = 1; n < 3 && at < code.size() && is_digit(code[at]); ++n) {
                        value = value * 10 + (code[at++] - '0');
                    }
                    if (value > 255) return false;
                    decoded_char = static_cast<char>(value);
                }
            }
            if (!put(decoded_char)) return false;
        }
        return false;
    }

    bool push_key() {
        skip_space();
        if (at >= code.size()) return false;
        const char c = code[at];
        if (c == '"') return push_string();
        if (is_digit(c)) return push_number(false);
        if (c == '-') {
            ++at;
            skip_space();
            return at < code.size() && is_digit(code[at]) && push_number(true);
        }
        if (word_follows("true") || word_follows("false")) {
            lua_pushboolean(L, code[at] == 't');
            at += code[at] == 't' ? 4 : 5;
            return true;
        }
        return false;
    }

    bool push_table(int depth) {
        if (depth >= kMaxDepth || next_table >= layout->fields.size()) return false;
        if (!lua_checkstack(L, 4)) return false;
        ++at;
        lua_createtable(L, 0, static_cast<int>(layout->fields[next_table++]));
        for (;;) {
            if (take('}')) return true;
            if (!take('[') || !push_key()) return false;
            if (!take(']') || !take('=') || !push_value(depth + 1)) return false;
            lua_rawset(L, -3);
            if (take(',')) continue;
            return take('}');
        }
    }

    bool push_value(int depth) {
        skip_space();
        if (at >= code.size()) return false;
        const char c = code[at];
        if (c == '{') return push_table(depth);
        if (c == '"') return push_string();
        if (word_follows("nil")) {
            at += 3;
            lua_pushnil(L);
            return true;
        }
        return push_key();
    }

    // "name = value" and nothing after it but white space.
    void assign() {
        skip_space();
        const std::size_t start = at;
        while (at < code.size() && is_lua_name_char(code[at])) ++at;
        if (code.substr(start, at - start) != name || !take('=')) return;
        const int top = lua_gettop(L);
        if (!push_value(0)) {
            lua_settop(L, top);
            return;
        }
        skip_space();
        if (at != code.size()) {
            lua_settop(L, top);
            return;
        }
        // As the compiled assignment sets it: through _G's metatable.
        lua_pushlstring(L, name.data(), name.size());
        lua_insert(L, -2);
        lua_settable(L, LUA_GLOBALSINDEX);
        read = true;
    }
};

int read_plain(lua_State* L) {
    auto* reader = static_cast<Reader*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    reader->assign();
    return 0;
}

}  // namespace

PlainAssignment assign_plain_saved_variable(lua_State* L, std::string_view name, std::string_view code) {
    if (!is_lua_name(name) || is_lua_reserved_word(name)) return PlainAssignment::NotRead;
    // A global set while an addon loads is checked against the line that
    // set it, which only the compiled chunk has.
    lua_pushstring(L, bootstrap_global::kCurrentLoadingAddon);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool addon_loading = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (addon_loading) return PlainAssignment::NotRead;

    Reader reader;
    Layout layout;
    try {
        if (!measure(code, layout)) return PlainAssignment::NotRead;
        reader.decoded.reserve(layout.longest_string);
    } catch (const std::bad_alloc&) {
        return PlainAssignment::NotRead;
    }
    reader.L = L;
    reader.name = name;
    reader.code = code;
    reader.layout = &layout;
    // Protected as the compiled chunk's run is, under the same memory cap:
    // whatever stops the read leaves the answer to the compiled text.
    if (!lua_checkstack(L, 2)) return PlainAssignment::NotRead;
    lua_pushcfunction(L, read_plain);
    lua_pushlightuserdata(L, &reader);
    if (!protected_call(L, 1, 0)) return PlainAssignment::NotRead;
    return reader.read ? PlainAssignment::Assigned : PlainAssignment::NotRead;
}

}  // namespace skv::lua
