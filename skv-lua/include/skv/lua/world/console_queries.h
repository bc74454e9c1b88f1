#pragma once
// How the developer and the agents look into the running Lua world through
// text: a chunk run with its results rendered, a typed chat line (slash
// command, "=" expression or plain chat), a global read along a path, the
// entries of a table, a one-line preview of a global and a key press that
// runs its binding. Lua values never leave these operations; text does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/core/dev_log_category.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"

namespace skv::lua {

class World;

// One step of a path into a global: a numeric or a string key.
using PathSegment = std::variant<double, std::string>;

struct GlobalValueFound {
    std::string vtype;
    std::string preview;
    // The number of pairs when the value is a table.
    std::optional<std::int64_t> entries;
    bool operator==(const GlobalValueFound&) const = default;
};
struct GlobalValueMissing {
    bool operator==(const GlobalValueMissing&) const = default;
};
using GlobalValueLookup = std::variant<GlobalValueFound, GlobalValueMissing>;

struct TableEntryRow {
    std::string key;
    std::string vtype;
    std::string preview;
    bool operator==(const TableEntryRow&) const = default;
};

struct ChatLineOutcome {
    std::string log_text;
    DevLogCategory category;
    // A system notice for the emulated chat frame.
    std::optional<std::string> chat_notice;
};

// Runs the code as "SKV_Console" (the mirror synced first) and renders its
// results with __SKV_FormatValue; trailing nils are dropped. The error is
// the Lua error's text, or the debug rendering of a non-string error value.
Result<std::vector<std::string>, std::string> run_chunk_formatted(World& world, const std::string& code,
                                                                  const EngineWorldState& state);

// Reads a global and follows the path with raw reads only (no metamethod).
Result<GlobalValueLookup, std::string> read_global_path(World& world, const std::string& name,
                                                        const std::vector<PathSegment>& path);

// The first 80 entries, by key bytes, of the table the expression gives
// ("_G" when it is blank).
Result<std::vector<TableEntryRow>, std::string> list_table_entries(World& world, const std::string& expression);

// A line typed into the game chat.
ChatLineOutcome submit_chat_line(World& world, const std::string& line, const EngineWorldState& state);

// "{name} = {rendering}" of a global that is not nil.
std::optional<std::string> preview_global(World& world, const std::string& name);

// A global as the Lua source a SavedVariables file holds: "{name} = " and the
// value written in full (every entry, every depth), keys in brackets so any
// key reads back, entries in a stable order. Values a file cannot hold
// (functions, threads, userdata, widgets, a table inside itself) are left
// out. Nothing when the global is nil or cannot be written.
std::optional<std::string> saved_variable_source(World& world, const std::string& name);

// The deepest nesting of tables a SavedVariables value is written and read
// with: the top table is the first level. Lua's compiler refuses far less
// deep constructors, so the reader of plain data reads every depth written.
inline constexpr int kMaxSavedVariableDepth = 200;

// As saved_variable_source, or why the value can't be written whole (its
// tables nest deeper than kMaxSavedVariableDepth): a file that left the
// deep part out would lose it at the next load.
Result<std::optional<std::string>, std::string> saved_variable_text(World& world, const std::string& name);

// Whether the world's Lua state defines the function (a global, or
// "Namespace.name") without the index fallbacks through which it answers
// documented functions it does not define; nothing when the probe fails.
std::optional<bool> sandbox_defines_function(World& world, std::string_view key);

// Runs the binding of the key through __SKV_PressKey; the command that ran.
std::optional<std::string> run_key_binding(World& world, const std::string& key);
// The same, telling a key without a binding (none) from a binding that
// raised (the Lua error's text, which also goes to the diagnostic queue).
Result<std::optional<std::string>, std::string> press_key_binding(World& world, const std::string& key);

}  // namespace skv::lua
