/*
 * Turns single lines of Lua API documentation into fields, then those fields into Lua source text
 * for a default value. The first test covers parsing and its refusals. The second parses a line
 * for each case and compares the generated text exactly, spaces included, against small
 * enumeration and structure tables.
 */
#include "skv/casc/documented_fields.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace skv {
namespace {

// A refused line is reported without ending the test; the empty field returned in its place lets
// the remaining checks run.
DocumentedField field_of(std::string_view line) {
    auto field = tokenize_lua_table(line);
    EXPECT_TRUE(field.has_value()) << line;
    return field.value_or(DocumentedField{});
}

TEST(DocumentedFields, TokenizesFieldTables) {
    const auto f = field_of(R"({ Name = "info", Type = "colorRGBA", Nilable = false, Mixin = "ColorMixin", Default = 1.5e3 },)");
    EXPECT_EQ(f.name, "info");
    EXPECT_EQ(f.type, "colorRGBA");
    EXPECT_EQ(f.mixin, "ColorMixin");
    EXPECT_EQ(f.default_value, "1.5e3");
    EXPECT_FALSE(f.nilable);

    // Without a quoted Type or an opening brace there is no field at all. An unquoted Name or a
    // bare identifier as Default only leaves that part empty.
    EXPECT_FALSE(tokenize_lua_table(R"({ Name = "x", Type = number },)"));
    EXPECT_FALSE(tokenize_lua_table(R"(Name = "x", Type = "number")"));
    EXPECT_EQ(field_of(R"({ Name = x, Type = "number" })").name, "");
    EXPECT_EQ(field_of(R"({ Type = "Enum.Kind", Default = Member })").default_value, std::nullopt);
    EXPECT_EQ(field_of(R"({ Type = "string", Default = "a\"b" })").default_value, R"("a\"b")");
    // A braced value with quoted braces and commas is skipped whole.
    const auto doc = field_of(R"({ Name = "n", Documentation = { "a}, b", "{c" }, Type = "bool", Nilable = true },)");
    EXPECT_EQ(doc.type, "bool");
    EXPECT_TRUE(doc.nilable);
    // No closing brace, but the Type was read.
    EXPECT_EQ(field_of(R"({ Name = "n", Type = "number")").type, "number");
    // Here the open brace belongs to a value, so the skip never finds its end and the line is
    // refused although Type came first.
    EXPECT_FALSE(tokenize_lua_table(R"({ Name = "n", Type = "number", Documentation = { "open" )"));
}

DocumentationLookups sample_lookups() {
    DocumentationLookups lookups;
    lookups.enumerations["ZeroKind"] = {{"One", 1}, {"Two", 2}, {"None", 0}};
    lookups.enumerations["FiveKind"] = {{"Five", 5}, {"Six", 6}};
    lookups.enumerations["EmptyKind"] = {};
    // Point mixes what a generated table keeps and drops: the reserved word end needs a bracketed
    // key, while the nilable tag and the nameless field are left out.
    lookups.structures["Point"] = {field_of(R"({ Name = "x", Type = "number" })"),
                                   field_of(R"({ Name = "end", Type = "bool" })"),
                                   field_of(R"({ Name = "tag", Type = "string", Nilable = true })"),
                                   field_of(R"({ Type = "number" })")};
    lookups.structures["Node"] = {field_of(R"({ Name = "next", Type = "Node" })")};
    // L1 to L5 nest without repeating. Expansion stops at the fifth level, so L5 comes out as {}
    // and its number is never reached.
    for (int i = 1; i <= 5; ++i) {
        const std::string next = i < 5 ? fmt::format("L{}", i + 1) : std::string("number");
        lookups.structures[fmt::format("L{}", i)] = {field_of(fmt::format("{{ Name = \"v\", Type = \"{}\" }}", next))};
    }
    return lookups;
}

TEST(DocumentedFields, DefaultValueTexts) {
    const DocumentationLookups lookups = sample_lookups();
    // Nilable wins over an explicit Default, and an explicit Default also replaces the mixin
    // wrapper. For ZeroKind, -7 passes through although no member has it, while an unknown name
    // falls back to 0.
    const struct {
        std::string_view line;
        std::string_view text;
    } cases[] = {
        {R"({ Type = "number", Nilable = true, Default = 3 })", "nil"},
        {R"({ Type = "bool" })", "false"},
        {R"({ Type = "WOWMONEY" })", "0"},
        {R"({ Type = "kstringFoo" })", "\"\""},
        {R"({ Type = "UnitTokenBar" })", "\"\""},
        {R"({ Type = "vector2" })", "{ x = 0, y = 0 }"},
        {R"({ Type = "colorRGBA", Mixin = "ColorMixin" })", R"(__SKV_DocMixin("ColorMixin", { r = 0, g = 0, b = 0, a = 0 }))"},
        {R"({ Type = "colorRGBA", Mixin = "ColorMixin", Default = true })", "true"},
        {R"({ Type = "ZeroKind", Default = "Two" })", "2"},
        {R"({ Type = "ZeroKind", Default = -7 })", "-7"},
        {R"({ Type = "ZeroKind", Default = Two })", "0"},
        {R"({ Type = "ZeroKind", Default = "Nope" })", "0"},
        {R"({ Type = "FiveKind" })", "5"},
        {R"({ Type = "EmptyKind" })", "{}"},
        {R"({ Type = "Point" })", R"({ x = 0, ["end"] = false })"},
        {R"({ Type = "Point", Mixin = "PointMixin" })", R"(__SKV_DocMixin("PointMixin", { x = 0, ["end"] = false }))"},
        {R"({ Type = "Node" })", "{ next = {} }"},
        {R"({ Type = "L1" })", "{ v = { v = { v = { v = {} } } } }"},
        {R"({ Type = "table" })", "{}"},
        {R"({ Type = "Unknown" })", "{}"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> path;
        EXPECT_EQ(default_value_text(field_of(c.line), lookups, path), c.text) << c.line;
        // The path must come back empty, even after Node, whose expansion stops at its own name.
        EXPECT_TRUE(path.empty());
    }
    EXPECT_EQ(lua_table_key("while"), "[\"while\"]");
    EXPECT_EQ(lua_table_key("value"), "value");
}

}  // namespace
}  // namespace skv
