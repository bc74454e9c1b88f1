// The companion addon's consent and attention prompts: what they say for
// each state of the clients and the permission, and what their buttons do
// to the permission and to the copies in a client's folder.

#include <gtest/gtest.h>


#include "companion_prompts/companion_prompts_panel.h"
#include "headless_gui.h"
#include "side_tabs/settings_tab/settings_tab.h"
#include "skv/app/companion/companion_consent.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/companion_actions.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;
using Kind = CompanionInstallStatus::Kind;

using test::kNoPointer;

// An empty key list stands for no client found, and the sentence then names all five. Otherwise
// the keys become display names in the order given, so {"retail", "xptr"} reads "Retail,
// Experimental PTR".
TEST(CompanionConsent, NamesTheClientsFoundOrAllFive) {
    const struct {
        std::vector<std::string> keys;
        std::string line;
    } cases[] = {
        {{},
         "It does that in each client it finds (Retail, PTR, Experimental PTR, Beta, Forever), since each client "
         "needs its own copy."},
        {{"retail", "xptr"},
         "It does that in each client it finds (Retail, Experimental PTR), since each client needs its own copy."},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> text = companion_consent_text(c.keys);
        // Has to stop the test on a mismatch, since the checks below index up to text[4] and a
        // shorter vector would be read past its end.
        ASSERT_EQ(text.size(), 5u);
        EXPECT_EQ(text[0], "SKV installs its companion addon, SKV_Companion, and keeps it updated to match this SKV.");
        EXPECT_EQ(text[1], c.line);
        EXPECT_EQ(text[4], "You can withdraw this at any time in Settings.");
    }
}

TEST(CompanionConsent, StandsUntilAnAnswerOfAKnownVersion) {
    // Each answer gets a fresh App and data folder, because a permission left from the first pass
    // would make the consent no longer due at the start of the second.
    for (bool granted : {true, false}) {
        test::TempDir dir;
        App app;
        app.data_dir = dir.path();
        EXPECT_TRUE(companion_consent_due(app));
        // The last value is the version. At 0 the permission counts as unanswered even though
        // granted is true, so granted means nothing until the version has been checked.
        app.prefs.companion_permission = Permission{true, 5, 0};
        EXPECT_TRUE(companion_consent_due(app));
        answer_companion_consent(app, granted);
        ASSERT_TRUE(app.prefs.companion_permission);
        EXPECT_EQ(app.prefs.companion_permission->granted, granted);
        EXPECT_EQ(app.prefs.companion_permission->version, Permission::kCurrentVersion);
        EXPECT_FALSE(companion_consent_due(app));
        ASSERT_FALSE(app.dev_log.entries.empty());
        // rfind with position 0 can match only at the start, so a result of 0 means the entry
        // begins with this text.
        EXPECT_EQ(app.dev_log.entries.front().text.rfind(granted ? "SKV manages " : "SKV doesn't write ", 0), 0u);
    }
}

// Builds one client's state by hand, with no folder behind it. Only Unmanageable gets a reason,
// and a sync error can accompany any kind, even UpToDate.
ClientCompanionState client(std::string key, Kind kind, std::optional<std::string> sync_error = std::nullopt) {
    ClientCompanionState state;
    state.key = std::move(key);
    state.report.status.kind = kind;
    if (kind == Kind::Unmanageable) state.report.status.reason = "Interface is a file, not a folder.";
    state.sync_error = std::move(sync_error);
    return state;
}

TEST(CompanionAttention, ListsTheClientsThatNeedTheDeveloper) {
    const std::optional<Permission> granted = Permission{true, 1, 1};
    const std::optional<Permission> refused = Permission{false, 1, 1};
    const std::optional<Permission> unanswered = Permission{true, 1, 0};
    // One of three explanations is expected under the list: this one when managing and something
    // is fixable, the next when managing and nothing is, the last when permission was refused.
    const std::string fix = "Fix puts SKV's copy in its place and keeps the old one in SKV's backups.";
    const std::string why = "Settings > Companion addon says why.";
    const std::string allow = "SKV can update it once you allow it to manage the companion.";
    const struct {
        const char* name;
        std::optional<Permission> permission;
        std::vector<ClientCompanionState> clients;
        std::vector<std::string> lines;  // empty: no prompt
        // Holds client keys such as "ptr", while lines holds display names such as "PTR: ...".
        std::vector<std::string> fixable;
        std::string explanation;
    } cases[] = {
        {"never asked", std::nullopt, {client("retail", Kind::NotOurs)}, {}, {}, ""},
        {"version 0 is unanswered", unanswered, {client("retail", Kind::NotOurs)}, {}, {}, ""},
        {"managing handles old and missing copies",
         granted,
         {client("retail", Kind::OutOfDate), client("ptr", Kind::NotInstalled), client("beta", Kind::UpToDate)},
         {},
         {},
         ""},
        {"a foreign copy while managing",
         granted,
         {client("retail", Kind::NotOurs), client("ptr", Kind::UpToDate)},
         {"Retail: Not SKV's copy"},
         {"retail"},
         fix},
        {"a failed sync is always listed",
         granted,
         {client("ptr", Kind::UpToDate, "disk full"), client("beta", Kind::NewerThanApp)},
         {"PTR: didn't sync (disk full)", "Beta: Newer than SKV"},
         {"ptr", "beta"},
         fix},
        {"an unmanageable client alone has nothing to fix",
         granted,
         {client("retail", Kind::Unmanageable)},
         {"Retail: Can't be managed"},
         {},
         why},
        {"refused, an old copy asks to allow",
         refused,
         {client("retail", Kind::OutOfDate), client("ptr", Kind::NotInstalled)},
         {"Retail: Out of date"},
         {"retail"},
         allow},
    };
    for (const auto& c : cases) {
        CompanionManagerState manager;
        manager.clients = c.clients;
        // The same kind can be listed or not depending on the rest. While managing, a PTR client
        // that is UpToDate is left out, but with the sync error "disk full" it is both listed and
        // fixable. OutOfDate is left out while managing and listed once refused, whereas
        // NotInstalled stays out in both.
        const std::optional<CompanionAttention> attention = companion_attention(manager, c.permission);
        if (c.lines.empty()) {
            EXPECT_FALSE(attention) << c.name;
            continue;
        }
        // Ends the test if there is no attention, as the lines below dereference the optional.
        ASSERT_TRUE(attention) << c.name;
        EXPECT_EQ(attention->lines, c.lines) << c.name;
        EXPECT_EQ(attention->fixable, c.fixable) << c.name;
        EXPECT_EQ(attention->explanation, c.explanation) << c.name;
    }
}

// The whole window over an App whose install has a Retail client, drawn a
// frame at a time with what the panels asked for applied after it.
class CompanionPrompts : public ::testing::Test {
public:
    // Lays out the install on disk first, then creates the App and last the panels, which take a
    // reference to it. The install path isn't chosen here, so a test that wants the Retail client
    // found sets chosen_install_path itself.
    CompanionPrompts() {
        test::write_file(install() / ".build.info",
                         "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n"
                         "us|1|00ff00ff|12.0.5.64814|wow\n");
        fs::create_directories(install() / "Data" / "config");
        fs::create_directories(install() / "_retail_" / "Interface" / "AddOns");
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        app_->prefs.setup_complete = true;
        panels_.emplace(*app_);
    }

    fs::path install() const { return dir_ / "install"; }
    fs::path companion() const { return install() / "_retail_" / "Interface" / "AddOns" / "SKV_Companion"; }

    // Draws one frame with the given mouse state. Panels only record what they want in intents
    // while drawing, and apply runs after the frame has ended, so the effect of a click is first
    // visible in the following frame.
    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        HeadlessGui::begin_frame();
        panels_->layout();
        // The floating panels, over the layout as the frame loop draws them.
        PanelIntents intents;
        for (Panel* panel : panels_->registry().in_place(PanelPlace::Floating)) {
            PanelContext context{*app_, panels_->window(), app_->world.get(), intents, {{0, 0}, {1600, 1000}}};
            panel->draw(context);
        }
        HeadlessGui::end_frame();
        panels_->apply(intents);
    }

    // Clicks a button of the prompts as a user would. The first frame makes the control's
    // rectangle current, then the pointer hovers, presses and releases at its centre, since an
    // ImGui button reacts by default on release over the item. The last frame draws the result. A
    // missing label returns from this helper only, and the calling test goes on.
    void press(std::string_view label) {
        frame();
        const ShownControl* control = prompts().shown().find_control(label);
        ASSERT_NE(control, nullptr) << "no control " << label;
        const ImVec2 at{(control->rect.min.x + control->rect.max.x) / 2, (control->rect.min.y + control->rect.max.y) / 2};
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }

    // Draws a frame before returning, so it reflects changes just made to the App. Use
    // prompts().shown() to look again at the frame already drawn.
    const ShownItems& shown() {
        frame();
        return prompts().shown();
    }
    CompanionPromptsPanel& prompts() { return *panels_->registry().find<CompanionPromptsPanel>(); }

    // Members are destroyed in reverse order: the panels go before the App they refer to, and the
    // temporary folder goes last. Keep this order when adding members.
    test::TempDir dir_;
    HeadlessGui gui_{{1600.0f, 1000.0f}};
    std::unique_ptr<App> app_;
    std::optional<test::WindowPanels> panels_;
};

TEST_F(CompanionPrompts, WithoutAClientTheConsentNamesAllFiveAndNotNowRefusesForGood) {
    // Nothing creates this folder, so no client is found and the text falls back to the full list
    // of names.
    app_->chosen_install_path = (dir_ / "no_install").string();
    EXPECT_TRUE(shown().shows("Let SKV manage its companion addon?"));
    EXPECT_TRUE(prompts().shown().shows("(Retail, PTR, Experimental PTR, Beta, Forever)"));

    press("Not now");
    ASSERT_TRUE(app_->prefs.companion_permission);
    EXPECT_FALSE(app_->prefs.companion_permission->granted);
    // A refusal is stored with a real version just like a grant, which is what keeps the consent
    // from coming back.
    EXPECT_EQ(app_->prefs.companion_permission->version, 1u);
    EXPECT_FALSE(shown().shows("Let SKV manage"));

    // The Settings section offers to allow it or to save a copy instead.
    app_->prefs.side_panel_open = true;
    app_->prefs.activity = SidePanelTab::Settings;
    // The Settings panel has to be drawn once with its tab selected before its shown items can be
    // checked.
    frame();
    const ShownItems& settings = panels_->registry().find<SettingsTabPanel>()->shown();
    EXPECT_TRUE(settings.shows("Not managed: SKV doesn't write to your game folders"));
    EXPECT_NE(settings.find_control("Allow"), nullptr);
    EXPECT_NE(settings.find_control("Save a copy\u2026"), nullptr);
}

TEST_F(CompanionPrompts, TheConsentNamesTheClientsFoundAndAllowInstalls) {
    app_->chosen_install_path = install().string();
    EXPECT_TRUE(shown().shows("It does that in each client it finds (Retail), since each client needs its own copy."));
    press("Allow");
    ASSERT_TRUE(app_->prefs.companion_permission);
    EXPECT_TRUE(app_->prefs.companion_permission->allows_management());
    // The fixture creates only the AddOns folder, so this marker can only come from the install
    // that the press set off.
    EXPECT_TRUE(fs::exists(companion() / ".skv-managed"));
    // With permission given and a current copy in place, neither the consent nor the attention
    // card has anything to say.
    EXPECT_TRUE(shown().texts().empty());
}

TEST_F(CompanionPrompts, FixBacksUpAForeignCopyAndReplacesIt) {
    app_->chosen_install_path = install().string();
    // A copy with a toc but no .skv-managed marker. Its text is recognisable, so the test can find
    // it again in the backup.
    test::write_file(companion() / "SKV_Companion.toc", "## Version: 0.1.0\n");
    answer_companion_consent(*app_, true);
    // Answering already fills the manager's client list, before any frame is drawn. The foreign
    // copy is left alone at this point and waits for Fix.
    ASSERT_EQ(app_->companion.manager.clients.size(), 1u);

    EXPECT_TRUE(shown().shows("SKV_Companion doesn't match SKV"));
    EXPECT_TRUE(prompts().shown().shows("Retail: Not SKV's copy"));
    press("Fix");

    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(dir_ / "data" / "companion_backups")) backups.push_back(entry.path());
    // Exactly one backup is expected, and the checks below index it.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups[0].filename().string().starts_with("retail-")) << backups[0];
    EXPECT_EQ(test::read_file(backups[0] / "SKV_Companion" / "SKV_Companion.toc"), "## Version: 0.1.0\n");
    // Reads the folder afresh instead of relying on the manager's stored state.
    EXPECT_EQ(companion_install_report(install() / "_retail_").status.kind, Kind::UpToDate);
    EXPECT_FALSE(shown().shows("doesn't match SKV"));
}

TEST_F(CompanionPrompts, TheCardWaitsForTheUpdateAndItsSettingsButtonOpensTheTab) {
    app_->prefs.companion_permission = Permission{true, 1, 1};
    // The state is put in directly. Unmanageable gives a card with nothing fixable, which is why
    // no Fix button is expected below.
    app_->companion.manager.clients = {client("retail", Kind::Unmanageable)};
    app_->update.available = UpdateManifest{};
    app_->update.available->version = "9.0.0";
    EXPECT_FALSE(shown().shows("doesn't match SKV"));

    // The card was only held back, not dismissed: once the update is gone it appears with the same
    // client state.
    app_->update.available.reset();
    EXPECT_TRUE(shown().shows("Settings > Companion addon says why."));
    EXPECT_EQ(prompts().shown().find_control("Fix"), nullptr);
    press("Settings");
    EXPECT_TRUE(app_->prefs.side_panel_open);
    EXPECT_EQ(app_->prefs.activity, SidePanelTab::Settings);
}

TEST_F(CompanionPrompts, ClosingKeepsTheCardAwayForTheRestOfTheRun) {
    app_->chosen_install_path = install().string();
    test::write_file(companion() / "SKV_Companion.toc", "## Version: 0.1.0\n");
    answer_companion_consent(*app_, false);
    EXPECT_TRUE(shown().shows("Retail: Not SKV's copy"));
    // After a refusal the card offers Allow, since replacing the copy needs permission first.
    EXPECT_NE(prompts().shown().find_control("Allow"), nullptr);

    press("Close");
    EXPECT_FALSE(shown().shows("doesn't match SKV"));
    // Withdrawing keeps it closed, and so does a later answer.
    CompanionManagerContext context = companion_manager_context(*app_);
    stop_managing_companion(app_->companion.manager, context);
    // Puts the foreign copy back whatever withdrawing did to the folder, so that there is
    // something to list and only the dismissal can keep the card away.
    test::write_file(companion() / "SKV_Companion.toc", "## Version: 0.1.0\n");
    manage_companion_installs(app_->companion.manager, context);
    EXPECT_FALSE(shown().shows("doesn't match SKV"));
    answer_companion_consent(*app_, false);
    EXPECT_FALSE(shown().shows("doesn't match SKV"));
    // The dismissal is kept in the manager's state, not in the preferences, and neither
    // withdrawing, managing again nor a new answer resets it.
    EXPECT_TRUE(app_->companion.manager.prompt_dismissed);
}

}  // namespace
}  // namespace skv
