#include "skv/lua/frames/xml_lua.h"
#include "vm/lua_stack_values.h"

#include <lua5.1/lua.hpp>

#include <span>
#include <string>
#include <vector>

namespace skv::lua {

namespace {

struct Frame {
    const XmlElement* element;
    std::size_t next_child;
};

struct Conversion {
    std::span<const XmlElement> elements;
    // Reserved before the protected call, so that the walk never allocates
    // on the C++ side while Lua may raise.
    std::vector<Frame> stack;
    std::string folded;
    std::string written_names;
    int result_ref = LUA_NOREF;
    bool too_deep = false;
};

void fold_ascii(const std::string& name, std::string& out) {
    out.assign(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

// The stack slots of the conversion's shared tables: the `names` tables,
// keyed by the attribute names as written, and the empty `attrs` table.
constexpr int kNamesTables = 2;
constexpr int kNoAttributes = 3;

// Whether an attribute's written name differs from its folded one: whether
// any has an ASCII capital, which is all that folding changes.
bool written_names_differ(const XmlElement& element) {
    for (const auto& [name, value] : element.attributes) {
        for (char c : name) {
            if (c >= 'A' && c <= 'Z') return true;
        }
    }
    return false;
}

// Pushes the element's `names` table: each folded attribute name whose
// written form differs, with that form. An element with no such name has no
// table, and readers fall back to the folded name, which is what an absent
// entry means. Elements written with the same attribute names share one
// table: Blizzard's UI alone has a hundred thousand elements, and the
// templates among them keep theirs for the whole session.
void push_names(lua_State* L, const XmlElement& element, Conversion& conversion) {
    std::string& key = conversion.written_names;
    key.clear();
    for (const auto& [name, value] : element.attributes) {
        key += name;
        key += '\0';
    }
    push_text(L, key);
    lua_rawget(L, kNamesTables);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 0);
    // In document order, so that a later attribute of the same folded name
    // wins, as it does in `attrs`.
    for (const auto& [name, value] : element.attributes) {
        fold_ascii(name, conversion.folded);
        push_text(L, conversion.folded);
        if (conversion.folded == name) {
            lua_pushnil(L);
        } else {
            push_text(L, name);
        }
        lua_rawset(L, -3);
    }
    push_text(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, kNamesTables);
}

// Pushes one element's own table without its children.
void push_element_shell(lua_State* L, const XmlElement& element, Conversion& conversion) {
    const bool with_names = written_names_differ(element);
    lua_createtable(L, static_cast<int>(element.children.size()), with_names ? 5 : 4);
    push_text(L, element.tag);
    lua_setfield(L, -2, "tag");
    if (element.attributes.empty()) {
        // No reader writes into `attrs`, so one empty table does for all.
        lua_pushvalue(L, kNoAttributes);
    } else {
        lua_createtable(L, 0, static_cast<int>(element.attributes.size()));
        for (const auto& [name, value] : element.attributes) {
            fold_ascii(name, conversion.folded);
            push_text(L, conversion.folded);
            push_text(L, value);
            lua_rawset(L, -3);
        }
    }
    lua_setfield(L, -2, "attrs");
    if (with_names) {
        push_names(L, element, conversion);
        lua_setfield(L, -2, "names");
    }
    push_text(L, element.text);
    lua_setfield(L, -2, "text");
    lua_pushnumber(L, static_cast<lua_Number>(element.line));
    lua_setfield(L, -2, "line");
}

// Builds the list of the elements' tables, depth first with an explicit
// stack: the Lua stack holds the open tables, the C++ stack the positions.
int convert(lua_State* L) {
    auto* conversion = static_cast<Conversion*>(lua_touserdata(L, 1));
    const auto elements = conversion->elements;
    auto& stack = conversion->stack;
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 0);
    lua_createtable(L, static_cast<int>(elements.size()), 0);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        push_element_shell(L, elements[i], *conversion);
        stack.push_back({&elements[i], 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next_child == top.element->children.size()) {
                stack.pop_back();
                if (!stack.empty()) {
                    // The finished child goes under its index in its parent.
                    lua_rawseti(L, -2, static_cast<int>(stack.back().next_child));
                }
                continue;
            }
            const XmlElement& child = top.element->children[top.next_child++];
            if (stack.size() >= kMaxXmlDepth) {
                conversion->too_deep = true;
                return 0;
            }
            if (!lua_checkstack(L, 6)) luaL_error(L, "not enough Lua stack for the XML tree");
            push_element_shell(L, child, *conversion);
            stack.push_back({&child, 0});
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    conversion->result_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

LuaResult<void> convert_list(lua_State* L, std::span<const XmlElement> elements) {
    Conversion conversion;
    conversion.elements = elements;
    conversion.stack.reserve(kMaxXmlDepth + 1);
    if (lua_cpcall(L, convert, &conversion) != 0) {
        LuaError error{error_text_at(L, -1)};
        lua_pop(L, 1);
        return unexpected(std::move(error));
    }
    if (conversion.too_deep) {
        return unexpected(LuaError{"XML elements nest deeper than " + std::to_string(kMaxXmlDepth) + " levels"});
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, conversion.result_ref);
    luaL_unref(L, LUA_REGISTRYINDEX, conversion.result_ref);
    return {};
}

}  // namespace

LuaResult<void> xml_elements_to_lua(lua_State* L, const std::vector<XmlElement>& elements) {
    return convert_list(L, elements);
}

LuaResult<void> xml_element_to_lua(lua_State* L, const XmlElement& element) {
    // The element is converted as a list of one, then taken out of it.
    auto converted = convert_list(L, std::span<const XmlElement>(&element, 1));
    if (!converted) return converted;
    lua_rawgeti(L, -1, 1);
    lua_remove(L, -2);
    return {};
}

}  // namespace skv::lua
