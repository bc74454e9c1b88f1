/*
 * Feeds documentation files written in Lua to collect_api_documentation and checks what it gathers
 * from them, along with its error lines. A file delivers its data by calling
 * APIDocumentation:AddDocumentationTable while it runs, so what it handed over before failing is
 * kept, and the files after it still run. Malformed entries are dropped or given empty values
 * without an error line.
 */
#include "skv/lua/callbacks/api_docs.h"

#include <gtest/gtest.h>

namespace skv::lua {
namespace {

// A failure of the whole call is reported here, and empty docs are returned in its place so that
// the test never reads a missing value. Trouble inside one file is no such failure; it ends up in
// docs.errors.
ApiDocs collect(const std::vector<ApiDocFile>& files, const ApiDocLimits& limits = {}) {
    auto docs = collect_api_documentation(files, limits);
    EXPECT_TRUE(docs) << docs.error();
    return docs ? *docs : ApiDocs{};
}

TEST(ApiDocs, AnEmptyListGivesEmptyDocs) {
    ApiDocs docs = collect({});
    EXPECT_TRUE(docs.errors.empty());
    EXPECT_TRUE(docs.functions.empty());
    EXPECT_TRUE(docs.events.empty());
    EXPECT_TRUE(docs.enums.empty());
    EXPECT_TRUE(docs.structures.empty());
    EXPECT_TRUE(docs.constants.empty());
}

TEST(ApiDocs, ReadsFunctionsEventsAndTables) {
    ApiDocs docs = collect({{"Spell.lua", R"(
local Spell = {
  Name = "Spell", Type = "System", Namespace = "C_Spell",
  Functions = {
    { Name = "GetSpellName", Type = "Function",
      Arguments = { { Name = "spellID", Type = "number", Nilable = false } },
      Returns = { { Name = "name", Type = "cstring", Nilable = true }, { Name = 7, Type = "bool", Nilable = "true" } } },
    { Name = "Bare", Namespace = "", Arguments = "not a list" },
    { Name = "Elsewhere", Namespace = "C_Other" },
    { Type = "Function" },
    "not a table",
  },
  Events = {
    { Name = "SpellUpdated", LiteralName = "SPELL_UPDATED", Payload = { { Name = "id", Type = "number" } } },
    { Name = "NoLiteral" },
  },
  Tables = {
    { Name = "SpellInfo", Type = "Structure", Fields = { { Name = "iconID", Type = "fileID", Nilable = true } } },
    { Name = "SpellConsts", Type = "Constants", Values = { { Name = "MAX", Type = "number", Value = 3 }, { Name = "NOTYPE" } } },
    { Name = "SpellKind", Type = "Enumeration", Fields = {
        { Name = "B", EnumValue = 2 }, { Name = "A", EnumValue = 2.5 }, { Name = "C", EnumValue = "2" }, { Name = "D" },
        { Name = "Huge", EnumValue = 1e300 }, { Name = "Tiny", EnumValue = -1e300 }, { Name = "Zero", EnumValue = 1e-20 },
        { Name = "B", EnumValue = 5 }, { Name = 3, EnumValue = 1 } } },
    { Name = "Other", Type = "Unknown", Fields = { { Name = "x" } } },
    { Name = 5, Type = "Structure" },
  },
}
APIDocumentation:AddDocumentationTable(Spell)
)"}});
    EXPECT_TRUE(docs.errors.empty());
    // Of the five entries, the one without a name and the plain string are dropped. A function's
    // own Namespace overrides the system's C_Spell: an empty one gives the key "Bare", and C_Other
    // gives C_Other.Elsewhere.
    ASSERT_EQ(docs.functions.size(), 3u);
    const ApiFunctionDoc& name = docs.functions.at("C_Spell.GetSpellName");
    EXPECT_EQ(name.arguments, (std::vector<ApiParam>{{"spellID", "number", false}}));
    // Values of the wrong type aren't converted: the name 7 becomes an empty string, and Nilable
    // as the string "true" counts as false.
    EXPECT_EQ(name.returns, (std::vector<ApiParam>{{"name", "cstring", true}, {"", "bool", false}}));
    EXPECT_TRUE(docs.functions.contains("Bare"));
    EXPECT_TRUE(docs.functions.at("Bare").arguments.empty());
    EXPECT_TRUE(docs.functions.contains("C_Other.Elsewhere"));
    // Events are keyed by LiteralName, so NoLiteral is left out.
    EXPECT_EQ(docs.events,
              (std::map<std::string, std::vector<ApiParam>>{{"SPELL_UPDATED", {{"id", "number", false}}}}));
    EXPECT_EQ(docs.structures,
              (std::map<std::string, std::vector<ApiParam>>{{"SpellInfo", {{"iconID", "fileID", true}}}}));
    // The map holds a constant's type, not its value, and a missing type becomes an empty string.
    EXPECT_EQ(docs.constants,
              (std::map<std::string, std::string>{{"SpellConsts.MAX", "number"}, {"SpellConsts.NOTYPE", ""}}));
    using Values = std::map<std::string, std::optional<std::int64_t>>;
    // 2.5, the string "2" and a missing EnumValue give no value, while 1e300 and -1e300 are
    // clamped to the ends of the 64-bit range and 1e-20 becomes 0. B is listed with 2 and then
    // with 5, and the later one stays. The entry named 3 is dropped.
    EXPECT_EQ(docs.enums.at("SpellKind"), (Values{{"A", std::nullopt},
                                                 {"B", 5},
                                                 {"C", std::nullopt},
                                                 {"D", std::nullopt},
                                                 {"Huge", INT64_MAX},
                                                 {"Tiny", INT64_MIN},
                                                 {"Zero", 0}}));
}

// A ScriptObject's functions are keyed by its name and a colon, and its Namespace is ignored. The
// call for ViaDot uses a dot, so its table lands in the self parameter and isn't recorded, which
// keeps the size at 1.
TEST(ApiDocs, KeysScriptObjectFunctionsByTheObjectAndLaterFilesWin) {
    ApiDocs docs = collect({
        {"A.lua", R"(APIDocumentation:AddDocumentationTable({ Name = "SimpleFrameAPI", Type = "ScriptObject",
            Namespace = "C_Ignored", Functions = { { Name = "GetName", Returns = { { Name = "first" } } } } }))"},
        {"B.lua", R"(APIDocumentation:AddDocumentationTable({ Name = "SimpleFrameAPI", Type = "ScriptObject",
            Functions = { { Name = "GetName", Returns = { { Name = "second" } } } } })
          APIDocumentation.AddDocumentationTable({ Functions = { { Name = "ViaDot" } } }))"},
    });
    ASSERT_EQ(docs.functions.size(), 1u);
    EXPECT_EQ(docs.functions.at("SimpleFrameAPI:GetName").returns.at(0).name, "second");
}

TEST(ApiDocs, UndefinedGlobalsAreSwallowedAndFailuresBecomeLines) {
    // An undefined name yields a value that can be indexed, called, added to, concatenated and
    // negated, so Proxy.lua leaves no error. Comparing it with a number still fails, because Lua
    // 5.1 calls no __lt for operands of different types.
    ApiDocs docs = collect({
        {"Proxy.lua", R"(
local x = Enum.Some.Deep.Value + 1 .. "a"
local y = -UnknownFunction(1, 2)[3]
APIDocumentation:AddDocumentationTable({ Tables = { { Name = "E", Type = "Enumeration",
  Fields = { { Name = "V", EnumValue = Enum.Foo.Bar } } },
  { Name = "S", Type = "Structure", Fields = Constants.Whatever } } })
)"},
        {"Compare.lua", R"(
APIDocumentation:AddDocumentationTable({ Events = { { LiteralName = "KEPT" } } })
if Enum.A < 3 then end
)"},
        {"Syntax.lua", "local = 1"},
        {"Binary.lua", "\x1bLua\x51"},
        {"Libraries.lua", "assert(string == Enum) assert(dofile == pcall) assert(('x').upper == nil)"},
        {"After.lua", R"(APIDocumentation:AddDocumentationTable({ Events = { { LiteralName = "AFTER" } } }))"},
    });
    ASSERT_EQ(docs.errors.size(), 4u);
    EXPECT_EQ(docs.errors[0].rfind("Compare.lua: [string \"Compare.lua\"]:3: attempt to compare", 0), 0u)
        << docs.errors[0];
    EXPECT_EQ(docs.errors[1].rfind("Syntax.lua: [string \"Syntax.lua\"]:1:", 0), 0u) << docs.errors[1];
    EXPECT_EQ(docs.errors[2], "Binary.lua: precompiled binary chunks are not loaded");
    EXPECT_EQ(docs.errors[3].rfind("Libraries.lua: ", 0), 0u) << docs.errors[3];
    EXPECT_NE(docs.errors[3].find("attempt to index"), std::string::npos) << docs.errors[3];
    EXPECT_EQ(docs.events.size(), 2u);
    EXPECT_TRUE(docs.events.contains("KEPT"));
    EXPECT_EQ(docs.enums.at("E").at("V"), std::nullopt);
    EXPECT_TRUE(docs.structures.at("S").empty());
}

TEST(ApiDocs, RunawayFilesAreStoppedByTheBudgets) {
    // 16u << 20 is 16,777,216, and the 24th doubling of 'x' alone is that long, well before
    // Hog.lua's 40th.
    ApiDocLimits limits{16u << 20, std::chrono::milliseconds(1000)};
    ApiDocs docs = collect(
        {
            {"Loop.lua", "while true do pcall(function() while true do end end) end"},
            {"Hog.lua", "local s = 'x' for _ = 1, 40 do s = s .. s end"},
            {"Tricky.lua", R"(APIDocumentation:AddDocumentationTable(setmetatable({},
                { __index = function() while true do end end })))"},
            {"Fine.lua", R"(APIDocumentation:AddDocumentationTable({ Events = { { LiteralName = "FINE" } } }))"},
        },
        limits);
    // The time Loop.lua used up doesn't stop the files after it. Tricky.lua leaves no line, so its
    // endless __index handler never held up the collection.
    ASSERT_EQ(docs.errors.size(), 2u);
    EXPECT_NE(docs.errors[0].find("time limit"), std::string::npos) << docs.errors[0];
    EXPECT_NE(docs.errors[1].find("memory limit"), std::string::npos) << docs.errors[1];
    EXPECT_EQ(docs.events.size(), 1u);
    EXPECT_TRUE(docs.events.contains("FINE"));
}

}  // namespace
}  // namespace skv::lua
