/*
 * Checks how Blizzard's own UI files are found in an install, and how binding attributes are
 * gathered from parsed XML. RecordingInstall pins down the exact path that is asked for, while
 * FakeInstall supplies file contents for a chosen game type. The reading functions report a file
 * they can't use by returning nothing, and read_blizzard_ui_file also adds its name to the
 * caller's list.
 */
#include "skv/addon_loader/blizzard_bindings.h"

#include <gtest/gtest.h>

#include "fake_install.h"

namespace skv {
namespace {

using testing::FakeInstall;

// An install that remembers the paths it was asked for.
class RecordingInstall final : public AddonFileSource {
public:
    std::string debug_description() const override { return "RecordingInstall"; }
    std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const override {
        return normalising_join(root, relative);
    }
    std::optional<std::string> read_text(const std::filesystem::path& path) const override {
        asked.push_back(path.string());
        // Answers one exact spelling, so a lookup with forward slashes or without the
        // Interface\AddOns prefix finds nothing.
        if (path.string() == "Interface\\AddOns\\Blizzard_SharedXML\\NineSlice.lua") return "nine()";
        return std::nullopt;
    }
    // Says no even for the file that read_text serves, so a reader that asked here first would
    // fail the test.
    bool exists(const std::filesystem::path&) const override { return false; }
    GameType game_type() const override { return GameType::Mainline; }
    bool is_beta_or_ptr() const override { return false; }

    // Mutable because read_text is const but has to record each request.
    mutable std::vector<std::string> asked;
};

TEST(BlizzardUiFile, ReadsUnderTheAddOnsFolderWithBackslashes) {
    RecordingInstall install;
    std::vector<std::string> missing;
    auto found = read_blizzard_ui_file(install, missing, "Blizzard_SharedXML/NineSlice.lua");
    ASSERT_TRUE(found);
    // The result keeps the caller's relative spelling with forward slashes; the backslashes and
    // the prefix appear just in the path sent to the install.
    EXPECT_EQ(found->path, "Blizzard_SharedXML/NineSlice.lua");
    EXPECT_EQ(found->text, "nine()");
    EXPECT_TRUE(missing.empty());

    EXPECT_FALSE(read_blizzard_ui_file(install, missing, "Blizzard_SharedXMLBase/TableUtil.lua"));
    EXPECT_EQ(missing, std::vector<std::string>{"Blizzard_SharedXMLBase/TableUtil.lua"});
    EXPECT_EQ(install.asked.back(), "Interface\\AddOns\\Blizzard_SharedXMLBase\\TableUtil.lua");
}

TEST(BlizzardBindings, ReadsTheFileOfTheClientsGameType) {
    FakeInstall standard(GameType::Mainline);
    EXPECT_FALSE(read_blizzard_bindings_xml(standard));
    standard.add("Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml", "<Bindings><Binding name=\"A\"/></Bindings>");
    auto read = read_blizzard_bindings_xml(standard);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, "Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml");
    EXPECT_EQ(read->root.tag, "Bindings");

    FakeInstall forever(GameType::Forever);
    forever.add("Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml", "<Bindings/>");
    // A Forever client doesn't fall back to the Standard file, even when that is the one present.
    EXPECT_FALSE(read_blizzard_bindings_xml(forever));
    forever.add("Interface/AddOns/Blizzard_FrameXML/Bindings_Camelot.xml", "<Bindings><Binding>");
    // The tags are never closed, so parsing fails, and that gives the same empty result as a
    // missing file.
    EXPECT_FALSE(read_blizzard_bindings_xml(forever));
}

TEST(BlizzardBindings, CollectsBindingAttributesInDocumentOrder) {
    auto root = parse_xml_document(
        "<Bindings>"
        "<BINDING NAME=\"FIRST\" BindingContext=\"Outer\">"
        "<Binding name=\"NESTED\" bindingcontext=\"Inner\"/>"
        "</BINDING>"
        "<Group><binding name=\"GROUPED\" bindingContext=\"Grouped\"/></Group>"
        "<Binding name=\"NO_CONTEXT\"/>"
        "<Binding bindingContext=\"NoName\"/>"
        "<Binding name=\"DOUBLE\" bindingContext=\"One\" BINDINGCONTEXT=\"Two\"/>"
        "</Bindings>",
        "Bindings.xml");
    ASSERT_TRUE(root) << root.error();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"FIRST", "Outer"}, {"NESTED", "Inner"}, {"GROUPED", "Grouped"}, {"DOUBLE", "One"}};
    // Tag and attribute names match in any case and at any depth, with a parent before its
    // children. Elements lacking either the name or the wanted attribute are skipped. DOUBLE
    // yields "One", which is both the first of its two attributes and the one spelled as asked.
    EXPECT_EQ(collect_binding_attributes(*root, "bindingContext"), expected);
    EXPECT_TRUE(collect_binding_attributes(*root, "customBindingID").empty());
}

}  // namespace
}  // namespace skv
