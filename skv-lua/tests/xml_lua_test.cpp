/*
 * Checks how a parsed XML element becomes a Lua table: children in the array part, and the tag,
 * attributes, text and line in named fields. Each test builds an element tree in C++, converts it
 * into the global e and compares Lua expressions on it with the expected text. The last test
 * covers the nesting limit and that the Lua stack is left as it was found.
 */
#include "skv/lua/frames/xml_lua.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

namespace skv::lua {
namespace {

// Gives each test a Lua state of its own. The owning pointer is declared before the raw one
// because members are initialised in that order, and the raw pointer comes from it.
class XmlLua : public ::testing::Test {
protected:
    std::unique_ptr<LuaVm> vm = LuaVm::create();
    lua_State* L = vm->state();

    // Converts the element into the global `e` and answers the expression.
    std::string convert_and_evaluate(const XmlElement& element, const std::string& expression) {
        // A conversion that succeeds leaves the table on top of the stack, where lua_setglobal
        // pops it. A refusal returns before anything else touches the stack, so what a test then
        // finds there is the converter's doing.
        auto converted = xml_element_to_lua(L, element);
        if (!converted) return "error: " + converted.error().text();
        lua_setglobal(L, "e");
        if (!load_text_chunk(L, "return tostring(" + expression + ")", "=t")) return "bad test";
        auto result = protected_call(L, 0, 1);
        if (!result) return result.error().text();
        // Copied before the pop, since the characters belong to the Lua string and may be
        // collected once it is off the stack.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
};

XmlElement element(std::string tag, std::vector<std::pair<std::string, std::string>> attributes = {},
                   std::vector<XmlElement> children = {}, std::string text = "", std::uint32_t line = 1) {
    return XmlElement{std::move(tag), std::move(attributes), std::move(children), std::move(text), line};
}

TEST_F(XmlLua, BuildsTheTableShapeTheXmlLoaderReads) {
    XmlElement ui = element("Ui", {}, {element("Frame", {{"Name", "A"}}, {}, "", 2),
                                      element("FontString", {{"inherits", "GameFontNormal"}}, {}, "", 3),
                                      element("Frame", {}, {}, "", 4)},
                            "\n  <!-- -->\n", 1);
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Children keep their written order whatever their tags. Attribute keys are lower-cased, so
    // attrs.Name is nil, and names leads from the folded key back to "Name".
    const Case cases[] = {
        {"e.tag", "Ui"},
        {"#e", "3"},
        {"e[1].tag .. e[2].tag .. e[3].tag", "FrameFontStringFrame"},
        {"e[1].attrs.name", "A"},
        {"e[1].names.name", "Name"},
        {"e[1].attrs.Name", "nil"},
        {"e[2].attrs.inherits", "GameFontNormal"},
        {"e[3].line", "4"},
        {"next(e[3].attrs) == nil and e[3].names == nil and e[3].text == ''", "true"},
        {"e.text", "\n  <!-- -->\n"},
        {"e.parent", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(convert_and_evaluate(ui, c.expression), c.expected) << c.expression;
}

TEST_F(XmlLua, LaterAttributeOfTheSameFoldedNameWins) {
    XmlElement frame = element("Frame", {{"name", "first"}, {"NAME", "second"}});
    EXPECT_EQ(convert_and_evaluate(frame, "e.attrs.name .. '/' .. e.names.name"), "second/NAME");
}

// The written names are kept only where they differ from the folded ones,
// in one table for every element written alike: a reader that falls back to
// the folded name (where the entry or the table is absent) finds each
// attribute as written.
TEST_F(XmlLua, ElementsWrittenAlikeShareTheirTableOfWrittenNames) {
    // Elements 1 and 2 differ in values but not in spelling, so they share one table; == on plain
    // tables compares identity. Element 4 ends with the lower-case spelling, so its names table
    // must exist, or indexing it would raise an error, yet hold no entry for parentkey. Element 5
    // has the reverse order and keeps PARENTKEY.
    XmlElement ui =
        element("Ui", {},
                {element("Frame", {{"parentKey", "A"}, {"inherits", "T"}}),
                 element("Frame", {{"parentKey", "B"}, {"inherits", "U"}}), element("Frame", {{"parentkey", "C"}}),
                 element("Frame", {{"PARENTKEY", "D"}, {"parentkey", "E"}}),
                 element("Frame", {{"parentkey", "F"}, {"PARENTKEY", "G"}}), element("Texture", {{"file", "x"}}),
                 element("Layers")});
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"e[1].names == e[2].names", "true"},
        {"e[1].names.parentkey .. '/' .. (e[1].names.inherits or 'inherits')", "parentKey/inherits"},
        {"e[3].names", "nil"},
        {"e[4].attrs.parentkey .. '/' .. (e[4].names.parentkey or 'parentkey')", "E/parentkey"},
        {"e[5].attrs.parentkey .. '/' .. (e[5].names.parentkey or 'parentkey')", "G/PARENTKEY"},
        {"e[6].names == nil and e[7].names == nil and next(e[7].attrs) == nil", "true"},
        {"e[1].names == e[4].names", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(convert_and_evaluate(ui, c.expression), c.expected) << c.expression;
}

TEST_F(XmlLua, ConvertsTheDeepestTreeTheReaderAcceptsAndRefusesDeeperOnes) {
    // Builds from the innermost element outwards by moving, without recursion. A depth of 3 wraps
    // the first element twice, for three levels in all.
    auto chain = [](std::size_t depth) {
        XmlElement root = element("Frame");
        for (std::size_t i = 1; i < depth; ++i) {
            XmlElement parent = element("Frame");
            parent.children.push_back(std::move(root));
            root = std::move(parent);
        }
        return root;
    };
    EXPECT_EQ(convert_and_evaluate(chain(kMaxXmlDepth), "#e"), "1");
    EXPECT_EQ(lua_gettop(L), 0);
    // One level past the limit of 512. The empty stack afterwards shows that a refused conversion
    // leaves no half-built tables behind.
    std::string deep = convert_and_evaluate(chain(kMaxXmlDepth + 1), "#e");
    EXPECT_EQ(deep, "error: XML elements nest deeper than 512 levels");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace skv::lua
