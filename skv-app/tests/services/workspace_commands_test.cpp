// The commands of the workspace panels on a headless App: the loadout
// editor's bulk staging and out-of-date choice, the workspace folder typed
// or picked, and the outline's jump to a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

class WorkspaceCommands : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir_ / "ws" / "Mine" / "Mine.toc", "## Interface: 110200\nCore.lua\n");
        test::write_file(dir_ / "ws" / "Mine" / "Core.lua", "MineLoaded = true\n");
        test::write_file(dir_ / "ws" / "Other" / "Other.toc", "## Interface: 110200\n");
        for (const char* name : {"Alpha", "Beta"}) {
            test::write_file(dir_ / "addons" / name / (std::string(name) + ".toc"), "## Interface: 110200\n");
        }
        app_ = new_app_state(dir_ / "data", std::nullopt, mine().string());
        auto scanned = scan_installed_addons(dir_ / "addons", mine(), GameType::Mainline);
        ASSERT_TRUE(scanned);
        app_->load->registry = std::move(scanned).value();
    }

    fs::path mine() const { return dir_ / "ws" / "Mine"; }
    fs::path other() const { return dir_ / "ws" / "Other"; }

    bool logged(std::string_view prefix) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const auto& entry) { return entry.text.starts_with(prefix); });
    }

    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(WorkspaceCommands, BulkStagingStagesOnlyTheAddonsThatWouldChange) {
    request_reload(*app_, "start");
    stage_addon_changes(*app_, {"Alpha", "Beta", "Mine"}, true);
    EXPECT_EQ(app_->load->loadout_editor_extra, (std::map<std::string, bool>{{"Alpha", true}, {"Beta", true}}));

    // Back to how they load: the staged changes go, the others stay.
    stage_addon_changes(*app_, {"Alpha"}, false);
    EXPECT_EQ(app_->load->loadout_editor_extra, (std::map<std::string, bool>{{"Beta", true}}));
    stage_addon_changes(*app_, {}, true);
    EXPECT_EQ(app_->load->loadout_editor_extra.size(), 1u);
}

TEST_F(WorkspaceCommands, TheOutOfDateChoiceHoldsForTheSessionAndReloads) {
    const struct {
        bool load;
        const char* cvar;
        const char* reason;
    } cases[] = {
        {false, "1", "Skipping out of date addons -> "},
        {true, "0", "Loading out of date addons -> "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        set_out_of_date_addons_loading(*app_, c.load);
        EXPECT_EQ(app_->world->lookup_cvar("checkAddonVersion"), std::optional<std::string>(c.cvar));
        EXPECT_EQ(app_->load->loadout_outcome.out_of_date_addons_load, c.load);
        EXPECT_TRUE(logged(c.reason));
    }
}

TEST_F(WorkspaceCommands, ATypedFolderWaitsForTheRescan) {
    choose_workspace_path(*app_, other().string());
    EXPECT_EQ(app_->chosen_workspace_path, other().string());
    EXPECT_EQ(app_->workspace_path, mine().string());
    EXPECT_TRUE(app_->load->registry.addons.contains("Mine"));
}

TEST_F(WorkspaceCommands, APickedFolderBecomesTheWorkspaceAtOnceWhenAWorldIsThere) {
    choose_workspace_folder(*app_, other().string());
    EXPECT_EQ(app_->workspace_path, other().string());
    EXPECT_TRUE(app_->load->registry.addons.contains("Other"));
    EXPECT_FALSE(app_->load->registry.addons.contains("Mine"));

    app_->world.reset();
    choose_workspace_folder(*app_, mine().string());
    EXPECT_EQ(app_->chosen_workspace_path, mine().string());
    EXPECT_EQ(app_->workspace_path, other().string());
}

TEST_F(WorkspaceCommands, GoingToALineShowsTheCodeViewOnlyWhenItWasHidden) {
    const struct {
        CenterView before;
        CenterView after;
    } cases[] = {
        {CenterView::GameUi, CenterView::Split},
        {CenterView::Split, CenterView::Split},
        {CenterView::Code, CenterView::Code},
    };
    std::uint64_t line = 1;
    EditorState documents;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        app_->prefs.center_view = c.before;
        go_to_line_in_current_tab(*app_, documents, ++line);
        EXPECT_EQ(app_->prefs.center_view, c.after);
        EXPECT_EQ(documents.goto_line, line);
    }
}

}  // namespace
}  // namespace skv
