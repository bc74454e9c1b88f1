#include "vm/bounded_strings.h"

#include <lua5.1/lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "skv/lua/vm/lua_vm.h"

// These functions are written as Lua's own library is, not through the
// host-function trampolines: they hold no C++ object with a destructor, so a
// Lua error (a bad argument, a stop, a gsub callback's error) may jump over
// them. gsub calls its replacement function with lua_call, as Lua 5.1 does,
// so that the callback's errors and the watchdog's stops climb out unchanged.

namespace skv::lua {

namespace {

// Lua 5.1 reads a pattern as a C string: it ends at its first NUL, and reads
// of the byte after a subject's end see the NUL every Lua string carries.
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = 32;
constexpr std::ptrdiff_t kCaptureUnfinished = -1;
constexpr std::ptrdiff_t kCapturePosition = -2;
// Nesting of the matcher's own recursion (each '?', '*', '+', '-' and
// capture that is tried nests one call); deeper patterns are refused as
// "pattern too complex" instead of overflowing the C stack.
constexpr int kMaxMatchDepth = 200;
// Match steps between two looks at the clock: a step is a few nanoseconds,
// a look at the clock some twenty.
constexpr unsigned kStepsPerCheck = 4096;

struct Capture {
    const char* init;
    std::ptrdiff_t len;
};

struct MatchState {
    const char* src_init;
    const char* src_end;
    lua_State* L;
    LuaVm* vm;
    int level;
    int depth;
    unsigned steps;
    Capture capture[kMaxCaptures];
};

void init_match_state(MatchState* ms, lua_State* L, const char* s, std::size_t length) {
    ms->src_init = s;
    ms->src_end = s + length;
    ms->L = L;
    ms->vm = LuaVm::from_state(L);
    ms->level = 0;
    ms->depth = kMaxMatchDepth;
    ms->steps = 0;
}

unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

void check_stop(MatchState* ms) {
    ms->steps = 0;
    if (!ms->vm) return;
    ScriptStopReason reason = ms->vm->stop_reason();
    if (reason != ScriptStopReason::None) raise_script_stop(ms->L, reason, 1);
}

// Counts `n` steps of work; every kStepsPerCheck steps stops the script
// when its deadline has passed, its request was cancelled or it hit the
// memory cap, with the very error the watchdog hook raises. A step that
// tests a character against a set counts the set's length, so that a long
// [...] cannot stretch the time between checks.
inline void count_steps(MatchState* ms, std::size_t n) {
    ms->steps += static_cast<unsigned>(n < kStepsPerCheck ? n : kStepsPerCheck);
    if (ms->steps >= kStepsPerCheck) check_stop(ms);
}

int check_capture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished) {
        return luaL_error(ms->L, "invalid capture index");
    }
    return l;
}

int capture_to_close(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--) {
        if (ms->capture[level].len == kCaptureUnfinished) return level;
    }
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* class_end(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEscape:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            do {
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == kEscape && *p != '\0') p++;
            } while (*p != ']');
            return p + 1;
        default: return p;
    }
}

int match_class(int c, int cl) {
    int res;
    switch (std::tolower(cl)) {
        case 'a': res = std::isalpha(c); break;
        case 'c': res = std::iscntrl(c); break;
        case 'd': res = std::isdigit(c); break;
        case 'l': res = std::islower(c); break;
        case 'p': res = std::ispunct(c); break;
        case 's': res = std::isspace(c); break;
        case 'u': res = std::isupper(c); break;
        case 'w': res = std::isalnum(c); break;
        case 'x': res = std::isxdigit(c); break;
        case 'z': res = (c == 0); break;
        default: return cl == c;
    }
    return std::islower(cl) ? res : !res;
}

int match_bracket_class(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (match_class(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

int single_match(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.': return 1;
        case kEscape: return match_class(c, uchar(*(p + 1)));
        case '[': return match_bracket_class(c, p, ep - 1);
        default: return uchar(*p) == c;
    }
}

const char* match(MatchState* ms, const char* s, const char* p);

const char* match_balance(MatchState* ms, const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p) return nullptr;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    const char* start = s;
    while (++s < ms->src_end) {
        if (*s == e) {
            if (--cont == 0) {
                count_steps(ms, static_cast<std::size_t>(s - start));
                return s + 1;
            }
        } else if (*s == b) {
            cont++;
        }
    }
    count_steps(ms, static_cast<std::size_t>(s - start));
    return nullptr;
}

const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    const std::size_t weight = static_cast<std::size_t>(ep - p);
    std::ptrdiff_t i = 0;
    if (*p == '.') {
        // Every character matches ".": the longest run is the rest of the
        // subject, known without testing each (a carried row's "(.*)$"
        // walked lines of tens of kilobytes).
        i = ms->src_end - s;
        count_steps(ms, static_cast<std::size_t>(i));
    } else {
        while (s + i < ms->src_end && single_match(uchar(*(s + i)), p, ep)) {
            i++;
            count_steps(ms, weight);
        }
    }
    // Tries the longest run first, then one repetition fewer at a time.
    while (i >= 0) {
        const char* res = match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    const std::size_t weight = static_cast<std::size_t>(ep - p);
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res != nullptr) return res;
        count_steps(ms, weight);
        if (s < ms->src_end && single_match(uchar(*s), p, ep)) {
            s++;
        } else {
            return nullptr;
        }
    }
}

const char* start_capture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
    int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (res == nullptr) ms->level--;
    return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
    int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    if (res == nullptr) ms->capture[l].len = kCaptureUnfinished;
    return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
    l = check_capture(ms, l);
    std::size_t len = static_cast<std::size_t>(ms->capture[l].len);
    if (static_cast<std::size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) {
        count_steps(ms, len);
        return s + len;
    }
    return nullptr;
}

// One call of Lua 5.1's matcher body; the tail positions loop instead of
// nesting, so only the items that must back off nest a call.
const char* match_here(MatchState* ms, const char* s, const char* p) {
    for (;;) {
        count_steps(ms, 1);
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') return start_capture(ms, s, p + 2, kCapturePosition);
                return start_capture(ms, s, p + 1, kCaptureUnfinished);
            case ')': return end_capture(ms, s, p + 1);
            case '\0': return s;
            case '$':
                if (*(p + 1) == '\0') return s == ms->src_end ? s : nullptr;
                break;
            case kEscape:
                if (*(p + 1) == 'b') {
                    s = match_balance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = class_end(ms, p);
                    count_steps(ms, static_cast<std::size_t>(ep - p));
                    char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                    if (match_bracket_class(uchar(previous), p, ep - 1) || !match_bracket_class(uchar(*s), p, ep - 1)) {
                        return nullptr;
                    }
                    p = ep;
                    continue;
                }
                if (std::isdigit(uchar(*(p + 1)))) {
                    s = match_capture(ms, s, uchar(*(p + 1)));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default: break;
        }
        // A single item, perhaps with a repetition after it.
        const char* ep = class_end(ms, p);
        count_steps(ms, static_cast<std::size_t>(ep - p));
        int m = s < ms->src_end && single_match(uchar(*s), p, ep);
        switch (*ep) {
            case '?': {
                const char* res;
                if (m && (res = match(ms, s + 1, ep + 1)) != nullptr) return res;
                p = ep + 1;
                continue;
            }
            case '*': return max_expand(ms, s, p, ep);
            case '+': return m ? max_expand(ms, s + 1, p, ep) : nullptr;
            case '-': return min_expand(ms, s, p, ep);
            default:
                if (!m) return nullptr;
                s++;
                p = ep;
                continue;
        }
    }
}

const char* match(MatchState* ms, const char* s, const char* p) {
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    const char* res = match_here(ms, s, p);
    ms->depth++;
    return res;
}

const char* find_plain(MatchState* ms, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    // The first byte is found by memchr, the rest compared after it.
    l2--;
    l1 = l1 - l2;
    const char* init;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        count_steps(ms, l2 + static_cast<std::size_t>(init - s1));
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

void push_one_capture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0) {
            lua_pushlstring(ms->L, s, static_cast<std::size_t>(e - s));
        } else {
            luaL_error(ms->L, "invalid capture index");
        }
        return;
    }
    std::ptrdiff_t l = ms->capture[i].len;
    if (l == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapturePosition) {
        lua_pushinteger(ms->L, ms->capture[i].init - ms->src_init + 1);
    } else {
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<std::size_t>(l));
    }
}

int push_captures(MatchState* ms, const char* s, const char* e) {
    int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) push_one_capture(ms, i, s, e);
    return nlevels;
}

std::ptrdiff_t relative_position(std::ptrdiff_t pos, std::size_t len) {
    if (pos < 0) pos += static_cast<std::ptrdiff_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

int find_aux(lua_State* L, bool find) {
    std::size_t l1;
    std::size_t l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    std::ptrdiff_t init = relative_position(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0) {
        init = 0;
    } else if (static_cast<std::size_t>(init) > l1) {
        init = static_cast<std::ptrdiff_t>(l1);
    }
    MatchState ms;
    init_match_state(&ms, L, s, l1);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* s2 = find_plain(&ms, s + init, l1 - static_cast<std::size_t>(init), p, l2);
        if (s2) {
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, s2 - s + static_cast<std::ptrdiff_t>(l2));
            return 2;
        }
    } else {
        bool anchor = *p == '^';
        if (anchor) p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            const char* res = match(&ms, s1, p);
            if (res != nullptr) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    return push_captures(&ms, nullptr, nullptr) + 2;
                }
                return push_captures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State* L) { return find_aux(L, true); }

int str_match(lua_State* L) { return find_aux(L, false); }

int gmatch_aux(lua_State* L) {
    std::size_t ls;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    init_match_state(&ms, L, s, ls);
    // Lua 5.1's gmatch knows no anchor: a leading '^' matches itself.
    for (const char* src = s + static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.src_end;
         src++) {
        ms.level = 0;
        const char* e = match(&ms, src, p);
        if (e != nullptr) {
            lua_Integer next = e - s;
            if (e == src) next++;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return push_captures(&ms, src, e);
        }
    }
    return 0;
}

int str_gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

void add_replacement_text(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l;
    const char* news = lua_tolstring(ms->L, 3, &l);
    count_steps(ms, l);
    for (std::size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        // A '%' at the very end escapes the string's closing NUL, which
        // Lua 5.1 adds to the result.
        i++;
        if (!std::isdigit(uchar(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else {
            push_one_capture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING: add_replacement_text(ms, b, s, e); return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            int n = push_captures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            push_one_capture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default: break;
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int str_gsub(lua_State* L) {
    std::size_t srcl;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    int tr = lua_type(L, 3);
    int max_s = luaL_optint(L, 4, static_cast<int>(srcl + 1));
    bool anchor = *p == '^';
    if (anchor) p++;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    init_match_state(&ms, L, src, srcl);
    int n = 0;
    while (n < max_s) {
        ms.level = 0;
        const char* e = match(&ms, src, p);
        if (e) {
            n++;
            add_value(&ms, &b, src, e);
        }
        if (e && e > src) {
            src = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

// Stops the script with the memory cap's error when `bytes` more would pass
// the cap, before anything is allocated; `bytes` of SIZE_MAX stands for a
// size past what the address space holds.
void require_memory(lua_State* L, std::size_t bytes) {
    LuaVm* vm = LuaVm::from_state(L);
    if (!vm || !vm->limit_enforced()) {
        if (bytes == SIZE_MAX) luaL_error(L, "resulting string too large");
        return;
    }
    std::size_t used = vm->memory_bytes();
    std::size_t limit = vm->memory_limit();
    if (used <= limit && bytes <= limit - used) return;
    vm->note_memory_limit_hit();
    raise_script_stop(L, ScriptStopReason::MemoryLimit, 1);
}

// Room for a result of `total` bytes: a scratch block on the stack when it is
// small, else a userdata left on the Lua stack until the function returns.
// The string made from it is a second copy, so both must fit under the cap.
char* result_buffer(lua_State* L, std::size_t total, char* small, std::size_t small_size) {
    if (total <= small_size) return small;
    require_memory(L, total > SIZE_MAX / 2 ? SIZE_MAX : total * 2);
    return static_cast<char*>(lua_newuserdata(L, total));
}

int str_rep(lua_State* L) {
    std::size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    int n = luaL_checkint(L, 2);
    if (n <= 0 || l == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    std::size_t count = static_cast<std::size_t>(n);
    if (l > SIZE_MAX / count) require_memory(L, SIZE_MAX);
    std::size_t total = l * count;
    char small[LUAL_BUFFERSIZE];
    char* buffer = result_buffer(L, total, small, sizeof small);
    // Doubling the copied prefix makes the copy memcpy's speed, not a
    // call per repetition.
    std::memcpy(buffer, s, l);
    std::size_t filled = l;
    while (filled < total) {
        std::size_t chunk = filled < total - filled ? filled : total - filled;
        std::memcpy(buffer + filled, buffer, chunk);
        filled += chunk;
    }
    lua_pushlstring(L, buffer, total);
    return 1;
}

// The length of table.concat's item `i` (left on the stack as a string).
std::size_t concat_item(lua_State* L, lua_Integer i, const char** text) {
    lua_rawgeti(L, 1, static_cast<int>(i));
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1),
                   static_cast<int>(i));
    }
    std::size_t length;
    *text = lua_tolstring(L, -1, &length);
    return length;
}

int table_concat(lua_State* L) {
    std::size_t lsep;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Integer first = luaL_optint(L, 3, 1);
    lua_Integer last = luaL_opt(L, luaL_checkint, 4, luaL_getn(L, 1));
    if (first > last) {
        lua_pushliteral(L, "");
        return 1;
    }
    // The length first, so that a result over the cap is refused before it
    // is built; the items cannot change between the passes, since raw reads
    // and number conversions run no Lua code.
    std::size_t total = 0;
    for (lua_Integer i = first; i <= last; i++) {
        const char* text;
        std::size_t length = concat_item(L, i, &text);
        lua_pop(L, 1);
        std::size_t add = length;
        if (i < last) {
            if (lsep > SIZE_MAX - add)
                add = SIZE_MAX;
            else
                add += lsep;
        }
        total = add > SIZE_MAX - total ? SIZE_MAX : total + add;
    }
    if (total == SIZE_MAX) require_memory(L, SIZE_MAX);
    char small[LUAL_BUFFERSIZE];
    char* buffer = result_buffer(L, total, small, sizeof small);
    std::size_t filled = 0;
    for (lua_Integer i = first; i <= last; i++) {
        const char* text;
        std::size_t length = concat_item(L, i, &text);
        std::memcpy(buffer + filled, text, length);
        filled += length;
        lua_pop(L, 1);
        if (i < last) {
            std::memcpy(buffer + filled, sep, lsep);
            filled += lsep;
        }
    }
    lua_pushlstring(L, buffer, total);
    return 1;
}

void set_library_function(lua_State* L, const char* library, const char* name, lua_CFunction function) {
    lua_getfield(L, LUA_GLOBALSINDEX, library);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

}  // namespace

void install_bounded_string_functions(lua_State* L) {
    set_library_function(L, "string", "find", str_find);
    set_library_function(L, "string", "match", str_match);
    set_library_function(L, "string", "gmatch", str_gmatch);
    set_library_function(L, "string", "gsub", str_gsub);
    set_library_function(L, "string", "rep", str_rep);
    set_library_function(L, "table", "concat", table_concat);
}

}  // namespace skv::lua
