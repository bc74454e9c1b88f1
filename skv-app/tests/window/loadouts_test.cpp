// The addon loadouts on a headless App: a workspace addon and two installed
// addons, the choice stored per client target and workspace, the saved
// loadout files and the editor's staged changes.
#include "skv/app/model/loadouts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dock/dock_panels.h"
#include "headless_gui.h"
#include "side_tabs/workspace_tab/loadout_editor.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/settings/app_records.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

class Loadouts : public ::testing::Test {
protected:
    // Fills the registry from the disk but requests no load. A test that looks at which addons are
    // enabled first calls request_reload, or a command that reloads by itself.
    void SetUp() override {
        test::write_file(dir_ / "ws" / "Mine" / "Mine.toc", "## Interface: 110200\nCore.lua\n");
        test::write_file(dir_ / "ws" / "Mine" / "Core.lua", "MineLoaded = true\n");
        for (const char* name : {"Alpha", "Beta"}) {
            test::write_file(dir_ / "addons" / name / (std::string(name) + ".toc"), "## Interface: 110200\n");
        }
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Mine").string());
        auto scanned = scan_installed_addons(dir_ / "addons", dir_ / "ws" / "Mine", GameType::Mainline);
        // A failed scan has no value to move out, so the test must stop here.
        ASSERT_TRUE(scanned);
        app_->load->registry = std::move(scanned).value();
    }

    // Names come in the registry's own order, which the tests compare as Alpha before Beta.
    // Entries of any other origin are skipped, so the workspace addon never counts.
    std::vector<std::string> enabled_installed() const {
        std::vector<std::string> names;
        for (const auto& [name, entry] : app_->load->registry.addons) {
            if (entry.origin == AddonOrigin::Installed && entry.enabled) names.push_back(name);
        }
        return names;
    }

    // Searches the whole log since the App was made, so a match shows that the message was written
    // at some point, not that the last command wrote it.
    bool logged(std::string_view prefix) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const auto& entry) { return entry.text.starts_with(prefix); });
    }

    // Members are destroyed in reverse order, so the App goes before the folder it was given for
    // its data.
    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(Loadouts, TheLoadFollowsTheStoredChoiceForThisTargetAndWorkspace) {
    request_reload(*app_, "start");
    EXPECT_TRUE(enabled_installed().empty());
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::workspace());

    // The file names "beta" while the addon is "Beta": a loadout's addons are matched without
    // regard to letter case.
    ASSERT_TRUE(save_loadout(*app_, "Raid", {"beta"}));
    // As the settings file gives it: nothing but the stored choice.
    app_->prefs.loadouts[loadout_key(*app_)] = LoadoutChoice::saved("Raid");
    // Writing to the settings directly reloads nothing, so the reload is asked for by hand.
    request_reload(*app_, "stored choice");
    EXPECT_EQ(enabled_installed(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(app_->load->loadout_outcome.label, "Raid");

    // Another workspace's choice isn't this one's.
    app_->prefs.loadouts.clear();
    // The key joins the client target and the workspace with a bar. Only the workspace part is
    // meant to differ here, so this choice of all addons is passed over and the load falls back to
    // the workspace alone.
    app_->prefs.loadouts["retail|elsewhere"] = LoadoutChoice::all();
    request_reload(*app_, "other key");
    EXPECT_TRUE(enabled_installed().empty());

    // A session's choice goes first until a choice is stored.
    app_->load->session_loadout = LoadoutChoice::all();
    request_reload(*app_, "session");
    EXPECT_EQ(enabled_installed(), (std::vector<std::string>{"Alpha", "Beta"}));
    // Stores the choice, clears the session's one and reloads by itself. If the session's choice
    // stayed, it would still win and Alpha would be enabled too.
    switch_loadout(*app_, LoadoutChoice::saved("Raid"));
    EXPECT_FALSE(app_->load->session_loadout);
    EXPECT_EQ(enabled_installed(), std::vector<std::string>{"Beta"});
    EXPECT_TRUE(logged("Loadout: Raid -> Rebuilt"));
}

TEST_F(Loadouts, SavesUnderASafeFileNameAndListsByLowerCasedName) {
    ASSERT_TRUE(save_loadout(*app_, "a/b?", {"Alpha"}));
    // Both "/" and "?" become "_" in the file name. The name as typed is kept inside the file, so
    // reading it back gives "a/b?" again.
    const fs::path file = dir_ / "data" / "loadouts" / "retail" / "a_b_.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read_saved_loadout(file), (SavedLoadout{"a/b?", {"Alpha"}}));
    EXPECT_TRUE(logged("Saved the loadout 'a/b?' to " + file.string() + "."));

    // Saved out of order on purpose: lower-cased, the names sort as "a/b?", "alpha", "beta",
    // whereas a plain byte order would put "Alpha" first. The list is up to date after each save
    // without a call to refresh_loadouts.
    ASSERT_TRUE(save_loadout(*app_, "beta", {}));
    ASSERT_TRUE(save_loadout(*app_, "Alpha", {}));
    std::vector<std::string> names;
    for (const SavedLoadout& loadout : app_->load->saved_loadouts) names.push_back(loadout.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a/b?", "Alpha", "beta"}));
}

TEST_F(Loadouts, StagedChangesApplyOnTopOfTheLoadoutAndOverAddonChanges) {
    // Staging compares with what is loaded, so there has to be a load first.
    request_reload(*app_, "start");
    stage_addon_change(*app_, "Alpha", true);
    stage_addon_change(*app_, "Beta", true);
    // Already how it loads: nothing to stage.
    stage_addon_change(*app_, "Mine", true);
    // No addon has this name, so nothing is staged. Of the four calls only those for Alpha and
    // Beta count, which gives 2.
    stage_addon_change(*app_, "Gone", false);
    EXPECT_EQ(app_->load->loadout_editor_extra.size(), 2u);

    // An earlier change that turns Beta off now stands against the staged one that turns it on.
    // Applying lets the staged one win and removes the earlier entry.
    app_->load->run_enable_changes["Beta"] = false;
    EXPECT_EQ(apply_addon_changes(*app_), 2u);
    EXPECT_TRUE(logged("Loadout changed (2 addon(s)) -> Rebuilt"));
    EXPECT_TRUE(app_->load->loadout_editor_extra.empty());
    EXPECT_FALSE(app_->load->run_enable_changes.contains("Beta"));
    EXPECT_EQ(enabled_installed(), (std::vector<std::string>{"Alpha", "Beta"}));

    // Un-staging back to the loaded state leaves nothing pending.
    stage_addon_change(*app_, "Alpha", false);
    // Alpha is loaded by now, so turning it off was a change, and turning it on again removes that
    // entry instead of adding a second.
    stage_addon_change(*app_, "Alpha", true);
    EXPECT_TRUE(app_->load->loadout_editor_extra.empty());

    // Storing a choice drops the applied changes.
    switch_loadout(*app_, LoadoutChoice::workspace());
    // The workspace choice was in effect all along, with Alpha and Beta applied on top of it.
    // Choosing it again is what takes them away.
    EXPECT_TRUE(enabled_installed().empty());
}

TEST_F(Loadouts, NamingRowRefusesBuiltInAndTakenNames) {
    ASSERT_TRUE(save_loadout(*app_, "Raid", {}));
    struct Case {
        LoadoutNameMode mode;
        std::string typed;
        std::optional<std::string> error;
    };
    // Names are compared trimmed and without letter case, so " ALL INSTALLED " equals the built-in
    // one and "RAID" equals the saved "Raid". A blank name gives no message.
    const std::vector<Case> cases = {
        {LoadoutNameMode::SaveAs, "all", "That's a built-in loadout's name"},
        {LoadoutNameMode::SaveAs, " ALL INSTALLED ", "That's a built-in loadout's name"},
        {LoadoutNameMode::SaveAs, "workspace only", "That's a built-in loadout's name"},
        {LoadoutNameMode::SaveAs, "Character", "That's a built-in loadout's name"},
        {LoadoutNameMode::SaveAs, "raid", "A loadout has that name"},
        {LoadoutNameMode::Duplicate, "RAID", "A loadout has that name"},
        {LoadoutNameMode::SaveAs, "   ", std::nullopt},
        {LoadoutNameMode::SaveAs, "Solo", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(loadout_name_error(*app_, c.mode, c.typed), c.error) << c.typed;

    // Renaming the loadout in effect may change only its letter case.
    set_loadout_choice(*app_, LoadoutChoice::saved("Raid"));
    // A rename leaves the loadout in effect out of the taken names. The same text is refused above
    // for a duplicate, which would stand beside the original.
    EXPECT_EQ(loadout_name_error(*app_, LoadoutNameMode::Rename, "RAID"), std::nullopt);
}

TEST_F(Loadouts, RenameDuplicateAndDeleteTheLoadoutInEffect) {
    ASSERT_TRUE(save_loadout(*app_, "Raid", {"Alpha"}));
    switch_loadout(*app_, LoadoutChoice::saved("Raid"));
    const fs::path folder = dir_ / "data" / "loadouts" / "retail";

    // A rename replaces the file and moves the stored choice along with it; otherwise the choice
    // would name a loadout that no longer exists.
    confirm_loadout_name(*app_, LoadoutNameMode::Rename, "Mythic");
    EXPECT_FALSE(fs::exists(folder / "Raid.json"));
    EXPECT_EQ(read_saved_loadout(folder / "Mythic.json"), (SavedLoadout{"Mythic", {"Alpha"}}));
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::saved("Mythic"));
    EXPECT_TRUE(logged("Renamed the loadout 'Raid' to 'Mythic'."));

    // The copy takes over the addons of the loadout in effect and becomes the choice itself, so
    // Alpha stays enabled.
    confirm_loadout_name(*app_, LoadoutNameMode::Duplicate, "Mythic copy");
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::saved("Mythic copy"));
    EXPECT_EQ(enabled_installed(), std::vector<std::string>{"Alpha"});

    // With its loadout gone, the choice falls back to the workspace alone and the addons are
    // reloaded.
    delete_active_loadout(*app_);
    EXPECT_FALSE(fs::exists(folder / "Mythic copy.json"));
    EXPECT_TRUE(logged("Deleted the loadout 'Mythic copy'."));
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::workspace());
    EXPECT_TRUE(logged("Loadout: Workspace only -> Rebuilt"));
}

// A loadout whose file's extension is in capitals (beta.JSON, as another
// tool or a copy may name it) is listed, renamed and deleted as any other.
TEST_F(Loadouts, ALoadoutFileWithTheExtensionInCapitalsIsListedRenamedAndDeleted) {
    const fs::path folder = dir_ / "data" / "loadouts" / "retail";
    test::write_file(folder / "beta.JSON", "{\"name\":\"beta\",\"addons\":[\"Alpha\"]}");
    // The file was written behind the App's back, so the list has to be read again before the
    // loadout can be chosen.
    refresh_loadouts(*app_);
    ASSERT_EQ(app_->load->saved_loadouts.size(), 1u);
    EXPECT_EQ(app_->load->saved_loadouts[0], (SavedLoadout{"beta", {"Alpha"}}));
    switch_loadout(*app_, LoadoutChoice::saved("beta"));
    EXPECT_EQ(enabled_installed(), std::vector<std::string>{"Alpha"});

    // The new file gets its own name, but the old one must be removed under the name it has on
    // disk. Where file names are case-sensitive, removing "beta.json" would leave beta.JSON behind
    // and the list would hold two loadouts.
    confirm_loadout_name(*app_, LoadoutNameMode::Rename, "gamma");
    EXPECT_FALSE(fs::exists(folder / "beta.JSON"));
    ASSERT_EQ(app_->load->saved_loadouts.size(), 1u);
    EXPECT_EQ(app_->load->saved_loadouts[0], (SavedLoadout{"gamma", {"Alpha"}}));

    // The rename wrote the extension in small letters, so it is put in capitals again to take the
    // delete through the same case.
    fs::rename(folder / "gamma.json", folder / "gamma.JSON");
    refresh_loadouts(*app_);
    delete_active_loadout(*app_);
    EXPECT_TRUE(logged("Deleted the loadout 'gamma'."));
    EXPECT_FALSE(fs::exists(folder / "gamma.JSON"));
    EXPECT_TRUE(app_->load->saved_loadouts.empty());
}

// The editor drawn headless in a window of its own; what it asks for is
// applied after each frame, as the frame loop does.
class LoadoutEditorFrames : public Loadouts {
protected:
    // The toolkit reads the mouse when a frame begins, so it is set before that. The window has a
    // fixed place and size, which keeps a position returned by find valid for a later click. Since
    // requests are applied after drawing, their effect shows from the next frame on.
    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({420, 900});
        ImGui::Begin("editor");
        test::ModelContext context(*app_);
        loadout_editor(state_, *context);
        ImGui::End();
        test::HeadlessGui::end_frame();
        context.apply();
    }

    // Where the item of that ID (under the ID scope, if any) is: the mouse
    // is walked over the window until the toolkit reports the item hovered.
    std::optional<ImVec2> find(const std::string& id_text, const char* scope = nullptr) {
        // An ID is hashed from the window and the scopes around it, so it has to be computed
        // inside the same window, under the same scope, as the item itself.
        test::HeadlessGui::begin_frame();
        ImGui::Begin("editor");
        if (scope != nullptr) ImGui::PushID(scope);
        const ImGuiID id = ImGui::GetID(id_text.c_str());
        if (scope != nullptr) ImGui::PopID();
        ImGui::End();
        test::HeadlessGui::end_frame();
        // Tries 100 rows of 13 points, so a search that finds nothing draws 1300 frames. An item
        // below 400, or one small enough to lie between the points, is missed.
        for (float y = 2; y < 400; y += 4) {
            for (float x = 20; x < 400; x += 30) {
                frame({x, y}, false);
                if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2{x, y};
            }
        }
        return std::nullopt;
    }

    // A button reacts when the mouse is released over the item it was pressed on, so a click takes
    // three frames: hover, press and release.
    void click(ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }

    test::HeadlessGui gui_;
    // Lives across frames, so a naming row opened by one click is still there for the next search.
    LoadoutEditorState state_;
};

TEST_F(LoadoutEditorFrames, ApplyShowsTheStagedCountAndReloadsWithIt) {
    request_reload(*app_, "start");
    stage_addon_change(*app_, "Alpha", true);
    stage_addon_change(*app_, "Beta", true);
    // The count is part of the item's ID, so finding the item also proves the number shown. After
    // the click no item has this ID any more.
    const std::optional<ImVec2> apply = find("##\xEE\x86\x82|Apply (2)");
    ASSERT_TRUE(apply);
    click(*apply);
    EXPECT_TRUE(logged("Loadout changed (2 addon(s)) -> Rebuilt"));
    EXPECT_EQ(enabled_installed(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_FALSE(find("##\xEE\x86\x82|Apply (2)"));
}

TEST_F(LoadoutEditorFrames, StatusBarMarksTheLoadoutWhileChangesAreStaged) {
    request_reload(*app_, "start");
    const EditorState editor;
    // Finds the item by what its click does, not by its position. If there is none, the text
    // returned makes the comparison fail with a readable message.
    const auto loadout_item_text = [&] {
        test::HeadlessGui::begin_frame();
        const dock::StatusBarItems items = dock::status_bar_items(dock::status_bar_inputs(*app_, editor));
        test::HeadlessGui::end_frame();
        for (const dock::StatusItem& item : items.left) {
            if (item.click == dock::StatusClick::ShowLoadout) return item.text;
        }
        return std::string("(no loadout item)");
    };
    const std::string label = app_->load->loadout_outcome.label;
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(loadout_item_text(), label);
    // No reload follows: staging alone is enough for the mark.
    stage_addon_change(*app_, "Alpha", true);
    EXPECT_EQ(loadout_item_text(), label + " (modified)");
}

TEST_F(LoadoutEditorFrames, NamingRowSavesAsANewLoadoutAndSwitchesToIt) {
    request_reload(*app_, "start");
    stage_addon_change(*app_, "Alpha", true);
    const std::optional<ImVec2> save_as = find("##\xEE\x88\xB6|Save as\u2026");
    ASSERT_TRUE(save_as);
    click(*save_as);
    ASSERT_TRUE(state_.name_dialog);
    // Stands in for typing. The spaces around the name are trimmed before it is saved, as the
    // stored choice below shows.
    state_.name_dialog->text = " a/b? ";
    const std::optional<ImVec2> confirm = find("Save as", "loadout_name");
    ASSERT_TRUE(confirm);
    click(*confirm);
    EXPECT_FALSE(state_.name_dialog);
    EXPECT_TRUE(fs::exists(dir_ / "data" / "loadouts" / "retail" / "a_b_.json"));
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::saved("a/b?"));
    // Alpha was only staged, so it is enabled now because the new loadout took in the staged
    // change.
    EXPECT_EQ(enabled_installed(), std::vector<std::string>{"Alpha"});
}

TEST(LoadoutEditor, ProblemTexts) {
    // A code with a text of its own gets that text. Any other code starting with "DEP_" is shown
    // by its remainder, so "DEP_BANNED" gives "(BANNED)", and a code without that prefix is shown
    // as it stands.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DEP_MISSING", "a required dependency isn't installed"},
        {"DEP_DISABLED", "a required dependency is disabled"},
        {"INTERFACE_VERSION", "out of date"},
        {"DEP_INTERFACE_VERSION", "a dependency is out of date"},
        {"DEP_BANNED", "a dependency doesn't load (BANNED)"},
        {"SECURE", "SECURE"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(addon_problem_text(code), text);
}

TEST(LoadoutEditor, AnEmptyListSaysWhetherTheFilterMatchedNothing) {
    // The filter is trimmed first: two spaces count as no filter, and " Raid " is quoted without
    // its spaces but with its capital.
    const std::pair<std::string, std::string> cases[] = {
        {"", "No addons found in the installed client's Interface/AddOns."},
        {"  ", "No addons found in the installed client's Interface/AddOns."},
        {" Raid ", "No addon matches the filter \"Raid\"."},
    };
    for (const auto& [filter, note] : cases) EXPECT_EQ(empty_addon_list_note(filter), note) << filter;
}

}  // namespace
}  // namespace skv
