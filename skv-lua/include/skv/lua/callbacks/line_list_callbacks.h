#pragma once
// The native look-up of whole lines in the long newline-separated name lists
// the bootstrap carries: searching such a list as text reads all of it for
// every name asked, and Blizzard's UI asks about thousands of names a load.

struct lua_State;

namespace skv::lua {

// Registers __host_line_list (a list's text to the number of its line set,
// which every state with the same text shares) and __host_line_listed (that
// number and a name to whether "\n" .. name .. "\n" occurs in the text) and
// __host_carried_row (a global's name to the start-up UI's line for it, name
// first, or nil) and __host_carried_template (a lower-cased template name to
// the file and element text of the start-up UI's template of that name, or
// nil) and, for the client's carried surface, __host_carried_surface_set (a
// list's name, say "functions", to the number of its line set) and
// __host_carried_surface_line (a list's name and a prefix to the list's first
// line that starts with it, or nil; widget types match without case).
void register_line_list_callbacks(lua_State* L);

}  // namespace skv::lua
