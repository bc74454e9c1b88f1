#include "skv/lua/world/diagnostics.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/compiled_chunk.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"
#include "vm/string_format.h"

namespace skv::lua {

namespace {

// Reads `count` required text arguments, or the argument error. Each goes
// into a record that leaves the world, so broken UTF-8 is repaired, never
// refused: an addon that prints a compressed string must not fail.
template <std::size_t N>
Result<std::array<std::string, N>, std::string> strings(lua_State* L) {
    std::array<std::string, N> values;
    for (std::size_t i = 0; i < N; ++i) {
        auto text = text_arg(L, static_cast<int>(i + 1));
        if (!text) return unexpected(std::move(text).error());
        values[i] = std::move(*text);
    }
    return values;
}

HostBody log_function(QueueStore<VmLogRecord> queue, DevLogCategory::Value category, std::string prefix = "") {
    return [queue, category, prefix](lua_State* L) mutable -> HostResult {
        auto args = strings<1>(L);
        if (!args) return unexpected(args.error());
        // Without a prefix the text moves on as it came: a Lua error raised at
        // every frame comes through here at every frame.
        std::string text = prefix.empty() ? std::move((*args)[0]) : prefix + (*args)[0];
        queue.push(VmLogRecord{format_utc_time_of_day(), std::move(text), DevLogCategory{category}});
        return 0;
    };
}

// The stack of the latest error a message handler took, until the
// bootstrap hands the error on to the log with its number.
struct ErrorFramesSlot {
    // Set once, before any Lua runs: the state runs the built bootstrap.
    bool built_bootstrap = false;
    std::mutex mutex;
    double number = 0;
    std::shared_ptr<const std::vector<CapturedFrame>> frames;
};

// __host_lua_error(text [, frames number [, blizzard]]): a script error for
// the dev log, with the stack captured under that number when it is still
// the latest, and, when the third argument is a boolean, whether Blizzard's
// code raised it: the text alone can't say, as an addon's message may begin
// with the mark.
HostBody log_lua_error(QueueStore<VmLogRecord> queue, std::shared_ptr<ErrorFramesSlot> slot) {
    return [queue, slot](lua_State* L) mutable -> HostResult {
        auto args = strings<1>(L);
        if (!args) return unexpected(args.error());
        VmLogRecord record{format_utc_time_of_day(), std::move((*args)[0]), DevLogCategory{DevLogCategory::LuaError{}}};
        if (lua_type(L, 3) == LUA_TBOOLEAN) record.blizzard = lua_toboolean(L, 3) != 0;
        if (lua_type(L, 2) == LUA_TNUMBER) {
            const double number = lua_tonumber(L, 2);
            std::lock_guard lock(slot->mutex);
            if (number == slot->number) record.frames = slot->frames;
        }
        queue.push(std::move(record));
        return 0;
    };
}

int append_chunk(lua_State*, const void* bytes, std::size_t size, void* out) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (...) {
        return 1;
    }
}

HostBody print_to_chat(QueueStore<std::string> printed, QueueStore<VmLogRecord> log) {
    return [printed, log](lua_State* L) mutable -> HostResult {
        auto args = strings<1>(L);
        if (!args) return unexpected(args.error());
        // The printed line goes in first: the pump relies on seeing it
        // before the record that mirrors it.
        printed.push((*args)[0]);
        log.push(VmLogRecord{format_utc_time_of_day(), std::move((*args)[0]), {DevLogCategory::ChatMirrored{}}});
        return 0;
    };
}

HostBody record_addon_message(QueueStore<AddonMessageRecord> messages) {
    return [messages](lua_State* L) mutable -> HostResult {
        auto args = strings<6>(L);
        if (!args) return unexpected(args.error());
        auto reason = optional_text_arg(L, 7);
        if (!reason) return unexpected(reason.error());
        auto& a = *args;
        AddonMessageDirection direction = a[0] == "Sent"       ? AddonMessageDirection::Sent
                                          : a[0] == "Received" ? AddonMessageDirection::Received
                                                               : AddonMessageDirection::Dropped;
        messages.push(
            AddonMessageRecord{format_utc_time_of_day(), direction, a[1], a[2], a[3], a[4], a[5], std::move(*reason)});
        return 0;
    };
}

HostBody warn_unimplemented_api(QueueStore<VmLogRecord> log) {
    return [log](lua_State* L) mutable -> HostResult {
        auto args = strings<4>(L);
        if (!args) return unexpected(args.error());
        auto& [api, caller, arguments, answer] = *args;
        std::string message = caller + " called auto-stubbed " + api + "(" + arguments + ") -> returned " + answer;
        log.push(VmLogRecord{format_utc_time_of_day(), std::move(message),
                             {DevLogCategory::UnimplementedApiWarning{api, caller, answer}}});
        return 0;
    };
}

HostBody warn_ui_definition(QueueStore<VmLogRecord> log) {
    return [log](lua_State* L) mutable -> HostResult {
        auto args = strings<2>(L);
        if (!args) return unexpected(args.error());
        auto& [location, message] = *args;
        log.push(VmLogRecord{format_utc_time_of_day(), location + ": " + message,
                             {DevLogCategory::UiDefinitionWarning{location}}});
        return 0;
    };
}

HostBody record_conflict(QueueStore<ConflictRecord> conflicts) {
    return [conflicts](lua_State* L) mutable -> HostResult {
        auto first = strings<2>(L);
        if (!first) return unexpected(first.error());
        std::optional<std::uint32_t> minor;
        if (!is_nil_or_none(L, 3)) {
            // A number above -1 and below 2^32, its fraction dropped.
            auto value = integer_arg<std::uint32_t>(L, 3);
            if (!value) return unexpected(value.error());
            minor = *value;
        }
        std::array<std::string, 3> rest;
        for (int i = 0; i < 3; ++i) {
            auto text = text_arg(L, 4 + i);
            if (!text) return unexpected(text.error());
            rest[static_cast<std::size_t>(i)] = std::move(*text);
        }
        auto& [kind, symbol] = *first;
        auto& [active, shadowed, detail] = rest;
        ConflictRecord record;
        record.symbol_or_library = symbol;
        record.minor_version = minor;
        record.active_winner_addon = active;
        if (!shadowed.empty()) record.shadowed_addons.push_back(shadowed);
        record.finding = conflict_finding_from_kind(kind, detail);
        conflicts.push(std::move(record));
        return 0;
    };
}

// The global assignments of a Lua function's compiled chunk, as a set of
// "line:name" keys; nil for a C function or a chunk that can't be read.
HostResult push_setglobal_sites(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION) {
        return unexpected(std::string("bad argument #1: error converting Lua ") + luaL_typename(L, 1) +
                          " to function (expected a Lua function)");
    }
    lua_settop(L, 1);
    std::string chunk;
    if (lua_iscfunction(L, 1) || lua_dump(L, append_chunk, &chunk) != 0) {
        lua_pushnil(L);
        return 1;
    }
    auto sites = setglobal_sites(chunk);
    if (!sites) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, static_cast<int>(sites->size()));
    for (const auto& [line, name] : *sites) {
        std::string key = std::to_string(line) + ":" + name;
        lua_pushlstring(L, key.data(), key.size());
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    return 1;
}

HostBody warn_taint_blocked(QueueStore<VmLogRecord> log) {
    return [log](lua_State* L) mutable -> HostResult {
        auto args = strings<3>(L);
        if (!args) return unexpected(args.error());
        auto& [frame, method, caller] = *args;
        log.push(VmLogRecord{format_utc_time_of_day(),
                             "[ADDON_ACTION_BLOCKED] " + caller + " tried to call protected method '" + frame + ":" +
                                 method + "()' during InCombatLockdown()!",
                             {DevLogCategory::LuaError{}}});
        return 0;
    };
}

HostBody warn_protected_call(QueueStore<VmLogRecord> log) {
    return [log](lua_State* L) mutable -> HostResult {
        auto args = strings<3>(L);
        if (!args) return unexpected(args.error());
        auto& [kind, function, caller] = *args;
        std::string suffix = kind == "ADDON_ACTION_BLOCKED" ? " during InCombatLockdown()"
                                                            : " (protected; only secure Blizzard code may call it)";
        log.push(VmLogRecord{format_utc_time_of_day(),
                             "[" + kind + "] " + caller + " tried to call protected function '" + function + "()'" +
                                 suffix + "!",
                             {DevLogCategory::LuaError{}}});
        return 0;
    };
}

// The short "<addon>/<path>" labels of every addon chunk name in a text.
// The text goes back to Lua (an error message on its way to a handler), so
// its bytes stay the addon's own.
HostResult push_short_file_labels(lua_State* L) {
    auto arg = raw_string_arg(L, 1);
    if (!arg) return unexpected(arg.error());
    std::string text = short_file_labels(*arg);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The first level above `first` that the stack doesn't have; `first` when
// it has none there. A level is found in time linear in its depth, so the
// search doubles and then halves: a few look-ups, none of which makes
// anything, where a walk level by level costs the square of the depth.
int first_absent_level(lua_State* L, int first) {
    lua_Debug info;
    if (first < 0 || !lua_getstack(L, first, &info)) return first;
    // `present` is a level that exists, `absent` one that does not.
    int present = first;
    int step = 16;
    int absent = first + step;
    while (lua_getstack(L, absent, &info)) {
        present = absent;
        step *= 2;
        absent = present + step;
    }
    while (absent - present > 1) {
        const int middle = present + (absent - present) / 2;
        if (lua_getstack(L, middle, &info)) {
            present = middle;
        } else {
            absent = middle;
        }
    }
    return absent;
}

// Argument 1 of a stack walk: a level (counted as debug.getinfo counts) of
// the stack, or below its top when `on_stack` is false. Lua reads a level
// below 0 as a lost tail call, so a walk from -2^31 up would meet two
// billion of them.
Result<int, std::string> stack_level_arg(lua_State* L, bool on_stack) {
    if (lua_type(L, 1) != LUA_TNUMBER) return unexpected(std::string("bad argument #1 (level expected)"));
    const lua_Number number = lua_tonumber(L, 1);
    lua_Debug info;
    if (!(number >= 0 && number <= INT_MAX) ||
        (on_stack && !lua_getstack(L, static_cast<int>(number), &info))) {
        return unexpected(std::string("bad argument #1 (level out of range)"));
    }
    return static_cast<int>(number);
}

// The chunk names of the Lua functions on the stack from level (counted as
// debug.getinfo counts) up, in order, as a list; the walk ends before the
// function given second, if any, and the second result says whether it was
// met. A name is listed once for a run of levels from the same chunk: the
// callers ask which names are there and which comes first, and the XML
// loader's recursion puts dozens of the bootstrap's levels under every
// global an XML file's code stores.
HostResult push_stack_sources(lua_State* L) {
    auto level = stack_level_arg(L, true);
    if (!level) return unexpected(std::move(level).error());
    const int first = *level;
    const bool bounded = lua_isfunction(L, 2);
    lua_createtable(L, 16, 0);
    const int list = lua_gettop(L);
    int count = 0;
    bool met = false;
    const char* previous = nullptr;
    lua_Debug info;
    for (int level = first; lua_getstack(L, level, &info); ++level) {
        lua_getinfo(L, bounded ? "Sf" : "S", &info);
        if (bounded) {
            met = lua_rawequal(L, -1, 2) != 0;
            lua_pop(L, 1);
            if (met) break;
        }
        if (std::strcmp(info.what, "C") == 0) continue;
        // Lua keeps one copy of each text, so the same chunk name is the same pointer.
        if (info.source == previous) continue;
        previous = info.source;
        lua_pushstring(L, info.source);
        lua_rawseti(L, list, ++count);
    }
    lua_pushboolean(L, met);
    return 2;
}

// How many levels the stack has from `level` (counted as debug.getinfo
// counts) up. Blizzard's error handler asks at every error, and a
// debug.getinfo table for each level made a repeated error's cost grow with
// the depth of the stack it was raised in. A level is found in time linear
// in its depth, so the search doubles and then halves: a few look-ups, none
// of which makes anything.
HostResult push_stack_height(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) return unexpected(std::string("bad argument #1 (level expected)"));
    const int first = std::max(0, static_cast<int>(lua_tointeger(L, 1)));
    lua_pushnumber(L, first_absent_level(L, first) - first);
    return 1;
}

// A traceback as debug.traceback("", level) writes it (Lua 5.1's text:
// the first twelve levels, "..." and the last ten), with each file name
// that Lua cut to its last characters ("...tail:") given whole where a file
// on the stack from `level` up ends in that tail.
std::string whole_name_traceback(lua_State* L, int level) {
    constexpr int kFirstLevels = 12;
    constexpr int kLastLevels = 10;
    std::string text = "\nstack traceback:";
    // The files of the levels shown: the cut names are theirs. The levels
    // are counted up to the stack's top once, as Lua's own walk finds them
    // again and again.
    std::vector<std::string> files;
    const int top = first_absent_level(L, level);
    lua_Debug info;
    bool first_part = true;
    while (level < top && lua_getstack(L, level++, &info)) {
        if (level > kFirstLevels && first_part) {
            if (level + kLastLevels >= top) {
                --level;
            } else {
                text += "\n\t...";
                level = top - kLastLevels;
            }
            first_part = false;
            continue;
        }
        lua_getinfo(L, "Snl", &info);
        if (std::strcmp(info.what, "C") != 0 && info.source && info.source[0] == '@') files.emplace_back(info.source + 1);
        text += "\n\t";
        text += info.short_src;
        text += ':';
        if (info.currentline > 0) {
            text += std::to_string(info.currentline);
            text += ':';
        }
        if (info.namewhat[0] != '\0') {
            text += " in function '";
            text += info.name ? info.name : "(null)";
            text += '\'';
        } else if (info.what[0] == 'm') {
            text += " in main chunk";
        } else if (info.what[0] == 'C' || info.what[0] == 't') {
            text += " ?";
        } else {
            text += " in function <";
            text += info.short_src;
            text += ':';
            text += std::to_string(info.linedefined);
            text += '>';
        }
    }
    // As string.gsub(text, "%.%.%.([^:\n]+):", ...) replaces, left to right.
    std::string whole;
    whole.reserve(text.size() + 64);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 3, "...") == 0) {
            std::size_t end = at + 3;
            while (end < text.size() && text[end] != ':' && text[end] != '\n') ++end;
            if (end > at + 3 && end < text.size() && text[end] == ':') {
                const std::string_view tail(text.data() + at + 3, end - at - 3);
                const std::string* found = nullptr;
                for (const std::string& file : files) {
                    if (file.size() > tail.size() && std::string_view(file).ends_with(tail)) {
                        found = &file;
                        break;
                    }
                }
                if (found) {
                    whole += *found;
                } else {
                    whole.append(text, at, end - at);
                }
                whole += ':';
                at = end + 1;
                continue;
            }
        }
        whole += text[at++];
    }
    return whole;
}

// debugstack's answer, built here rather than from a debug.getinfo table
// per level: Blizzard's error handler asks for it at every error, hundreds
// of times in a login with the install's missing strings.
struct StackFrameText {
    enum class Kind { C, Tail, Lua } kind = Kind::Lua;
    // Lua frames: whether the chunk name is a file ("@" + path), the whole
    // path or Lua's short name, and what the frame shows.
    bool file = false;
    std::string place;
    bool main_chunk = false;
    int current_line = -1;
    int line_defined = 0;
    // The name the caller gave the function, when it gave one.
    std::optional<std::string> name;
};

bool ends_with_line_and_column(std::string_view source) {
    auto digits_before = [&](std::size_t end) {
        std::size_t start = end;
        while (start > 0 && source[start - 1] >= '0' && source[start - 1] <= '9') --start;
        return start;
    };
    const std::size_t column = digits_before(source.size());
    if (column == source.size() || column == 0 || source[column - 1] != ':') return false;
    const std::size_t line = digits_before(column - 1);
    return line != column - 1 && line > 0 && source[line - 1] == ':';
}

// The program's own code: the bootstrap, the host's inspectors and runner,
// and snippets named after a source location, which no addon file can be.
bool is_own_source(std::string_view source, std::string_view bootstrap) {
    if (source == bootstrap || source == "=SKV_CrashInspector" || source == "=SKV_TestRunner") return true;
    return !source.starts_with('@') && ends_with_line_and_column(source);
}

std::string frame_line(const StackFrameText& frame) {
    if (frame.kind == StackFrameText::Kind::Tail) return "(tail call): ?";
    std::string where;
    if (frame.kind == StackFrameText::Kind::C) {
        where = "[C]";
    } else if (frame.file) {
        where = "[" + frame.place + "]";
    } else {
        where = frame.place;
    }
    if (frame.current_line > 0) where += ":" + std::to_string(frame.current_line);
    if (frame.main_chunk) return where + ": in main chunk";
    if (frame.name) return where + ": in function '" + *frame.name + "'";
    if (frame.kind == StackFrameText::Kind::C) return where + ": ?";
    return where + ": in function <" + frame.place + ":" + std::to_string(frame.line_defined) + ">";
}

// What an error's stack keeps: enough for the developer to see the addon's
// frames and their values, bounded so that an error raised at every frame
// in a deep stack stays cheap. Only the addon's frames get their variables.
constexpr int kErrorLevelsWalked = 64;
constexpr std::size_t kErrorFramesKept = 24;
constexpr std::size_t kErrorFramesWithVariables = 8;
constexpr std::size_t kErrorVariablesPerFrame = 32;
constexpr std::size_t kErrorValueBytes = 160;
constexpr int kErrorTableEntriesShown = 4;

// `text` cut to at most `limit` bytes at a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
    return text.substr(0, unicode::char_start_at_or_before(text, limit));
}

// A string as one line in double quotes, its controls escaped, cut to
// `limit` bytes of its own with its whole length said after the cut.
std::string quoted_value(std::string_view text, std::size_t limit) {
    const std::string_view kept = cut_at_character(text, limit);
    std::string out = "\"";
    for (const char c : kept) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '\\' + std::to_string(byte);
        } else {
            out += c;
        }
    }
    out += '"';
    if (kept.size() < text.size()) out += "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string number_value(lua_Number number) { return lua_number_to_text(number); }

// A frame of the game's UI, by the name the frame engine knows it by: the
// key "_dagId" sits on the stack at `dag_key`.
std::optional<std::string> ui_frame_value(lua_State* L, int table, int dag_key) {
    lua_pushvalue(L, dag_key);
    lua_rawget(L, table);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    std::string id = lua_tostring(L, -1);
    lua_pop(L, 1);
    return "Frame(" + std::string(cut_at_character(id, kErrorValueBytes)) + ")";
}

// A value as a developer reads it, made without running any of the value's
// own code: no __tostring, no __index, no __pairs; tables are read raw. A
// table shows its first few entries, one level deep.
std::string error_value_text(lua_State* L, int index, int dag_key, bool nested) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return number_value(lua_tonumber(L, index));
    case LUA_TSTRING: {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        return quoted_value(std::string_view(text, size), nested ? 24 : kErrorValueBytes);
    }
    case LUA_TTABLE: {
        if (auto frame = ui_frame_value(L, index, dag_key)) return *frame;
        if (nested) return "{\xE2\x80\xA6}";
        std::string out = "{";
        int shown = 0;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            if (shown == kErrorTableEntriesShown) {
                lua_pop(L, 2);
                out += ", \xE2\x80\xA6";
                break;
            }
            out += shown == 0 ? " " : ", ";
            // The key stays as it is for lua_next: a number is read, never
            // turned into text in place.
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::size_t size = 0;
                const char* key = lua_tolstring(L, -2, &size);
                out += cut_at_character(std::string_view(key, size), 32);
            } else {
                out += "[" + error_value_text(L, -2, dag_key, true) + "]";
            }
            out += " = " + error_value_text(L, -1, dag_key, true);
            lua_pop(L, 1);
            ++shown;
        }
        out += shown == 0 ? "}" : " }";
        return out;
    }
    case LUA_TFUNCTION: {
        if (lua_iscfunction(L, index)) return "builtin function";
        lua_Debug info;
        lua_pushvalue(L, index);
        lua_getinfo(L, ">S", &info);
        const std::string_view source = info.source ? info.source : "";
        const std::string place = source.starts_with('@') ? short_file_labels(source.substr(1)) : info.short_src;
        return "function <" + place + ":" + std::to_string(info.linedefined) + ">";
    }
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "%s: %p", lua_typename(L, lua_type(L, index)), lua_topointer(L, index));
        return text;
    }
    }
}

CapturedVariable error_variable(lua_State* L, const char* name, int dag_key) {
    CapturedVariable variable;
    variable.name = name;
    variable.type = lua_typename(L, lua_type(L, -1));
    std::string value = error_value_text(L, -1, dag_key, false);
    // A table's entries may add up past the limit even though each is cut.
    if (value.size() > kErrorValueBytes + 32) value = std::string(cut_at_character(value, kErrorValueBytes)) + "\xE2\x80\xA6";
    // A string local may hold any bytes; the copy is shown and recorded.
    variable.value = unicode::utf8_lossy(value);
    return variable;
}

// The locals of the frame at `info`; names that begin with "(" are Lua's
// own temporaries. A nil local that the error message names in quotes, as
// Lua's messages name them, is the cause.
std::vector<CapturedVariable> error_locals(lua_State* L, lua_Debug* info, int dag_key, std::string_view message) {
    std::vector<CapturedVariable> locals;
    std::size_t more = 0;
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, info, i);
        if (!name) break;
        if (name[0] != '(') {
            if (locals.size() == kErrorVariablesPerFrame) {
                ++more;
            } else {
                CapturedVariable local = error_variable(L, name, dag_key);
                local.is_nil = lua_isnil(L, -1) && message.find("'" + local.name + "'") != std::string_view::npos;
                locals.push_back(std::move(local));
            }
        }
        lua_pop(L, 1);
    }
    if (more > 0) locals.push_back({"\xE2\x80\xA6", "", std::to_string(more) + " more not shown", false});
    return locals;
}

// The upvalues of the function on top of the stack.
std::vector<CapturedVariable> error_upvalues(lua_State* L, int dag_key) {
    std::vector<CapturedVariable> upvalues;
    const int function = lua_gettop(L);
    std::size_t more = 0;
    for (int u = 1;; ++u) {
        const char* name = lua_getupvalue(L, function, u);
        if (!name) break;
        if (upvalues.size() == kErrorVariablesPerFrame) {
            ++more;
        } else {
            upvalues.push_back(error_variable(L, name, dag_key));
        }
        lua_pop(L, 1);
    }
    if (more > 0) upvalues.push_back({"\xE2\x80\xA6", "", std::to_string(more) + " more not shown", false});
    return upvalues;
}

// The stack from `level` (counted as debug.getinfo counts) where an error
// was raised, innermost first: the program's own frames named and marked,
// the addon's with their locals and upvalues. The key "_dagId" sits on the
// stack at `dag_key`, and the stack has room for a few more values: nothing
// here makes a Lua value, so nothing here can raise. In the built
// bootstrap's chunk, each frame names the file and line it comes from.
std::vector<CapturedFrame> capture_error_frames(lua_State* L, int level, int dag_key, std::string_view message,
                                                bool built_bootstrap) {
    std::vector<CapturedFrame> frames;
    std::size_t with_variables = 0;
    lua_Debug info;
    for (int at = level; at < level + kErrorLevelsWalked && frames.size() < kErrorFramesKept && lua_getstack(L, at, &info);
         ++at) {
        lua_getinfo(L, "nSluf", &info);
        CapturedFrame frame;
        frame.index = frames.size();
        const std::string_view what = info.what ? info.what : "";
        const std::string_view source = info.source ? info.source : "";
        if (what == "C") {
            frame.source = "[C]";
            frame.line = -1;
            frame.own = true;
        } else if (what == "tail") {
            frame.source = "(tail call)";
            frame.own = true;
        } else {
            frame.source = source.starts_with('@') ? short_file_labels(source.substr(1)) : std::string(info.short_src);
            frame.line = std::max(0, info.currentline);
            frame.own = source.find("SKV_Bootstrap") != std::string_view::npos || is_own_source(source, "");
            if (built_bootstrap) frame.bootstrap_place = bootstrap_place_label(source, frame.line);
        }
        frame.function_name = info.name ? info.name : (what == "main" ? "main chunk" : "anonymous");
        if (!frame.own && with_variables < kErrorFramesWithVariables) {
            ++with_variables;
            frame.locals = error_locals(L, &info, dag_key, message);
            frame.upvalues = error_upvalues(L, dag_key);
        }
        lua_pop(L, 1);  // the frame's function
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Whether a chunk is a file of an addon's own: "<Addon>/<path>" once the
// install's folder is cut from its name, and neither Blizzard's, a library
// the client carries, nor the program's.
bool is_addon_file_source(std::string_view source) {
    if (!source.starts_with('@') && !source.starts_with('=')) return false;
    if (is_own_source(source, "") || source.find("SKV_Bootstrap") != std::string_view::npos) return false;
    const std::string label = short_file_labels(source.substr(1));
    return label.find('/') != std::string::npos && !label.starts_with("Blizzard_") &&
           !label.starts_with("middleclass/") && !label.starts_with('[');
}

// The levels walked for an addon's call under an error: a stack deeper than
// this is a runaway recursion, and each level's look-up walks the levels
// below it again.
constexpr int kAddonCallerLevels = 256;

// Whether an addon's file stands on the stack from `level` up to the first
// function that is a key of the table at `stops` (not included).
bool addon_called(lua_State* L, int level, int stops) {
    lua_Debug info;
    for (int at = level; at < level + kAddonCallerLevels && lua_getstack(L, at, &info); ++at) {
        lua_getinfo(L, "Sf", &info);
        lua_rawget(L, stops);
        const bool stop = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (stop) return false;
        if (info.what[0] == 'C' || std::strcmp(info.what, "tail") == 0 || !info.source) continue;
        if (is_addon_file_source(info.source)) return true;
    }
    return false;
}

// __host_error_traceback(level [, message [, stops]]): the traceback of an
// error from `level` (counted as debug.traceback counts) with its cut file
// names given whole; the chunk name of the first Lua function from there
// that is not the bootstrap's, within 64 levels and below the first of the
// `stops` (nil when there is none: what called the engine did not raise it);
// the number of the stack captured with it, for __host_lua_error; and, with
// a table `stops`, whether an addon's file is on the stack below the first
// function that is one of its keys (false without the table). Every error a
// handler catches is captured: Blizzard's handlers raise hundreds in a
// login with the install's missing strings.
HostBody error_traceback(std::shared_ptr<ErrorFramesSlot> slot) {
    return [slot](lua_State* L) -> HostResult {
        auto level_arg = stack_level_arg(L, true);
        if (!level_arg) return unexpected(std::move(level_arg).error());
        const int level = *level_arg;
        // Made before anything of C++ holds memory: these may raise.
        if (!lua_checkstack(L, 16)) return unexpected(std::string("stack overflow"));
        lua_pushliteral(L, "_dagId");
        const int dag_key = lua_gettop(L);
        std::string_view message;
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::size_t size = 0;
            const char* text = lua_tolstring(L, 2, &size);
            message = std::string_view(text, size);
        }
        // The host function's own frame is level 0 and counts in `level`,
        // as debug.traceback counts from its caller.
        auto frames = std::make_shared<const std::vector<CapturedFrame>>(capture_error_frames(L, level, dag_key, message, slot->built_bootstrap));
        double number = 0;
        {
            std::lock_guard lock(slot->mutex);
            number = ++slot->number;
            slot->frames = std::move(frames);
        }
        lua_pop(L, 1);
        const std::string text = whole_name_traceback(L, level);
        lua_pushlstring(L, text.data(), text.size());
        lua_Debug info;
        bool origin = false;
        const bool stops = lua_type(L, 3) == LUA_TTABLE;
        for (int at = level; at <= 64 && lua_getstack(L, at, &info); ++at) {
            lua_getinfo(L, stops ? "Sf" : "S", &info);
            if (stops) {
                lua_rawget(L, 3);
                const bool stop = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (stop) break;
            }
            if (info.what[0] == 'C' || std::strcmp(info.what, "tail") == 0) continue;
            if (info.source && std::strstr(info.source, "SKV_Bootstrap") != nullptr) continue;
            lua_pushstring(L, info.source ? info.source : "");
            origin = true;
            break;
        }
        if (!origin) lua_pushnil(L);
        lua_pushnumber(L, number);
        lua_pushboolean(L, lua_type(L, 3) == LUA_TTABLE && addon_called(L, level, 3));
        return 4;
    };
}

// __host_caller_site(level, tail_site, bootstrap): where the code that
// called into the program's own code stands, from `level` (counted as
// debug.getinfo counts in the caller) up, skipping C functions and the
// program's own chunks. Answers "site" with the chunk name, current line
// and short name of the first other Lua function; "tail" when a lost tail
// call's frame comes first and `tail_site` is true; otherwise "own" with
// the first bootstrap function's, or "none". Every templated CreateFrame
// and every warning asks, a thousand times in a login: one walk here
// spares a debug.getinfo table per level.
HostResult push_caller_site(lua_State* L) {
    auto level_arg = stack_level_arg(L, false);
    if (!level_arg) return unexpected(std::move(level_arg).error());
    const int level = *level_arg;
    const bool tail_site = lua_toboolean(L, 2) != 0;
    if (lua_type(L, 3) != LUA_TSTRING) return unexpected(std::string("bad argument #3 (chunk name expected)"));
    std::size_t bootstrap_length = 0;
    const char* bootstrap_text = lua_tolstring(L, 3, &bootstrap_length);
    const std::string_view bootstrap(bootstrap_text, bootstrap_length);
    lua_Debug info;
    bool own = false;
    for (int at = level; lua_getstack(L, at, &info); ++at) {
        lua_getinfo(L, "Sl", &info);
        if (std::strcmp(info.what, "tail") == 0) {
            // Lua 5.1 keeps no frame for the caller of a tail call.
            if (!tail_site) continue;
            lua_pushliteral(L, "tail");
            return 1;
        }
        if (std::strcmp(info.what, "C") == 0) continue;
        const std::string_view source = info.source ? std::string_view(info.source) : std::string_view();
        const bool bootstrap_frame = source == bootstrap;
        if (bootstrap_frame || is_own_source(source, bootstrap)) {
            if (bootstrap_frame && !own) {
                own = true;
                lua_pushliteral(L, "own");
                lua_pushlstring(L, source.data(), source.size());
                lua_pushinteger(L, info.currentline);
                lua_pushstring(L, info.short_src);
            }
            continue;
        }
        if (own) lua_pop(L, 4);
        lua_pushliteral(L, "site");
        lua_pushlstring(L, source.data(), source.size());
        lua_pushinteger(L, info.currentline);
        lua_pushstring(L, info.short_src);
        return 4;
    }
    if (own) return 4;
    lua_pushliteral(L, "none");
    return 1;
}

int guarded_message_handler(lua_State* L);

// Whether the C function of a level is the guard every xpcall puts before
// its message handler: the game has no such frame, so the stack shown to
// addon code leaves it out.
bool is_message_guard(lua_State* target, int level) {
    lua_Debug info;
    if (!lua_getstack(target, level, &info) || !lua_checkstack(target, 1)) return false;
    lua_getinfo(target, "f", &info);
    const bool guard = lua_tocfunction(target, -1) == guarded_message_handler;
    lua_pop(target, 1);
    return guard;
}

// __host_debug_stack(thread or nil, level, start, count1, count2, bootstrap):
// the lines of the addon code's stack from `level` (counted from this
// function, or from the top of another thread) as the game writes them. A
// C function or a tail call belongs to whoever called it: the next Lua frame
// up the stack. Where addon code calls into the program's own Lua, the game
// has a C function of its API, and shows it as one.
HostResult push_debug_stack(lua_State* L) {
    lua_State* target = lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L;
    for (int arg = 2; arg <= 5; ++arg) {
        if (lua_type(L, arg) != LUA_TNUMBER) return unexpected("bad argument #" + std::to_string(arg) + " (number expected)");
    }
    if (lua_type(L, 6) != LUA_TSTRING) return unexpected(std::string("bad argument #6 (string expected)"));
    const int first = static_cast<int>(lua_tointeger(L, 2));
    const double start = lua_tonumber(L, 3);
    const double count1 = lua_tonumber(L, 4);
    const double count2 = lua_tonumber(L, 5);
    std::size_t bootstrap_size = 0;
    const char* bootstrap_text = lua_tolstring(L, 6, &bootstrap_size);
    const std::string_view bootstrap(bootstrap_text, bootstrap_size);

    struct Level {
        lua_Debug info;
    };
    std::vector<Level> levels;
    lua_Debug info;
    for (int level = first; level >= 0 && lua_getstack(target, level, &info); ++level) {
        lua_getinfo(target, "Sln", &info);
        if (std::strcmp(info.what, "C") == 0 && is_message_guard(target, level)) continue;
        levels.push_back(Level{info});
    }
    // Built from the bottom of the stack up, then turned round.
    std::vector<StackFrameText> frames;
    bool caller_is_own = true;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        const lua_Debug& at = it->info;
        const std::string_view what = at.what ? at.what : "";
        std::optional<std::string> name;
        if (at.namewhat && at.namewhat[0] != '\0') name = at.name ? at.name : "nil";
        if (what == "C" || what == "tail") {
            if (caller_is_own) continue;
            StackFrameText frame;
            frame.kind = what == "C" ? StackFrameText::Kind::C : StackFrameText::Kind::Tail;
            frame.current_line = at.currentline;
            frame.name = std::move(name);
            frames.push_back(std::move(frame));
            continue;
        }
        const std::string_view source = at.source ? at.source : "";
        if (is_own_source(source, bootstrap)) {
            if (!caller_is_own) {
                StackFrameText frame;
                frame.kind = StackFrameText::Kind::C;
                frame.name = std::move(name);
                frames.push_back(std::move(frame));
            }
            caller_is_own = true;
            continue;
        }
        caller_is_own = false;
        StackFrameText frame;
        frame.file = source.starts_with('@');
        frame.place = frame.file ? std::string(source.substr(1)) : std::string(at.short_src);
        frame.main_chunk = what == "main";
        frame.current_line = at.currentline;
        frame.line_defined = at.linedefined;
        frame.name = std::move(name);
        frames.push_back(std::move(frame));
    }
    std::reverse(frames.begin(), frames.end());

    // As Lua's numeric for from max(1, start) visits the frames: a start
    // with a fraction names none of them.
    std::vector<const StackFrameText*> shown;
    double from = 1;
    if (start > from) from = start;
    const double total_frames = static_cast<double>(frames.size());
    for (double i = from; i <= total_frames; i += 1) {
        if (i == static_cast<double>(static_cast<std::size_t>(i))) shown.push_back(&frames[static_cast<std::size_t>(i) - 1]);
    }
    std::string text;
    const double total = static_cast<double>(shown.size());
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const double i = static_cast<double>(index + 1);
        if (i <= count1 || i > total - count2) {
            text += frame_line(*shown[index]);
            text += '\n';
        } else if (i == count1 + 1 && count2 > 0) {
            text += "...\n";
        }
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Where the registry keeps the guard below: the host's own message handlers
// (skv-lua/lua/) look for its frame there.
constexpr const char* kMessageGuardKey = "skv_message_guard";

// The message handler every xpcall below installs; the caller's handler
// waits on a stack of them in upvalue 1 (xpcalls nest strictly, since none
// can yield across its C call, so the innermost is always the top). Once a
// limit has been breached it no longer calls a caller's handler: the stop's
// error reaches the message handler from inside the watchdog hook, where
// Lua runs no hooks, so a handler that loops would never be stopped, and a
// handler stopped would be called again for its own stop, and so on. The
// bootstrap's own handlers, keys of the table in upvalue 2, only note the
// error's stack, so they still run.
int guarded_message_handler(lua_State* L) {
    lua_settop(L, 1);
    lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(lua_objlen(L, lua_upvalueindex(1))));
    if (lua_rawequal(L, -1, lua_upvalueindex(1))) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    const LuaVm* vm = LuaVm::from_state(L);
    if (vm && vm->stop_reason() != ScriptStopReason::None) {
        lua_pushvalue(L, -1);
        lua_rawget(L, lua_upvalueindex(2));
        const bool own = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (!own) {
            lua_settop(L, 1);
            return 1;
        }
    }
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// xpcall(f, handler, ...) that hands f the arguments, as the game's does;
// Lua 5.1's drops them. Called with arguments, f runs under the trampoline
// in upvalue 1, a bootstrap function that tail-calls it: the stack an error
// handler sees (and the traceback the dev log shows) is the one a closure
// over the arguments gave, without a table and a closure made per call.
// The handler goes on the stack of upvalue 3 for the guard in upvalue 4.
// Runs Lua, so it is a plain C function: nothing of C++ lives here.
int xpcall_passing_arguments(lua_State* L) {
    luaL_checkany(L, 2);
    const int arguments = lua_gettop(L) - 2;
    const int depth = static_cast<int>(lua_objlen(L, lua_upvalueindex(3))) + 1;
    // A nil handler stands as the stack itself, so that it keeps its place.
    lua_pushvalue(L, lua_isnil(L, 2) ? lua_upvalueindex(3) : 2);
    lua_rawseti(L, lua_upvalueindex(3), depth);
    // The guard under the function, as Lua 5.1's xpcall lays them out.
    lua_pushvalue(L, lua_upvalueindex(4));
    lua_pushvalue(L, 1);
    lua_replace(L, 2);
    lua_replace(L, 1);
    int called = 0;
    if (arguments > 0) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 2);
        called = arguments + 1;
    }
    // The handler budget's state is plain data: the pcall catches every
    // error, a stop among them, so its end always runs.
    LuaVm* budgeted = lua_toboolean(L, lua_upvalueindex(2)) ? LuaVm::from_state(L) : nullptr;
    LuaVm::HandlerBudget saved{};
    if (budgeted) saved = budgeted->begin_handler_budget();
    const int status = lua_pcall(L, called, LUA_MULTRET, 1);
    lua_pushnil(L);
    lua_rawseti(L, lua_upvalueindex(3), depth);
    if (budgeted) {
        budgeted->end_handler_budget(saved);
        // A stopped handler's message handler was stopped too, and its
        // error says only that: the stop's own message replaces it.
        const std::optional<std::string>& overrun = budgeted->handler_overrun();
        if (status != 0 && overrun) {
            lua_pushlstring(L, overrun->data(), overrun->size());
            lua_replace(L, -2);
        }
        budgeted->clear_handler_overrun();
    }
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// __host_xpcall_passing_arguments(trampoline[, budgeted[, own handlers]]):
// the xpcall above over the bootstrap's trampoline, function(f, ...) return
// f(...) end; when budgeted, each call is a handler's, with a time budget
// of its own. The state has one guard, made at the first call, which keeps
// that call's table of own handlers; the registry holds it at
// kMessageGuardKey, for the host's own handlers that walk the stack.
HostResult push_xpcall_passing_arguments(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION) return unexpected(std::string("bad argument #1 (function expected)"));
    const bool budgeted = lua_toboolean(L, 2) != 0;
    lua_settop(L, 3);
    lua_pushboolean(L, budgeted);
    lua_replace(L, 2);
    lua_getfield(L, LUA_REGISTRYINDEX, kMessageGuardKey);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        if (lua_type(L, 3) == LUA_TTABLE) {
            lua_pushvalue(L, 3);
        } else {
            lua_newtable(L);
        }
        lua_pushcclosure(L, guarded_message_handler, 2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kMessageGuardKey);
    }
    // Stack: trampoline, budgeted, own handlers, guard.
    lua_getupvalue(L, 4, 1);
    lua_replace(L, 3);
    lua_pushcclosure(L, xpcall_passing_arguments, 4);
    return 1;
}

// setmetatable and getmetatable as Lua 5.1's (the same checks, messages
// and error levels), except for the global table, whose metatable stays the
// bootstrap's: a metatable set on it goes to the keeper in upvalue 1, which
// answers false when the one it keeps is protected, and getmetatable
// answers what the view in upvalue 1 gives. They run Lua, so they are plain
// C functions: nothing of C++ lives here.
int set_metatable_keeping_globals(lua_State* L) {
    const int kind = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, kind == LUA_TNIL || kind == LUA_TTABLE, 2, "nil or table expected");
    lua_settop(L, 2);
    if (lua_rawequal(L, 1, LUA_GLOBALSINDEX)) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 2);
        lua_call(L, 1, 1);
        if (!lua_toboolean(L, -1)) return luaL_error(L, "cannot change a protected metatable");
        lua_settop(L, 1);
        return 1;
    }
    if (luaL_getmetafield(L, 1, "__metatable")) return luaL_error(L, "cannot change a protected metatable");
    lua_setmetatable(L, 1);
    return 1;
}

int get_metatable_keeping_globals(lua_State* L) {
    luaL_checkany(L, 1);
    if (lua_rawequal(L, 1, LUA_GLOBALSINDEX)) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_call(L, 0, 1);
        return 1;
    }
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// __host_global_metatable_functions(keep, view): the setmetatable and
// getmetatable above over the bootstrap's keeper and view.
HostResult push_global_metatable_functions(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION || lua_type(L, 2) != LUA_TFUNCTION) {
        return unexpected(std::string("__host_global_metatable_functions takes the keeper and the view, two functions"));
    }
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, set_metatable_keeping_globals, 1);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, get_metatable_keeping_globals, 1);
    return 2;
}

// Whether the function at stack level `level` is one of the bootstrap's
// one-line callers of an addon's metamethod handler (upvalues 1 and 2).
bool is_handler_caller(lua_State* L, int level) {
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "f", &ar)) return false;
    const bool caller = lua_rawequal(L, -1, lua_upvalueindex(1)) || lua_rawequal(L, -1, lua_upvalueindex(2));
    lua_pop(L, 1);
    return caller;
}

// Lua 5.1's error, where an addon's handler of the global table's __index
// or __newindex counts its levels as Lua counts them: Lua calls such a
// handler from the code that read or wrote the name, and the bootstrap
// calls it through three frames of its own (its one-line caller, pcall and
// the metamethod), which no level names. When a level reaches through them
// and lands on the bootstrap's own code (upvalue 3 answers that of a
// source), no place is named: the game's engine made that read. It is a
// plain C function: nothing of C++ lives here.
int error_past_global_handlers(lua_State* L) {
    const int level = luaL_optint(L, 2, 1);
    lua_settop(L, 1);
    if (lua_isstring(L, 1) && level > 0) {
        constexpr int kHiddenFrames = 3;
        int at = 1;
        bool crossed = false;
        for (int step = 2; step <= level; ++step) {
            ++at;
            if (is_handler_caller(L, at)) {
                at += kHiddenFrames;
                crossed = true;
            }
        }
        lua_Debug ar;
        bool placed = false;
        if (lua_getstack(L, at, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) {
            placed = true;
            if (crossed) {
                lua_pushvalue(L, lua_upvalueindex(3));
                lua_pushstring(L, ar.source);
                lua_call(L, 1, 1);
                placed = !lua_toboolean(L, -1);
                lua_pop(L, 1);
            }
        }
        if (placed) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
        } else {
            lua_pushliteral(L, "");
        }
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// __host_error_past_global_handlers(askIndex, askStore, isOwnSource): the
// error above over the bootstrap's callers of the handlers and its test of
// its own sources.
HostResult push_error_past_global_handlers(lua_State* L) {
    for (int i = 1; i <= 3; ++i) {
        if (lua_type(L, i) != LUA_TFUNCTION) {
            return unexpected(std::string("__host_error_past_global_handlers takes three functions"));
        }
    }
    lua_settop(L, 3);
    lua_pushcclosure(L, error_past_global_handlers, 3);
    return 1;
}

// Calls upvalue 1 with every argument and answers all it answers. The
// game's utility functions (strjoin, strtrim) are the engine's C functions:
// a Lua function that is called in tail position takes its caller's frame,
// and an argument error then names no line, where the engine's names the
// caller's. Under this closure the caller stays, one level further up.
int call_as_engine_function(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// __host_called_as_method(level): whether the function at that level of the
// caller's stack (counted as debug.getinfo counts from the caller) was
// called as a method, s:f(...), whose argument errors don't count s. Lua
// names the call only where a Lua function made it.
HostResult push_called_as_method(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) return unexpected(std::string("bad argument #1 (level expected)"));
    const lua_Number level = lua_tonumber(L, 1);
    lua_Debug call;
    const bool method = level >= 0 && level <= INT_MAX && lua_getstack(L, static_cast<int>(level), &call) &&
                        lua_getinfo(L, "n", &call) && call.namewhat && std::strcmp(call.namewhat, "method") == 0;
    lua_pushboolean(L, method ? 1 : 0);
    return 1;
}

// __host_engine_function(fn): fn under the closure above.
HostResult push_engine_function(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION) return unexpected(std::string("bad argument #1 (function expected)"));
    lua_settop(L, 1);
    lua_pushcclosure(L, call_as_engine_function, 1);
    return 1;
}

// __host_client_format(rewrite): the client's string.format, which hands a
// format holding the client's extra forms to `rewrite` first.
HostResult push_client_format_function(lua_State* L) {
    if (lua_type(L, 1) != LUA_TFUNCTION) return unexpected(std::string("bad argument #1 (function expected)"));
    lua_settop(L, 1);
    push_client_format(L);
    return 1;
}

// The chunk name the game gives an addon file of that short label.
HostResult push_addon_chunk_name(lua_State* L) {
    auto arg = raw_string_arg(L, 1);
    if (!arg) return unexpected(arg.error());
    std::string name = addon_chunk_name(*arg);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

HostBody precise_ms(std::chrono::steady_clock::time_point clock_origin) {
    return [clock_origin](lua_State* L) -> HostResult {
        auto elapsed = std::chrono::steady_clock::now() - clock_origin;
        lua_pushnumber(L, std::chrono::duration<double, std::milli>(elapsed).count());
        return 1;
    };
}

}  // namespace

void register_diagnostic_functions(lua_State* L, const DiagnosticQueues& queues,
                                   std::chrono::steady_clock::time_point clock_origin, bool built_bootstrap) {
    register_host_function(L, "__host_c_skv_log", log_function(queues.log_records, DevLogCategory::CSkvLog{}));
    register_host_function(L, "__host_wow_print", print_to_chat(queues.printed_lines, queues.log_records));
    register_host_function(L, "__host_addon_message", record_addon_message(queues.addon_messages));
    // The stack a message handler captures waits here for the error's log line.
    auto error_frames = std::make_shared<ErrorFramesSlot>();
    error_frames->built_bootstrap = built_bootstrap;
    register_host_function(L, "__host_lua_error", log_lua_error(queues.log_records, error_frames));
    register_host_function(L, "__host_unimplemented_api_warn", warn_unimplemented_api(queues.log_records));
    register_host_function(L, "__host_ui_warn", warn_ui_definition(queues.log_records));
    register_host_function(L, "__host_record_conflict", record_conflict(queues.conflicts));
    register_host_function(L, "__host_setglobal_sites", push_setglobal_sites);
    register_host_function(L, "__host_taint_blocked_warn", warn_taint_blocked(queues.log_records));
    register_host_function(L, "__host_protected_call_warn", warn_protected_call(queues.log_records));
    register_host_function(L, "__host_secure_action_log",
                           log_function(queues.log_records, DevLogCategory::Event{}, "[SecureAction] "));
    register_host_function(L, "__host_short_file_labels", push_short_file_labels);
    register_host_function(L, "__host_stack_sources", push_stack_sources);
    register_host_function(L, "__host_stack_height", push_stack_height);
    register_host_function(L, "__host_debug_stack", push_debug_stack);
    register_host_function(L, "__host_xpcall_passing_arguments", push_xpcall_passing_arguments);
    register_host_function(L, "__host_global_metatable_functions", push_global_metatable_functions);
    register_host_function(L, "__host_error_past_global_handlers", push_error_past_global_handlers);
    register_host_function(L, "__host_engine_function", push_engine_function);
    register_host_function(L, "__host_client_format", push_client_format_function);
    register_host_function(L, "__host_called_as_method", push_called_as_method);
    register_host_function(L, "__host_error_traceback", error_traceback(error_frames));
    register_host_function(L, "__host_caller_site", push_caller_site);
    register_host_function(L, "__host_addon_chunk_name", push_addon_chunk_name);
    register_host_function(L, "__host_precise_ms", precise_ms(clock_origin));
}

std::string stack_traceback_text(lua_State* L, int level) { return whole_name_traceback(L, level); }

void report_host_call_error(World& world, std::string_view what, const LuaError& error, SourcePlace where) {
    std::string_view file = where.file_name();
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    world.stores().queues.log_records.push(VmLogRecord{
        format_utc_time_of_day(),
        std::string(file) + ":" + std::to_string(where.line()) + ": " + std::string(what) +
            " failed: " + short_file_labels(error.text()),
        DevLogCategory{DevLogCategory::LuaError{}}});
}

}  // namespace skv::lua
