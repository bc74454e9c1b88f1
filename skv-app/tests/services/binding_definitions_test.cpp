/*
 * Checks that one bindings XML file fills the world's stores for modified clicks, command rows,
 * contexts, custom types and script bodies. OneFileSource plays the install and serves its text
 * under a single path that depends on the game type. Each test hands it to
 * apply_binding_definitions(), then reads the returned log lines and copies of the stores. A call
 * replaces what an earlier one stored, so calling without an install empties the lists.
 */
#include "skv/app/game_cache/binding_definitions.h"

#include <gtest/gtest.h>

#include <map>

#include "loading_fixture.h"
#include "skv/addon_loader/file_source.h"
#include "skv/lua/world/world.h"

namespace skv {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Answers for one path and says nothing is at any other. A test thereby also proves which file
// name was asked for, because a wrong one would leave the lists empty.
class OneFileSource final : public AddonFileSource {
public:
    OneFileSource(std::string text, GameType game) : text_(std::move(text)), game_(game) {}
    std::string debug_description() const override { return "one file"; }
    std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const override {
        return root / relative;
    }
    std::optional<std::string> read_text(const std::filesystem::path& path) const override {
        // Compared in generic form, with forward slashes, so the match doesn't depend on the
        // platform's separator. Forever reads the Camelot file, other game types the Standard one.
        const std::string wanted = std::string("Interface/AddOns/Blizzard_FrameXML/Bindings_") +
                                   (game_ == GameType::Forever ? "Camelot" : "Standard") + ".xml";
        if (path.generic_string() != wanted) return std::nullopt;
        return text_;
    }
    // Defined through read_text(), so the two can't disagree about which file is there.
    bool exists(const std::filesystem::path& path) const override { return read_text(path).has_value(); }
    GameType game_type() const override { return game_; }
    bool is_beta_or_ptr() const override { return false; }

private:
    std::string text_;
    GameType game_;
};

constexpr const char* kBindings = R"(<Bindings>
  <ModifiedClick action="SELFCAST" default="ALT"/>
  <MODIFIEDCLICK action="NODEFAULT"/>
  <Binding name="MOVEFORWARD" header="MOVEMENT" category="BINDING_HEADER_MOVEMENT" runOnUp="TRUE">
    MoveForwardStart()
  </Binding>
  <BINDING NAME="SECRET" hidden="TRUE" bindingContext="HOUSING">Secret()</BINDING>
  <Binding name="SHOWN" hidden="1" runOnUp="1" customBindingID="7"/>
  <Binding header="ORPHAN"/>
  <Group><Binding name="NESTED"/></Group>
</Bindings>
)";

TEST(BindingDefinitions, FiveListsFromOneFile) {
    lua::World world{testing::kStandInBootstrap};
    OneFileSource install(kBindings, GameType::Mainline);
    const auto lines = apply_binding_definitions(world, &install, "xptr");
    // One modified click, because NODEFAULT has no default and is dropped. Four rows: the MOVEMENT
    // header, MOVEFORWARD, SHOWN and NESTED. SECRET is hidden, and ORPHAN has neither name nor
    // category.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Read 1 modified click bindings from Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml; "
                         "IsModifiedClick answers with them.",
                         "Read 4 key binding rows from Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml; "
                         "GetNumBindings / GetBinding answer with them."}));
    auto& stores = world.stores();
    EXPECT_EQ(stores.modified_clicks.copy(), (Pairs{{"SELFCAST", "ALT"}}));
    // A header attribute adds a row of its own before its binding, named "HEADER_" plus the value.
    // SHOWN is listed although it has hidden="1", since that value doesn't count as TRUE.
    EXPECT_EQ(stores.binding_commands.copy(), (Pairs{{"HEADER_MOVEMENT", "BINDING_HEADER_MOVEMENT"},
                                                     {"MOVEFORWARD", "BINDING_HEADER_MOVEMENT"},
                                                     {"SHOWN", ""},
                                                     {"NESTED", ""}}));
    // Hiding a binding keeps it out of the rows only; its context is still recorded.
    EXPECT_EQ(stores.binding_contexts.copy(), (Pairs{{"SECRET", "HOUSING"}}));
    EXPECT_EQ(stores.custom_binding_types.copy(), (Pairs{{"SHOWN", "7"}}));
    const auto bodies = stores.blizzard_binding_bodies.copy();
    // Just two bindings hold script text, so four bodies mean that empty ones are kept as well.
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0].name, "MOVEFORWARD");
    EXPECT_TRUE(bodies[0].run_on_up);
    // Lines count from 1 in the XML file, so a script error can point at its source.
    EXPECT_EQ(bodies[0].line, 4);
    EXPECT_EQ(bodies[0].file, "Interface/AddOns/Blizzard_FrameXML/Bindings_Standard.xml");
    EXPECT_NE(bodies[0].text.find("MoveForwardStart()"), std::string::npos);
    EXPECT_EQ(bodies[1].name, "SECRET");  // hidden, yet its body is kept
    // The third body is SHOWN, whose runOnUp="1" isn't taken as TRUE, just like its hidden="1".
    EXPECT_FALSE(bodies[2].run_on_up);
}

// The lists are filled first, so the checks after the null source show them being emptied and not
// merely starting empty. Neither a missing install nor a broken file gives a log line.
TEST(BindingDefinitions, NoInstallEmptiesEveryListQuietly) {
    lua::World world{testing::kStandInBootstrap};
    OneFileSource install(kBindings, GameType::Forever);
    apply_binding_definitions(world, &install, "forever");
    EXPECT_FALSE(world.stores().binding_commands.copy().empty());
    EXPECT_TRUE(apply_binding_definitions(world, nullptr, "retail").empty());
    EXPECT_TRUE(world.stores().binding_commands.copy().empty());
    EXPECT_TRUE(world.stores().modified_clicks.copy().empty());
    EXPECT_TRUE(world.stores().blizzard_binding_bodies.copy().empty());
    // A file that doesn't parse is the same as none.
    OneFileSource broken("<Bindings><Binding name='x'>", GameType::Mainline);
    EXPECT_TRUE(apply_binding_definitions(world, &broken, "retail").empty());
}

// The log line has to name the file really read, so the Forever game type must show up in it.
TEST(BindingDefinitions, TheForeverClientNamesTheCamelotFile) {
    lua::World world{testing::kStandInBootstrap};
    OneFileSource install(kBindings, GameType::Forever);
    const auto lines = apply_binding_definitions(world, &install, "forever");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Bindings_Camelot.xml"), std::string::npos);
}

}  // namespace
}  // namespace skv
