#pragma once
// SavedVariables written as plain data ("Name = { [key] = value, ... }",
// the form this program writes them in) read without Lua's compiler: the
// compiler turns a database of hundreds of thousands of entries into code
// and constants first, which took as long as writing it out and running
// the code together. The tables come out as the compiled constructors make
// them, each sized for its fields and filled in the text's order, so that
// `pairs` walks them in the same order.

#include <string_view>

struct lua_State;

namespace skv::lua {

enum class PlainAssignment {
    // The global holds the value now.
    Assigned,
    // The text is not plain data as read here (any other Lua, comments,
    // positional fields, long strings, tables nested deeper than the
    // writer nests them, hexadecimal numbers) or the assignment raised an
    // error: nothing is set, and compiling the text gives the answer and
    // the error as Lua would.
    NotRead,
};

// Assigns the global `name` from `code` when the code is exactly
// "name = <value>" with a plain value: true, false, nil, a decimal number
// (negated or not, or divided by another, as NaN is written), a
// double-quoted string, or a table of "[key] = value" fields whose keys are
// numbers, strings or booleans.
PlainAssignment assign_plain_saved_variable(lua_State* L, std::string_view name, std::string_view code);

}  // namespace skv::lua
