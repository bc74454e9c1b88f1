#pragma once
// Addon XML handed to the bootstrap's XML loader: one plain Lua table per
// element. The shape is the contract with __SKV_LoadXml: `tag` as read,
// `attrs` by lower-cased name, `names` (lower-cased name to the name as
// written, for warnings), `text`, `line`, and the children at 1..n.

#include "skv/addon_loader/xml_reader.h"
#include "skv/lua/vm/lua_vm.h"

struct lua_State;

namespace skv::lua {

// Pushes the element's table, or pushes nothing and answers the Lua error
// that stopped the conversion. The tree is walked without recursion, and a
// tree nested deeper than kMaxXmlDepth is refused, so no tree can exhaust
// the native or the Lua stack.
LuaResult<void> xml_element_to_lua(lua_State* L, const XmlElement& element);

// Pushes a list (1..n) of the elements' tables; nothing pushed on failure.
LuaResult<void> xml_elements_to_lua(lua_State* L, const std::vector<XmlElement>& elements);

}  // namespace skv::lua
