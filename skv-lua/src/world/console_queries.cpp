#include "skv/lua/world/console_queries.h"
#include "vm/stack_guard.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"
#include "vm/lua_stack_values.h"
#include "vm/string_format.h"
#include "skv/lua/vm/host_args.h"

namespace skv::lua {

namespace {

constexpr const char* kConsoleChunk = "SKV_Console";
// Host snippets carry a source location as their name, which the
// bootstrap's caller-location walk counts as the host's own code.
constexpr const char* kHostChunk = "=console_queries.cpp:1:1";
constexpr std::size_t kMaxTableRows = 80;

constexpr const char* kFormatWrapper =
    "local chunk = ... local results = { pcall(chunk) } "
    "if results[1] == false then return false, results[2] end "
    "local shown = {} for i = 2, table.maxn(results) do shown[#shown + 1] = __SKV_FormatValue(results[i]) end "
    "return true, shown";

// An expression list shows every value it gives, comma-separated, as the
// console's `=` echoes a call that returns several; none shows as nil.
constexpr const char* kFormatValuesHead =
    "local function show(...) local n = select('#', ...) if n == 0 then return 'nil' end local shown = {} "
    "for i = 1, n do shown[i] = __SKV_FormatValue((select(i, ...))) end return table.concat(shown, ', ') end "
    "return show(";

constexpr const char* kValueAt =
    "local name, path = ... local v = rawget(_G, name) for i = 1, #path do if type(v) ~= 'table' then return "
    "'not_table', i, type(v) end v = rawget(v, path[i]) end if v == nil then return 'missing' end local n if type(v) "
    "== 'table' then n = 0 for _ in pairs(v) do n = n + 1 end end return 'ok', type(v), __SKV_FormatValue(v), n";

// Raw look-ups: the world answers documented functions it does not define
// through index fallbacks of _G and of the namespace tables, which an
// ordinary index would find.
constexpr std::string_view kDefinesFunction =
    "local namespace, key = ... local t = namespace and rawget(_G, namespace) or _G return type(t) == 'table' and "
    "type(rawget(t, key)) == 'function'";

std::optional<std::int64_t> whole_at(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
    double value = lua_tonumber(L, index);
    if (!std::isfinite(value) || std::floor(value) != value || std::fabs(value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// How a non-string error value is shown: its kind, with the value when it
// is a simple one.
std::string debug_rendering(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL: return "Nil";
    case LUA_TBOOLEAN: return std::string("Boolean(") + (lua_toboolean(L, index) ? "true" : "false") + ")";
    case LUA_TNUMBER: {
        if (auto whole = whole_at(L, index)) return "Integer(" + std::to_string(*whole) + ")";
        return "Number(" + lua_number_to_text(lua_tonumber(L, index)) + ")";
    }
    case LUA_TTABLE: return "Table";
    case LUA_TFUNCTION: return "Function";
    case LUA_TTHREAD: return "Thread";
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA: return "UserData";
    default: return "Other";
    }
}

// Compiles text (what the developer typed, or one of the fixed programs
// above) and runs it with the `nargs` values on the stack as its arguments;
// the results stay on the stack. Data never goes into the text: it comes in
// as the arguments. It calls the library as the bootstrap left it, whatever
// an addon made of those globals.
Result<void, std::string> run_text_chunk(World& world, const std::string& code, const std::string& chunk, int nargs = 0,
                                         int nresults = LUA_MULTRET) {
    lua_State* L = world.state();
    auto loaded = load_text_chunk(L, code, chunk);
    if (!loaded) {
        lua_pop(L, nargs);
        return unexpected(loaded.error().text());
    }
    use_own_library(L);
    if (nargs > 0) lua_insert(L, -(nargs + 1));
    ScriptDeadline deadline(world.vm());
    auto ran = protected_call(L, nargs, nresults);
    if (!ran) return unexpected(ran.error().text());
    return {};
}

void push_lua_error(World& world, std::string message) {
    world.stores().queues.log_records.push(
        VmLogRecord{format_utc_time_of_day(), std::move(message), DevLogCategory{DevLogCategory::LuaError{}}});
}

// Runs inside a protected call with a global's name at 1: "{name} = {rendering}"
// when the global (read as Lua source reads it) is not nil, else nil.
int preview_of_global(lua_State* L) {
    lua_pushvalue(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) return 1;
    lua_getfield(L, LUA_GLOBALSINDEX, bootstrap_global::kFormatValue);
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    lua_pushvalue(L, 1);
    lua_pushliteral(L, " = ");
    lua_pushvalue(L, -3);
    lua_concat(L, 3);
    return 1;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

Result<std::vector<std::string>, std::string> run_chunk_formatted(World& world, const std::string& code,
                                                                  const EngineWorldState& state) {
    sync_world_state(world, state);
    lua_State* L = world.state();
    StackGuard guard(L);
    auto compiled = load_text_chunk(L, code, kConsoleChunk);
    if (!compiled) return unexpected(compiled.error().text());
    auto ran = run_text_chunk(world, kFormatWrapper, kConsoleChunk, 1, 2);
    if (!ran) return unexpected(std::move(ran).error());
    if (lua_toboolean(L, -2)) {
        std::vector<std::string> shown;
        if (lua_istable(L, -1)) {
            int list = lua_gettop(L);
            for (int i = 1;; ++i) {
                lua_rawgeti(L, list, i);
                auto text = shown_text_at(L, -1);
                lua_pop(L, 1);
                if (!text) break;
                shown.push_back(std::move(*text));
            }
        }
        return shown;
    }
    if (auto message = shown_text_at(L, -1)) return unexpected(std::move(*message));
    return unexpected(debug_rendering(L, -1));
}

Result<GlobalValueLookup, std::string> read_global_path(World& world, const std::string& name,
                                                        const std::vector<PathSegment>& path) {
    lua_State* L = world.state();
    StackGuard guard(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_createtable(L, static_cast<int>(path.size()), 0);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (const double* number = std::get_if<double>(&path[i])) lua_pushnumber(L, *number);
        else {
            const std::string& text = std::get<std::string>(path[i]);
            lua_pushlstring(L, text.data(), text.size());
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    auto ran = run_text_chunk(world, kValueAt, "SKV_ValueAt", 2, 4);
    if (!ran) return unexpected(std::move(ran).error());
    int first = guard.top() + 1;
    auto kind = text_at(L, first);
    if (kind == "missing") return GlobalValueLookup{GlobalValueMissing{}};
    if (kind == "not_table") {
        std::int64_t step = whole_at(L, first + 1).value_or(1);
        return unexpected("The value before path step " + std::to_string(step) + " is a " +
                          text_at(L, first + 2).value_or("") + ", not a table");
    }
    if (kind == "ok") {
        return GlobalValueLookup{GlobalValueFound{text_at(L, first + 1).value_or(""),
                                                  text_at(L, first + 2).value_or(""), whole_at(L, first + 3)}};
    }
    return unexpected(std::string("SKV couldn't read the value"));
}

Result<std::vector<TableEntryRow>, std::string> list_table_entries(World& world, const std::string& expression) {
    std::string trimmed(unicode::trim(expression));
    if (trimmed.empty()) trimmed = "_G";
    // The typed expression is compiled as typed; its text for the message
    // comes in as the chunk's argument.
    std::string code = "local ok, tbl = pcall(function() return " + trimmed +
                       "\nend) if not ok or type(tbl) ~= 'table' then return nil, \"Expression '\" .. (...) .. "
                       "\"' is not a table (\" .. type(tbl) .. \")\" end local rows = {} for k, v in pairs(tbl) do "
                       "rows[#rows + 1] = { key = tostring(k), vtype = type(v), preview = __SKV_FormatValue(v, 2) } "
                       "end return rows, nil";
    lua_State* L = world.state();
    StackGuard guard(L);
    push_text(L, trimmed);
    auto ran = run_text_chunk(world, code, kHostChunk, 1, 2);
    if (!ran) return unexpected("Table inspector error: " + ran.error());
    if (auto message = text_at(L, -1)) return unexpected(std::move(*message));
    std::vector<TableEntryRow> rows;
    if (lua_istable(L, -2)) {
        for_each_table_entry(L, -2, [&](int row) {
            rows.push_back(TableEntryRow{raw_shown_text_field(L, row, "key").value_or(""),
                                         raw_shown_text_field(L, row, "vtype").value_or(""),
                                         raw_shown_text_field(L, row, "preview").value_or("")});
        });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TableEntryRow& a, const TableEntryRow& b) { return a.key < b.key; });
    if (rows.size() > kMaxTableRows) rows.resize(kMaxTableRows);
    return rows;
}

ChatLineOutcome submit_chat_line(World& world, const std::string& typed, const EngineWorldState& state) {
    sync_world_state(world, state);
    std::string line(unicode::trim(typed));
    lua_State* L = world.state();
    StackGuard guard(L);

    if (line.starts_with("/")) {
        auto split = std::find_if(line.begin(), line.end(), is_ascii_space);
        std::string command = unicode::to_lower_full(std::string_view(line).substr(0, split - line.begin()));
        std::string arguments(unicode::trim(std::string_view(line).substr(split - line.begin())));
        auto dispatched = call_global(world.vm(), bootstrap_global::kDispatchSlashCommand,
                                      {JsonValue(command), JsonValue(arguments)}, 2);
        // A world whose SlashCmdList is gone knows no command, as one without
        // a matching alias.
        std::optional<std::string> key;
        if (dispatched && dispatched->front().is_string()) key = dispatched->front().as_string();
        const bool client_command = key && dispatched->back().is_bool() && dispatched->back().as_bool();
        if (client_command) {
            return {"Ran the client's " + command + "(" + quote_lua_string(arguments) + ") in Lua 5.1 VM",
                    DevLogCategory{DevLogCategory::Event{}}, std::nullopt};
        }
        if (key) {
            return {"Dispatched SlashCmdList[" + quote_lua_string(*key) + "](" + quote_lua_string(arguments) +
                        ") in Lua 5.1 VM",
                    DevLogCategory{DevLogCategory::Event{}}, std::nullopt};
        }
        std::string unknown = "[System]: Unknown slash command '" + command + "'.";
        return {unknown, DevLogCategory{DevLogCategory::Event{}}, unknown};
    }

    if (line.starts_with("=")) {
        std::string expression(unicode::trim(std::string_view(line).substr(1)));
        auto ran = run_text_chunk(world, kFormatValuesHead + expression + "\n)", kConsoleChunk, 0, 1);
        if (!ran) {
            return {"Lua 5.1 Error evaluating '=" + expression + "': " + ran.error(),
                    DevLogCategory{DevLogCategory::LuaError{}}, std::nullopt};
        }
        std::string shown = shown_text_at(L, -1).value_or(lua_isnil(L, -1) ? "nil" : "");
        return {"=" + expression + " => " + shown, DevLogCategory{DevLogCategory::CSkvLog{}}, std::nullopt};
    }

    return {"Player chat: \"" + line + "\"", DevLogCategory{DevLogCategory::ChatMirrored{}},
            "[Say] [" + state.player.name + "]: " + line};
}

std::optional<std::string> preview_global(World& world, const std::string& name) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, 3)) return std::nullopt;
    lua_pushcfunction(L, preview_of_global);
    lua_pushlstring(L, name.data(), name.size());
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, 1, 1)) return std::nullopt;
    return shown_text_at(L, -1);
}

namespace {

// Writes values as SavedVariables source. It reads tables raw (no metamethod
// of the addon's runs) and never calls into Lua, so it cannot fail halfway.
//
// A table's entries are read in one walk: each value goes to a scratch list
// while the keys are sorted, so no key is looked up again by its text (an
// addon's database can hold hundreds of thousands of entries, and a reload
// writes it out every time). Key texts are read where Lua keeps them: the
// table being written holds them, and Lua never moves a string.
class SavedSourceWriter {
public:
    // Pushes the writer's scratch list and the field name it checks; the
    // value to write goes on the stack after them. Needs three free slots.
    explicit SavedSourceWriter(lua_State* L) : L_(L) {
        lua_newtable(L_);
        scratch_ = lua_gettop(L_);
        lua_pushliteral(L_, "_dagId");
        dag_id_ = lua_gettop(L_);
    }

    // The value at the top of the stack; false when a file cannot hold it.
    bool write_value(int depth) {
        switch (lua_type(L_, -1)) {
            case LUA_TBOOLEAN: out_ += lua_toboolean(L_, -1) ? "true" : "false"; return true;
            case LUA_TNUMBER: write_number(lua_tonumber(L_, -1)); return true;
            case LUA_TSTRING: {
                std::size_t size = 0;
                const char* text = lua_tolstring(L_, -1, &size);
                write_string(std::string_view(text, size));
                return true;
            }
            case LUA_TTABLE: return write_table(depth);
            default: return false;
        }
    }

    std::string take() { return std::move(out_); }
    std::string& out() { return out_; }
    // Why the value wasn't written whole; empty when it was.
    const std::string& refusal() const { return refusal_; }

private:
    struct Entry {
        int kind;  // 0 number, 1 string, 2 boolean: the order keys are written in
        double number = 0;
        std::string_view text;
        // The value's place in the scratch list.
        int slot = 0;
    };

    void write_number(double value) {
        if (std::isnan(value)) {
            out_ += "0/0";
        } else if (std::isinf(value)) {
            // A numeral too large for a double reads as infinity, with no
            // zero whose sign the compiler might take from another zero of
            // the file, as it would for the 0 of 1/0.
            out_ += value > 0 ? "1e999" : "-1e999";
        } else if (value == std::floor(value) && std::fabs(value) < 1e15) {
            // As "%.0f" writes it, negative zero's sign included.
            if (value == 0 && std::signbit(value)) out_ += '-';
            char buffer[24];
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
            out_.append(buffer, written.ptr);
        } else {
            // The shortest of "%.14g" .. "%.17g" that reads back as the same
            // number. None shorter than the number's shortest exact text
            // can, and one conversion finds its length: most numbers are
            // then formatted and parsed once, not at each precision in turn.
            char buffer[40];
            const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
            int digits = 0;
            for (const char* at = buffer; at != shortest.ptr && *at != 'e'; ++at) digits += *at >= '0' && *at <= '9';
            for (int precision = std::clamp(digits, 14, 17);; ++precision) {
                const auto written =
                    std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, precision);
                *written.ptr = '\0';
                // Not always at the shortest's length: next to a power of
                // two, the nearest text of that length can read back as the
                // neighbouring number.
                if (precision == 17 || std::strtod(buffer, nullptr) == value) {
                    out_.append(buffer, written.ptr);
                    break;
                }
            }
        }
    }

    void write_string(std::string_view text) {
        out_ += '"';
        std::size_t plain = 0;  // start of the run not yet written
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80) {
                // Bytes that are no UTF-8 character are escaped, so the file
                // stays UTF-8 text and reads back as the very same bytes.
                const auto [length, character] = unicode::next_utf8(text, i);
                if (character) {
                    i += length - 1;
                    continue;
                }
            } else if (c >= 32 && c != 127 && c != '"' && c != '\\') {
                continue;
            }
            out_.append(text.data() + plain, i - plain);
            plain = i + 1;
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                default: {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\%03d", c);
                    out_ += buffer;
                }
            }
        }
        out_.append(text.data() + plain, text.size() - plain);
        out_ += '"';
    }

    void write_key(const Entry& key) {
        if (key.kind == 0) {
            write_number(key.number);
        } else if (key.kind == 1) {
            write_string(key.text);
        } else {
            out_ += key.number != 0 ? "true" : "false";
        }
    }

    void indent(int depth) { out_.append(static_cast<std::size_t>(depth), '\t'); }

    bool write_table(int depth) {
        const void* self = lua_topointer(L_, -1);
        lua_pushvalue(L_, dag_id_);
        lua_rawget(L_, -2);
        const bool widget = lua_type(L_, -1) == LUA_TSTRING;
        lua_pop(L_, 1);
        if (depth >= kMaxSavedVariableDepth) {
            refusal_ = fmt::format("its tables nest deeper than {} levels", kMaxSavedVariableDepth);
            return false;
        }
        if (widget || std::find(path_.begin(), path_.end(), self) != path_.end()) return false;
        if (!lua_checkstack(L_, 6)) return false;
        path_.push_back(self);
        const int table = lua_gettop(L_);
        // The entries of the tables being written, this one's from `first`.
        const std::size_t first = entries_.size();
        const int slots_from = slots_used_;
        lua_pushnil(L_);
        while (lua_next(L_, table) != 0) {
            Entry entry;
            const int type = lua_type(L_, -2);
            if (type == LUA_TNUMBER) {
                entry.kind = 0;
                entry.number = lua_tonumber(L_, -2);
            } else if (type == LUA_TSTRING) {
                entry.kind = 1;
                std::size_t size = 0;
                const char* text = lua_tolstring(L_, -2, &size);
                entry.text = std::string_view(text, size);
            } else if (type == LUA_TBOOLEAN) {
                entry.kind = 2;
                entry.number = lua_toboolean(L_, -2);
            } else {
                lua_pop(L_, 1);
                continue;
            }
            entry.slot = ++slots_used_;
            lua_rawseti(L_, scratch_, entry.slot);
            entries_.push_back(entry);
        }
        // Keys in a stable order (numbers, then strings, then booleans), so a
        // file changes only where the values did.
        std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(),
                  [](const Entry& a, const Entry& b) {
                      if (a.kind != b.kind) return a.kind < b.kind;
                      if (a.kind == 1) return a.text < b.text;
                      return a.number < b.number;
                  });
        const std::size_t last = entries_.size();
        out_ += "{\n";
        // By index: the tables written inside add entries after `last`.
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t mark = out_.size();
            indent(depth + 1);
            out_ += '[';
            write_key(entries_[i]);
            out_ += "] = ";
            lua_rawgeti(L_, scratch_, entries_[i].slot);
            if (write_value(depth + 1)) {
                out_ += ",\n";
            } else {
                out_.resize(mark);
            }
            lua_pop(L_, 1);
            if (!refusal_.empty()) break;
        }
        entries_.resize(first);
        slots_used_ = slots_from;
        indent(depth);
        out_ += '}';
        path_.pop_back();
        return true;
    }

    lua_State* L_;
    int scratch_ = 0;
    int dag_id_ = 0;
    int slots_used_ = 0;
    std::string out_;
    std::string refusal_;
    std::vector<const void*> path_;
    std::vector<Entry> entries_;
};

}  // namespace

Result<std::optional<std::string>, std::string> saved_variable_text(World& world, const std::string& name) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, 4)) return std::optional<std::string>{};
    SavedSourceWriter writer(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) return std::optional<std::string>{};
    writer.out() = name + " = ";
    const bool written = writer.write_value(0);
    if (!writer.refusal().empty()) return unexpected(writer.refusal());
    if (!written) return std::optional<std::string>{};
    std::string text = writer.take();
    text += '\n';
    return std::optional<std::string>{std::move(text)};
}

std::optional<std::string> saved_variable_source(World& world, const std::string& name) {
    auto text = saved_variable_text(world, name);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<bool> sandbox_defines_function(World& world, std::string_view key) {
    const std::size_t dot = key.find('.');
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, 4)) return std::nullopt;
    if (!load_text_chunk(L, kDefinesFunction, "=SKV_ApiDocs")) return std::nullopt;
    use_own_library(L);
    if (dot == std::string_view::npos) {
        lua_pushnil(L);
        lua_pushlstring(L, key.data(), key.size());
    } else {
        lua_pushlstring(L, key.data(), dot);
        const std::string_view member = key.substr(dot + 1);
        lua_pushlstring(L, member.data(), member.size());
    }
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, 2, 1)) return std::nullopt;
    return lua_toboolean(L, -1) != 0;
}

Result<std::optional<std::string>, std::string> press_key_binding(World& world, const std::string& key) {
    auto start = std::chrono::steady_clock::now();
    lua_State* L = world.state();
    StackGuard guard(L);
    auto ran = call_global(world.vm(), bootstrap_global::kPressKey, {JsonValue(key)}, 1);
    if (!ran) {
        std::string error = ran.error().text();
        push_lua_error(world, "Error running key binding '" + key + "': " + error);
        return unexpected(std::move(error));
    }
    std::optional<std::string> command;
    if (ran->front().is_string()) command = ran->front().as_string();
    if (command) world.record_cpu_sample("Key: " + key, elapsed_ms(std::chrono::steady_clock::now() - start), 0);
    return command;
}

std::optional<std::string> run_key_binding(World& world, const std::string& key) {
    auto pressed = press_key_binding(world, key);
    return pressed ? std::move(*pressed) : std::nullopt;
}

}  // namespace skv::lua
