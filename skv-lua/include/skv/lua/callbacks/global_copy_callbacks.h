#pragma once
// The walks of the globals table that every state's set-up makes, done
// natively. In Lua each is a call of next, and of rawget or the string
// library, for each of thousands of globals or definitions: the base UI
// section copies every global before it runs and puts back each one it
// changed; the sandbox holds the library's functions under each global name
// they have; thousands of fixed answers are put under their names; and the
// client namespaces get their documented stubs.

struct lua_State;

namespace skv::lua {

// Registers, each reading and writing the globals table raw:
// - __host_copy_globals(): a new table holding every entry of the globals;
// - __host_restore_globals(copy): each entry of a table so made whose value
//   is not the global's, compared raw, is set in the globals again;
// - __host_hold_functions(target, set): sets in target each global whose
//   value the set holds (a true value under it, read raw);
// - __host_split_full_name(name): a "Namespace.Function" name's two parts
//   around its one dot, or nil for a name without exactly one dot between
//   two non-empty parts;
// - __host_define_function(name, value): the value under the global name,
//   or under such a name's function name in its namespace table, made (a
//   new table) when that global holds no table;
// - __host_bare_client_namespaces(): the names of the globals that start
//   with "C_", C_SKV aside, and hold a table without a metatable.
void register_global_copy_callbacks(lua_State* L);

}  // namespace skv::lua
