// The code view's colours by language, the long-bracket opener and the
// error locations that point the gutter at a line.

#include "skv/app/editor/source_highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace skv {
namespace {

namespace colours = source_colours;

// Each run as (its text, its colour), so a case reads like the source.
std::vector<std::pair<std::string, Rgba>> tokens(std::string_view text, SourceLanguage language) {
    const ColouredText coloured = highlight_source(text, language);
    std::vector<std::pair<std::string, Rgba>> out;
    std::size_t expected_begin = 0;
    for (const ColourRun& run : coloured.runs) {
        EXPECT_EQ(run.begin, expected_begin) << "runs leave no gap";
        expected_begin = run.end;
        out.emplace_back(std::string(text.substr(run.begin, run.end - run.begin)), run.colour);
    }
    EXPECT_EQ(expected_begin, text.size()) << "runs cover the text";
    return out;
}

using Tokens = std::vector<std::pair<std::string, Rgba>>;

TEST(SourceHighlight, EmptyTextHasNoRunsInAnyLanguage) {
    for (SourceLanguage language : {SourceLanguage::Lua, SourceLanguage::Xml, SourceLanguage::Toc, SourceLanguage::Plain}) {
        const ColouredText coloured = highlight_source("", language);
        EXPECT_TRUE(coloured.text.empty());
        EXPECT_TRUE(coloured.runs.empty());
    }
}

TEST(SourceHighlight, ColoursLuaTokens) {
    struct Case {
        std::string text;
        Tokens expected;
    };
    const std::vector<Case> cases = {
        {"--[==[ a ]] b ]==]x", {{"--[==[ a ]] b ]==]", colours::kComment}, {"x", colours::kPlain}}},
        {"--[[ open", {{"--[[ open", colours::kComment}}},
        {"[[ open", {{"[[ open", colours::kString}}},
        {"-- c\nx", {{"-- c", colours::kComment}, {"\nx", colours::kPlain}}},
        {R"("a\"b" x)", {{R"("a\"b")", colours::kString}, {" x", colours::kPlain}}},
        {"'a\\\nb", {{"'a\\", colours::kString}, {"\nb", colours::kPlain}}},
        {"\"", {{"\"", colours::kString}}},
        {"foo (x)", {{"foo ", colours::kPlain}, {"(", colours::kPunctuation}, {"x", colours::kPlain}, {")", colours::kPunctuation}}},
        {"foo(", {{"foo", colours::kCall}, {"(", colours::kPunctuation}}},
        {"self(function(", {{"self", colours::kSelf}, {"(", colours::kPunctuation}, {"function", colours::kKeyword}, {"(", colours::kPunctuation}}},
        {"CreateFrame UIParent C_Timer", {{"CreateFrame", colours::kCapitalised}, {" ", colours::kPlain}, {"UIParent", colours::kCapitalised}, {" ", colours::kPlain}, {"C_Timer", colours::kCapitalised}}},
        {"1e+5", {{"1e+5", colours::kNumber}}},
        {"a+5", {{"a", colours::kPlain}, {"+", colours::kPunctuation}, {"5", colours::kNumber}}},
        {"0x1F 1..2 .5", {{"0x1F", colours::kNumber}, {" ", colours::kPlain}, {"1..2", colours::kNumber}, {" ", colours::kPlain}, {".5", colours::kNumber}}},
        {"[ [[s]]", {{"[", colours::kPunctuation}, {" ", colours::kPlain}, {"[[s]]", colours::kString}}},
        {"local \xC3\x89t\xC3\xA9 = {}", {{"local", colours::kKeyword}, {" ", colours::kPlain}, {"\xC3\x89t\xC3\xA9", colours::kCapitalised}, {" ", colours::kPlain}, {"=", colours::kPunctuation}, {" ", colours::kPlain}, {"{}", colours::kPunctuation}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text, SourceLanguage::Lua), c.expected) << c.text;
}

TEST(SourceHighlight, ColoursXmlTagsAttributesAndText) {
    struct Case {
        std::string text;
        Tokens expected;
    };
    const std::vector<Case> cases = {
        {R"(<Button name="A" inherits='B'/>)",
         {{"<Button", colours::kKeyword}, {" ", colours::kPlain}, {"name", colours::kCall}, {"=", colours::kPunctuation},
          {"\"A\"", colours::kString}, {" ", colours::kPlain}, {"inherits", colours::kCall}, {"=", colours::kPunctuation},
          {"'B'", colours::kString}, {"/>", colours::kKeyword}}},
        {"<a>x > \"y\"</a>", {{"<a>", colours::kKeyword}, {"x > \"y\"", colours::kPlain}, {"</a>", colours::kKeyword}}},
        {"<!-->x", {{"<!-->", colours::kComment}, {"x", colours::kPlain}}},
        {"<a <b>", {{"<a", colours::kKeyword}, {" ", colours::kPlain}, {"<b>", colours::kKeyword}}},
        {"<?xml v=\"1\"?>", {{"<?xml", colours::kKeyword}, {" ", colours::kPlain}, {"v", colours::kCall}, {"=", colours::kPunctuation}, {"\"1\"", colours::kString}, {"?", colours::kPunctuation}, {">", colours::kKeyword}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text, SourceLanguage::Xml), c.expected) << c.text;
}

TEST(SourceHighlight, ColoursTocLines) {
    EXPECT_EQ(tokens("## Interface: 110005\n## Notes\n# c\nCore.lua\n\n x\r\n", SourceLanguage::Toc),
              (Tokens{{"## Interface:", colours::kCapitalised},
                      {" 110005\n", colours::kString},
                      {"## Notes\n# c\n", colours::kComment},
                      {"Core.lua\n\n x\r\n", colours::kPlain}}));
    EXPECT_EQ(tokens("##:", SourceLanguage::Toc), (Tokens{{"##:", colours::kCapitalised}}));
}

TEST(SourceHighlight, FindsLongBracketOpeners) {
    struct Case {
        std::string text;
        std::optional<std::size_t> level;
    };
    for (const Case& c : {Case{"[[", 0}, Case{"[==[x", 2}, Case{"[=", std::nullopt}, Case{"", std::nullopt},
                          Case{"[ [", std::nullopt}, Case{"x[[", std::nullopt}}) {
        EXPECT_EQ(long_bracket_level(c.text), c.level) << c.text;
    }
}

TEST(SourceHighlight, FindsErrorLocations) {
    struct Case {
        std::string text;
        std::vector<ErrorLocation> expected;
    };
    const std::vector<Case> cases = {
        {"a.lua:3 b.xml:4 c.lua:5", {{"a.lua", 3}, {"c.lua", 5}, {"b.xml", 4}}},
        {"Interface/AddOns/Foo/Core.lua:42: attempt", {{"Interface/AddOns/Foo/Core.lua", 42}}},
        {"@Interface\\AddOns\\Foo\\Core.lua:7:", {{"Interface/AddOns/Foo/Core.lua", 7}}},
        {"[string \"...Foo/Core.lua\"]:3", {}},
        {"...oo/Core.lua:9: x", {{"oo/Core.lua", 9}}},
        {"C:\\wow\\Foo\\Core.lua:12", {{"C:/wow/Foo/Core.lua", 12}}},
        {"(Foo/A.lua:1, <B.xml:2>", {{"Foo/A.lua", 1}, {"B.xml", 2}}},
        {"x.lua: y.lua:99999999999999999999999 z.lua:1", {{"z.lua", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_error_locations(c.text), c.expected) << c.text;
}

TEST(SourceHighlight, PicksTheLanguageByExtension) {
    struct Case {
        const char* name;
        SourceLanguage language;
    };
    for (const Case& c : {Case{"Core.Lua", SourceLanguage::Lua}, Case{"a/Frame.XML", SourceLanguage::Xml},
                          Case{"Foo.toc", SourceLanguage::Toc}, Case{"notes.txt", SourceLanguage::Plain},
                          Case{".lua", SourceLanguage::Plain}, Case{"README", SourceLanguage::Plain}}) {
        EXPECT_EQ(source_language_of(c.name), c.language) << c.name;
    }
}

}  // namespace
}  // namespace skv
