#include "skv/app/loading/loading.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <thread>

#include "loading_fixture.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/blizzard_ui_set.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/standard_ui.h"
#include "skv/lua/frames/frame_bridge.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::evaluate;
using testing::kStandInBootstrap;
using testing::MemoryGameFiles;
using testing::TempFolder;

// The load state is built from the world, so world has to stay declared before app. Members are
// destroyed in reverse, which also lets app go first.
class LoadPipeline : public ::testing::Test {
protected:
    TempFolder temp;
    lua::World world{kStandInBootstrap};
    AppLoadState app{world};
    std::vector<std::string> notices;

    void SetUp() override {
        app.loadout_choice = LoadoutChoice::all();
        // Chat notices are collected here instead of shown, so a test can count them and check
        // their wording.
        app.hooks.chat_notice = [this](const std::string& text) { notices.push_back(text); };
        app.saved_variables_folder = temp.path() / "SavedVariables";
    }

    // Writes below Work, the folder scan() reads. A new addon needs a scan() afterwards, while a
    // changed Lua file of a known addon is picked up by the next load without one.
    void add(const std::string& path, std::string_view text) { temp.write("Work/" + path, text); }

    // A second load state over the same workspace and `storage`'s install,
    // for tests that compare reload roads on worlds of their own.
    void set_up_reload_over(AppLoadState& load, const std::shared_ptr<MemoryGameFiles>& storage, bool ahead) {
        load.loadout_choice = LoadoutChoice::all();
        load.saved_variables_folder = temp.path() / "SavedVariables";
        load.install = testing::mounted_install(storage);
        // Takes the registry of the fixture's own state, so scan() has to run before this.
        load.registry = app.registry;
        load.next_vm_ahead = ahead;
    }

    // Text SavedVariables are enough for those worlds.
    const std::string kTextSavedVariablesBootstrap =
        std::string(kStandInBootstrap) + "function __SKV_FormatValue(v) return string.format('%q', v) end";

    void scan() {
        // Looks at the workspace folder alone, with no installed addons folder given.
        auto registry = scan_installed_addons(std::nullopt, temp.path() / "Work", GameType::Mainline);
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on with the registry it had.
        ASSERT_TRUE(registry.has_value());
        app.registry = std::move(*registry);
    }

    void two_addon_workspace() {
        // Missing.lua is listed but never written, so a load has to get past a file it can't open
        // and still reach Frames.xml.
        add("A/A.toc", "## Title: Alpha\nA.lua\nMissing.lua\nFrames.xml\n");
        // The first value an addon file receives is its addon's name, so A_ARGS becomes "A".
        add("A/A.lua", "A_ARGS = select(1, ...)");
        add("A/Frames.xml", "<Ui><Frame name=\"One\"/><Frame name=\"Two\"/></Ui>");
        add("B/B.toc", "## Dependencies: A\nB.lua\n");
        // B copies the global that A sets, so B_SAW_A is "A" only if A ran first. In the wrong
        // order it would be nil.
        add("B/B.lua", "B_SAW_A = A_ARGS");
        scan();
    }

    std::vector<std::string> lines_of_kind(DevLogCategory::Kind kind) const {
        std::vector<std::string> texts;
        for (const auto& line : app.dev_log) {
            if (line.category.kind() == kind) texts.push_back(line.text);
        }
        return texts;
    }

    // Finds the first match, so tests that load twice clear the log in between. The pointer leads
    // into app.dev_log and is no longer valid once the log is cleared or grows.
    const LoadLogLine* line_starting(std::string_view prefix) const {
        for (const auto& line : app.dev_log) {
            if (line.text.starts_with(prefix)) return &line;
        }
        return nullptr;
    }
};

TEST_F(LoadPipeline, NoJobIsDoneWithoutEffect) {
    EXPECT_EQ(load_addons(app, true), LoadPoll::Done);
    EXPECT_TRUE(app.dev_log.empty());
    // A fresh world counts as generation 1, and a reload that builds a new Lua state raises it by
    // one.
    EXPECT_EQ(world.vm_generation(), 1u);
}

TEST_F(LoadPipeline, LoadsTheWorkspaceInDependencyOrderAndLogsTheSummary) {
    two_addon_workspace();
    app.job = make_hot_reload_job("Hotkey (Ctrl+R)");
    run_load_to_completion(app);
    EXPECT_FALSE(app.job);
    EXPECT_EQ(world.vm_generation(), 2u);
    EXPECT_EQ(evaluate(world, "B_SAW_A"), "A");
    // The bootstrap notes the file and its number of top-level elements, here the two frames. It
    // also shows that the missing file before it didn't stop the addon.
    EXPECT_EQ(evaluate(world, "table.concat(XML, ',')"), "A/Frames.xml:2");
    EXPECT_EQ(evaluate(world, "table.concat(EVENTS, ',')"),
              "ADDON_LOADED:A,ADDON_LOADED:B,VARIABLES_LOADED,PLAYER_LOGIN,EDIT_MODE_LAYOUTS_UPDATED,"
              "PLAYER_ENTERING_WORLD:true,SETTINGS_LOADED,DISPLAY_SIZE_CHANGED,UI_SCALE_CHANGED");
    // The plus means the addon was registered as loaded, and the empty rest that no reason was
    // given.
    EXPECT_EQ(evaluate(world, "table.concat(META, ',')"), "A+,B+");

    const LoadLogLine* missing = line_starting("A/A.toc: ");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->text, "A/A.toc: Couldn't open A/Missing.lua");
    // The warning is filed under the .toc that lists the file, not under the file that is missing.
    EXPECT_EQ(missing->category, DevLogCategory{DevLogCategory::UiDefinitionWarning{"A/A.toc"}});

    const LoadLogLine* summary = line_starting("Loaded ");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->category.kind(), DevLogCategory::Kind::Engine);
    EXPECT_TRUE(summary->text.starts_with("Loaded 2 addon(s) in ")) << summary->text;
    for (const char* part : {": new runtime ", ", load plans ", " (on a worker; waited ", "), addon files ",
                             ", login events ", ", frame sync ", "; slowest: "}) {
        EXPECT_NE(summary->text.find(part), std::string::npos) << part << " in " << summary->text;
    }
    // The summary is kept apart from the log as well, with the same text.
    EXPECT_EQ(app.last_summary, summary->text);
    ASSERT_TRUE(app.last_timings);
    EXPECT_EQ(app.last_timings->addons, 2u);
    ASSERT_TRUE(app.last_timings->slowest_addon);

    auto rebuilt = lines_of_kind(DevLogCategory::Kind::HotReload);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_TRUE(rebuilt[0].starts_with("Hotkey (Ctrl+R) -> Rebuilt Lua 5.1 VM & Frame DAG in ")) << rebuilt[0];
    ASSERT_EQ(notices.size(), 1u);
    // The notice names one addon, the workspace's first by name, although two were loaded.
    EXPECT_TRUE(notices[0].starts_with("[SKV]: Hot-reloaded A in ")) << notices[0];
    EXPECT_EQ(lines_of_kind(DevLogCategory::Kind::Workspace).front(), "Loadout 'All installed': 2 addon(s) load.");
    EXPECT_TRUE(lines_of_kind(DevLogCategory::Kind::LuaError).empty());
}

TEST_F(LoadPipeline, EachCallDoesOneUnitOfWork) {
    two_addon_workspace();
    app.job = make_hot_reload_job("Test");
    // (stage, next, step within the addon) after each call.
    std::vector<std::tuple<LoadStage, std::size_t, std::size_t>> seen;
    LoadPoll poll;
    // Wait answers are skipped and not recorded, since their number depends on how fast the worker
    // is.
    while ((poll = load_addons(app, false)) != LoadPoll::Done) {
        if (poll == LoadPoll::Wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The job still exists here because the answer wasn't Done.
        const LoadJob& job = *app.job;
        // One is added to the step so that 0 can mean that no addon is open. Opening A gives 1,
        // its two files give 2 and 3, and finishing it moves next to 1 and the step back to 0.
        // Missing.lua takes no step.
        seen.emplace_back(job.stage, job.next, job.cursor ? job.cursor->next_step + 1 : 0);
    }
    // A: open, A.lua, Frames.xml, finish; B: open, B.lua, finish.
    std::vector<std::tuple<LoadStage, std::size_t, std::size_t>> expected = {
        {LoadStage::Addons, 0, 0},      {LoadStage::Addons, 0, 1}, {LoadStage::Addons, 0, 2},
        {LoadStage::Addons, 0, 3},      {LoadStage::Addons, 1, 0}, {LoadStage::Addons, 1, 1},
        {LoadStage::Addons, 1, 2},      {LoadStage::Addons, 2, 0}, {LoadStage::LoginEvents, 2, 0},
        {LoadStage::FrameSync, 2, 0},
    };
    // Ten entries for eleven units: the call that answers Done ends the loop before it is
    // recorded.
    EXPECT_EQ(seen, expected);
}

TEST_F(LoadPipeline, PlanNotYetBuiltAnswersWaitAndTheLoadGoesOnLater) {
    // A large XML file keeps the worker busy long after the first call.
    std::string xml = "<Ui>";
    while (xml.size() < 4'000'000) xml += "<Frame name=\"F\"><Size x=\"1\" y=\"2\"/></Frame>";
    add("A/A.toc", "Big.xml\n");
    // The closing tag is added to a copy, so xml keeps only the opening tag and the frames, which
    // the count at the end relies on.
    add("A/Big.xml", xml + "</Ui>");
    scan();
    app.job = make_hot_reload_job("Test");
    // The first call gets the load going, and the second is the first to need A's plan.
    ASSERT_EQ(load_addons(app, false), LoadPoll::More);
    EXPECT_EQ(load_addons(app, false), LoadPoll::Wait);
    ASSERT_TRUE(app.job);
    // Waiting must not move the load on, or the addon would be skipped.
    EXPECT_EQ(app.job->next, 0u);
    run_load_to_completion(app);
    EXPECT_NE(line_starting("Loaded 1 addon(s)"), nullptr);
    // The opening tag is 4 characters and each frame 43. The loop stops at 4,000,036 characters,
    // so (4,000,036 - 4) / 43 gives 93,024 frames.
    EXPECT_EQ(evaluate(world, "XML[1]"), "A/Big.xml:" + std::to_string((xml.size() - 4) / 43));
}

TEST_F(LoadPipeline, WindowDriverStopsAtTheBudget) {
    two_addon_workspace();
    app.job = make_hot_reload_job("Test");
    // A zero budget lets exactly one unit run per frame.
    int frames = 0;
    while (app.job) {
        // A Wait did no unit, so it isn't counted as a frame.
        if (step_load_within(app, std::chrono::nanoseconds{0}) == LoadPoll::Wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++frames;
    }
    // The ten units that leave work to do, as listed in the test before, and the one that finishes
    // the load.
    EXPECT_EQ(frames, 11);
    EXPECT_NE(line_starting("Loaded 2 addon(s)"), nullptr);
}

TEST_F(LoadPipeline, EmptyInstallNamesTheMissingBlizzardAddonsAndTheWorkspaceStillLoads) {
    two_addon_workspace();
    // An install is mounted but holds no file, which is a different case from having no install at
    // all.
    app.install = testing::mounted_install(std::make_shared<MemoryGameFiles>());
    app.job = make_hot_reload_job("Install mounted");
    run_load_to_completion(app);
    const LoadLogLine* notice = line_starting("Blizzard UI: the install has no ");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text.ends_with(" addon(s); they aren't loaded.")) << notice->text;
    EXPECT_NE(notice->text.find("Blizzard_UIParent"), std::string::npos);
    // The world counts as having Blizzard's UI only when addons of it were there to load.
    EXPECT_FALSE(world.blizzard_ui());
    EXPECT_NE(line_starting("Loaded 2 addon(s)"), nullptr);
    EXPECT_EQ(evaluate(world, "B_SAW_A"), "A");
    // Without Blizzard's UI the stand-in environment asks the install for its pieces.
    EXPECT_NE(line_starting("The install has no Blizzard_ProjectConstants or "), nullptr);
}

TEST_F(LoadPipeline, BlizzardAddonsOfTheInstallLoadFirstAndReportTheirErrorsApart) {
    two_addon_workspace();
    // Names are taken from the pipeline's own lists, so the test keeps working when those lists
    // change.
    std::string core = blizzard_core_addons(GameType::Mainline).front();
    std::string on_demand = blizzard_on_demand_addons(GameType::Mainline).front();
    auto storage = std::make_shared<MemoryGameFiles>();
    storage->add("Interface/AddOns/" + core + "/" + core + ".toc", "Core.lua\n");
    // The global is set before the error is raised, so it survives and shows that this file ran
    // while A hadn't yet.
    storage->add("Interface/AddOns/" + core + "/Core.lua", "CORE_BEFORE_A = (A_ARGS == nil) error('core broke')");
    // The on-demand addon is present but must not load with the others, which the count of three
    // addons below confirms: the core one, A and B.
    storage->add("Interface/AddOns/" + on_demand + "/" + on_demand + ".toc", "## LoadOnDemand: 1\nPanel.lua\n");
    storage->add("Interface/AddOns/" + on_demand + "/Panel.lua", "PANEL = 1");
    app.install = testing::mounted_install(storage);
    app.job = make_hot_reload_job("Install mounted");
    run_load_to_completion(app);
    EXPECT_TRUE(world.blizzard_ui());
    EXPECT_EQ(evaluate(world, "__SKV_BLIZZARD_UI"), "true");
    EXPECT_EQ(evaluate(world, "CORE_BEFORE_A"), "true");
    ASSERT_EQ(app.blizzard_ui_errors.size(), 1u);
    EXPECT_TRUE(app.blizzard_ui_errors[0].starts_with("[Blizzard UI] ")) << app.blizzard_ui_errors[0];
    // An error in Blizzard's code stays out of the list that holds the workspace's errors.
    EXPECT_TRUE(app.load_errors.empty());
    // An addon without dependencies is its own whole load order.
    EXPECT_EQ(evaluate(world, "table.concat(__host_on_demand_order('" + core + "'), ',')"), core);
    EXPECT_NE(line_starting("Loaded 3 addon(s)"), nullptr);

    // The next load takes the Blizzard plan from the cache and plans the workspace afresh.
    auto cached = app.plan_cache->plans.at(core);
    // Changes the file without a new scan, so the new value can only come from planning the
    // workspace again.
    add("B/B.lua", "B_SAW_A = 'changed'");
    app.job = make_hot_reload_job("Again");
    run_load_to_completion(app);
    EXPECT_EQ(app.plan_cache->plans.at(core), cached);
    EXPECT_EQ(evaluate(world, "B_SAW_A"), "changed");
}

TEST_F(LoadPipeline, ReloadsTakingBlizzardsUiSetUpAheadLeaveWhatReloadsSettingItUpLeave) {
    const std::vector<std::string> cores = blizzard_core_addons(GameType::Mainline);
    // The test reads the first two names of the list, so it stops here if there are fewer.
    ASSERT_GE(cores.size(), 2u);
    const std::string& core = cores[0];
    const std::string& next = cores[1];
    auto storage = std::make_shared<MemoryGameFiles>();
    // Blizzard's frames, as plain tables in the frame list: one the next
    // Blizzard addon changes after the first one's frames were read, one
    // the workspace addon changes and one its login handler hides. Their
    // writes mark the tables as the bootstrap's methods do.
    storage->add("Interface/AddOns/" + core + "/" + core + ".toc", "## SavedVariables: CORE_SV\nCore.lua\n");
    // CORE_SV grows by one x per run, which shows how many runs its saved value has been through.
    // CORE_SAW_A records whether a value of the workspace addon was already there when Blizzard's
    // code ran.
    storage->add("Interface/AddOns/" + core + "/Core.lua",
                 "CORE_SV = (CORE_SV or '') .. 'x' CORE_SAW_A = tostring(A_ARGS) "
                 "__SKV_FRAMES = __SKV_FRAMES or {} __SKV_CHANGED_FRAMES = __SKV_CHANGED_FRAMES or {} "
                 "function SET(f, k, v) f[k] = v __SKV_CHANGED_FRAMES[f] = true end "
                 "local function frame(id) local f = { _dagId = id, _text = 'core', _width = 10 } "
                 "__SKV_FRAMES[#__SKV_FRAMES + 1] = f return f end "
                 "CORE_FRAMES = { frame('CoreByNext'), frame('CoreByAddon'), frame('CoreAtLogin'), frame('Core') } "
                 "error('core broke')");
    storage->add("Interface/AddOns/" + next + "/" + next + ".toc", "## Dependencies: " + core + "\nNext.lua\n");
    // Changes the first frame from another Blizzard addon, so this change belongs to the part that
    // can be set up ahead.
    storage->add("Interface/AddOns/" + next + "/Next.lua", "SET(CORE_FRAMES[1], '_text', 'next') SET(CORE_FRAMES[1], '_width', 20)");
    // The workspace addon's part in the frames, whatever its edit.
    const std::string frames_of_a =
        " SET(CORE_FRAMES[2], '_text', A_EDIT) "
        "__SKV_FRAMES[#__SKV_FRAMES + 1] = { _dagId = 'AFrame', _text = A_EDIT, _width = #A_SV } "
        "local fire = __SKV_FireEvent "
        "function __SKV_FireEvent(event, ...) fire(event, ...) "
        "if event == 'PLAYER_LOGIN' then SET(CORE_FRAMES[3], '_shown', false) SET(CORE_FRAMES[3], '_width', #A_SV) "
        "__SKV_FRAMES[#__SKV_FRAMES + 1] = { _dagId = 'AtLogin', _text = A_EDIT } end end";
    add("A/A.toc", "## SavedVariables: A_SV\nA.lua\n");
    add("A/A.lua", "A_ARGS = select(1, ...) A_SV = (A_SV or '') .. 'y' A_EDIT = 'one'" + frames_of_a);
    scan();

    struct Session {
        std::vector<std::string> seen;
        int adopted = 0;
        // Reloads that read only the frames changed since the state set up ahead read them all.
        int read_changes = 0;
    };
    // Three reloads after the first load: one after an edit of the addon,
    // one after a session CVar changed (which the state set up ahead read
    // before it changed), one after the edit is undone.
    auto session = [&](bool ahead) {
        // Runs the same four loads with or without a state set up ahead and returns everything
        // that can be observed, as lines of text. World, frame store and load state are new for
        // each run and hide the fixture's own.
        Session result;
        lua::World world{kTextSavedVariablesBootstrap};
        FrameLayoutDag store;
        AppLoadState load{world};
        set_up_reload_over(load, storage, ahead);
        load.hooks.replace_frame_store = [&](bool) { store = reset_standard_ui_frames(); };
        // The frames read ahead are swapped into the store, so no copy is made and the old ones
        // end up in the argument. The count tells how many reloads took the state that was set up
        // ahead.
        load.hooks.adopt_frame_store = [&](FrameLayoutDag& frames) {
            std::swap(store, frames);
            ++result.adopted;
        };
        // The reader asks for the store through a function, so it gets the session's current one
        // each time.
        load.hooks.read_frames = lua::frame_list_reader([&]() -> FrameLayoutDag& { return store; });
        load.hooks.sync_frames = [&](lua::World& w) { lua::sync_frames_from_lua(w, store); };
        load.hooks.sync_changed_frames = [&](lua::World& w, const lua::FrameReadPoint& since) {
            const bool read = lua::sync_frames_changed_since(w, store, since);
            // The answer tells whether reading just the changes was possible, and only those reads
            // are counted.
            result.read_changes += read ? 1 : 0;
            return read;
        };
        // Times differ from run to run (a slow machine writes a second as
        // "1.2 s" where a quick one writes "950 ms"), and so does which addon
        // was slowest.
        const std::regex duration("[0-9]+(\\.[0-9]+)? m?s\\b");
        const std::regex digits("[0-9]+");
        const std::regex slowest("slowest: [^ ]+");
        // The files a state set up ahead ran are told apart, before the load.
        const std::regex run_ahead(" \\(and <time> run ahead, before the load\\)");
        // The order matters. Durations go first, so "950 ms" and "1.2 s" both become <time>; with
        // digits first they would end as "# ms" and "#.# s" and differ. The remark about files run
        // ahead is matched with <time> already in it. Then "Loaded 3 addon(s) in 950 ms" ends as
        // "Loaded # addon(s) in <time>".
        auto note = [&](const std::string& text) {
            const std::string timeless =
                std::regex_replace(std::regex_replace(text, duration, "<time>"), run_ahead, "");
            result.seen.push_back(std::regex_replace(std::regex_replace(timeless, digits, "#"), slowest, "slowest: #"));
        };
        // Must return nothing, because a failed ASSERT in it leaves by a plain return.
        auto reload = [&](const std::string& reason) {
            load.job = make_hot_reload_job(reason);
            run_load_to_completion(load);
            // The last reload is the whole load, whose own parts fit in it
            // (each rounded to hundredths of a millisecond).
            ASSERT_TRUE(load.last_timings);
            const LoadTimings& t = *load.last_timings;
            EXPECT_NEAR(world.vm_reload_ms(), t.total_ms, 0.01) << reason;
            // The time for the load plans isn't in the sum, because the worker builds them
            // alongside the load and only the waiting costs the load time. The 0.05 leaves 0.01
            // for the rounding of each of the five parts.
            EXPECT_LE(t.new_runtime_ms + t.plan_wait_ms + t.addon_files_ms + t.login_events_ms + t.frame_sync_ms,
                      t.total_ms + 0.05)
                << reason;
            for (const std::string& line : world.take_printed_lines()) note("print: " + line);
            for (const lua::VmLogRecord& record : world.take_pending_log_records()) note("record: " + record.message);
            for (const char* expression : {"table.concat(EVENTS, ',')", "table.concat(META, ',')", "CORE_SV",
                                           "A_SV", "CORE_SAW_A", "A_EDIT"}) {
                note(std::string(expression) + " = " + evaluate(world, expression));
            }
            // The number of calls is noted and the time is not, because times differ between runs.
            for (const auto& [name, sample] : world.cpu_samples().samples()) {
                note(fmt::format("sample {} x{}", name, sample.calls));
            }
            for (const auto& [name, record] : store.frames()) {
                note(fmt::format("frame {} shown {} text {} width {}", name, record.shown, record.text.value_or("-"),
                                 record.width));
            }
        };
        reload("First");
        add("A/A.lua", "A_ARGS = select(1, ...) A_SV = (A_SV or '') .. 'y' A_EDIT = 'two'" + frames_of_a);
        reload("Saved");
        // By now the state for the next reload has been set up with the old value, so that reload
        // can't use it.
        world.set_session_cvar_value("someSetting", "1");
        reload("Setting changed");
        add("A/A.lua", "A_ARGS = select(1, ...) A_SV = (A_SV or '') .. 'y' A_EDIT = 'one'" + frames_of_a);
        reload("Saved again");
        // The log and the error lists are noted once, at the end, and cover all four loads.
        for (const LoadLogLine& line : load.dev_log) note(line.text);
        for (const std::string& error : load.blizzard_ui_errors) note("blizzard error: " + error);
        for (const std::string& error : load.load_errors) note("error: " + error);
        note("generation " + std::to_string(world.vm_generation()));
        return result;
    };
    const Session set_up_at_once = session(false);
    const Session set_up_ahead = session(true);
    // Lines are compared in order, so an event, a log line or a frame at another place counts as a
    // difference too.
    EXPECT_EQ(set_up_ahead.seen, set_up_at_once.seen);
    EXPECT_EQ(set_up_at_once.adopted, 0);
    // The reload after the CVar changed sets its state up itself.
    EXPECT_EQ(set_up_ahead.adopted, 2);
    // Both reloads that took over the prepared frames had to read just the changes made since.
    EXPECT_EQ(set_up_ahead.read_changes, 2);
    EXPECT_EQ(set_up_at_once.read_changes, 0);
    const auto& seen = set_up_at_once.seen;
    // Each reload starts from the SavedVariables the last state held.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "CORE_SV = xxxx"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "A_SV = yyyy"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "A_EDIT = two"), seen.end());
    // The frames show every change after Blizzard's addons' own reads.
    for (const char* frame :
         {"frame CoreByNext shown true text next width #", "frame CoreByAddon shown true text two width #",
          "frame CoreAtLogin shown false text core width #", "frame AFrame shown true text two width #",
          "frame AtLogin shown true text two width #"}) {
        // Searched in the run without a state set up ahead. As both runs are equal, this covers
        // the other one too.
        EXPECT_NE(std::find(seen.begin(), seen.end(), frame), seen.end()) << frame;
    }
}

TEST_F(LoadPipeline, AReloadSetsBlizzardsUiUpItselfWhenAnInputOfTheStateSetUpAheadChanged) {
    std::string core = blizzard_core_addons(GameType::Mainline).front();
    // Builds a new storage with the same contents at each call, which the case of the changed
    // install needs.
    auto files = [&] {
        auto storage = std::make_shared<MemoryGameFiles>();
        storage->add("Interface/AddOns/" + core + "/" + core + ".toc", "## SavedVariables: CORE_SV\nCore.lua\n");
        storage->add("Interface/AddOns/" + core + "/Core.lua",
                     "CORE_SV = (CORE_SV or '') .. 'x' CORE_SAW = tostring(GetCVar and GetCVar('someSetting'))");
        return storage;
    };
    const auto storage = files();
    add("A/A.toc", "A.lua\n");
    add("A/A.lua", "A_EDIT = 'one'");
    scan();

    // One input to change, how often the prepared state should be taken over after that, and
    // CORE_SV after both loads. "xx" means that the second load went on from the first one's saved
    // "x".
    struct Case {
        const char* input;
        // Changes one input after the state for the next reload was set up.
        std::function<void(AppLoadState&, lua::World&)> change;
        int adopted;
        const char* core_sv;
    };
    const std::vector<Case> cases = {
        {"nothing", [](AppLoadState&, lua::World&) {}, 1, "xx"},
        {"Blizzard's SavedVariables",
         [](AppLoadState&, lua::World& world) { ASSERT_TRUE(lua::run_lua_text(world.vm(), "CORE_SV = 'v'", "=t", 0)); },
         0, "vx"},
        {"a CVar", [](AppLoadState&, lua::World& world) { world.set_session_cvar_value("someSetting", "1"); }, 0,
         "xx"},
        {"the install", [&](AppLoadState& load, lua::World&) { load.install = testing::mounted_install(files()); }, 0,
         "xx"},
        {"the game",
         [](AppLoadState& load, lua::World&) { load.client_target = client_target_key(ClientTarget::Forever); }, 0,
         "xx"},
        // Blizzard's addons don't run, nor do the SavedVariables only they
        // declare: the store keeps those as they were.
        {"Blizzard's UI switch", [](AppLoadState& load, lua::World&) { load.load_blizzard_ui = false; }, 0, "nil"},
        {"the error frame switch", [](AppLoadState&, lua::World& world) {
             // Flips the current value instead of setting a fixed one, so it is a change whatever
             // the default is.
             world.set_script_errors_frame_shown(!world.stores().show_blizzard_error_frame.get());
         },
         0, "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The case before left the edited text in the shared workspace, so the first text is put
        // back.
        add("A/A.lua", "A_EDIT = 'one'");
        lua::World world{kTextSavedVariablesBootstrap};
        AppLoadState load{world};
        set_up_reload_over(load, storage, true);
        int adopted = 0;
        // Only counts. The frames themselves are not looked at in this test.
        load.hooks.adopt_frame_store = [&](FrameLayoutDag&) { ++adopted; };
        load.job = make_hot_reload_job("First");
        run_load_to_completion(load);
        add("A/A.lua", "A_EDIT = 'two'");
        // Runs between the two loads, when the state for the second has been prepared already.
        c.change(load, world);
        load.job = make_hot_reload_job("Saved");
        run_load_to_completion(load);
        EXPECT_EQ(adopted, c.adopted);
        // The edit has to arrive in every case, whether or not the prepared state was used.
        EXPECT_EQ(evaluate(world, "A_EDIT"), "two");
        EXPECT_EQ(evaluate(world, "CORE_SV"), c.core_sv);
        if (!load.load_blizzard_ui) {
            ASSERT_TRUE(load.saved_variables.contains("CORE_SV"));
            // The stored text is Lua's quoted form, so the x is looked for with its quotes.
            EXPECT_NE(load.saved_variables.at("CORE_SV").find("\"x\""), std::string::npos)
                << load.saved_variables.at("CORE_SV");
        }
    }
}

TEST_F(LoadPipeline, AnOlderInstallLayoutGivesTheProjectConstantsAndTheRestrictedEnvironment) {
    add("A/A.toc", "A.lua\n");
    // Reads both globals while A's file runs, so they have to be in place before the workspace
    // loads.
    add("A/A.lua", "A_SAW = tostring(WOW_PROJECT_MAINLINE) .. ',' .. tostring(RESTRICTED)");
    scan();
    auto storage = std::make_shared<MemoryGameFiles>();
    storage->add("Interface/AddOns/Blizzard_SharedXML/ProjectConstants.lua", "WOW_PROJECT_MAINLINE = 1");
    storage->add("Interface/AddOns/Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml", "<Ui><Frame/></Ui>");
    // The scripts are named without a folder and are found beside the XML file that lists them.
    storage->add("Interface/AddOns/Blizzard_FrameXML/SecureHandlerTemplates.xml",
                 "<Ui><Script file=\"RestrictedA.lua\"/><Script file=\"RestrictedB.lua\"/></Ui>");
    storage->add("Interface/AddOns/Blizzard_FrameXML/RestrictedA.lua", "RESTRICTED = 'A'");
    // Joins onto what the first script left, so "AB" proves the order. Run first, this line would
    // raise an error on a nil value.
    storage->add("Interface/AddOns/Blizzard_FrameXML/RestrictedB.lua", "RESTRICTED = RESTRICTED .. 'B'");
    app.install = testing::mounted_install(storage);
    app.job = make_hot_reload_job("Install mounted");
    run_load_to_completion(app);
    EXPECT_EQ(evaluate(world, "A_SAW"), "1,AB");
    EXPECT_EQ(line_starting("The install has no Blizzard_ProjectConstants"), nullptr);
    for (const auto& line : app.dev_log) EXPECT_EQ(line.text.find("noisy stand-ins"), std::string::npos) << line.text;
    // The base templates come first among the XML files, with their single frame as the one
    // element.
    EXPECT_EQ(evaluate(world, "XML[1]"), "Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml:1");
}

TEST_F(LoadPipeline, WithoutAnInstallNothingOfBlizzardsIsAskedFor) {
    two_addon_workspace();
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    EXPECT_EQ(line_starting("Blizzard UI:"), nullptr);
    EXPECT_EQ(line_starting("The install has no"), nullptr);
    // The host function exists without an install as well and answers nil.
    EXPECT_EQ(evaluate(world, "tostring(__host_on_demand_order('Blizzard_X'))"), "nil");
}

TEST_F(LoadPipeline, CancelFinishesTheCurrentAddonAndLogsInWithTheRest) {
    // Eight addons with no dependencies, each overwriting LAST, so its final value names the last
    // addon that ran.
    for (char c = 'A'; c <= 'H'; ++c) {
        std::string name(1, c);
        add(name + "/" + name + ".toc", name + ".lua\n");
        add(name + "/" + name + ".lua", "LAST = '" + name + "'");
    }
    scan();
    app.job = make_hot_reload_job("Test");
    while (app.job && app.job->next == 0) load_addons(app, true);
    // Set as soon as next has left 0, which means A is finished and B hasn't been opened.
    app.job->cancel = true;
    run_load_to_completion(app);
    EXPECT_EQ(evaluate(world, "LAST"), "A");
    // A cancelled load still goes through the login events, so the addons that did load get a
    // complete start.
    EXPECT_NE(evaluate(world, "table.concat(EVENTS, ',')").find("PLAYER_LOGIN"), std::string::npos);
    EXPECT_NE(line_starting("Loaded 1 addon(s)"), nullptr);
    // Seven of the eight are left. The message names five of them and counts the other two.
    EXPECT_NE(line_starting("The load was cancelled: 7 addon(s) didn't load (B, C, D, E, F, and 2 more)."), nullptr);
    EXPECT_EQ(app.last_timings->addons, 1u);
}

TEST_F(LoadPipeline, FirstLoadKeepsTheStateAndTellsNothingOfAReload) {
    two_addon_workspace();
    app.job = make_first_load_job();
    run_load_to_completion(app);
    // The first load uses the Lua state the world was created with, so the generation stays at 1.
    EXPECT_EQ(world.vm_generation(), 1u);
    EXPECT_TRUE(lines_of_kind(DevLogCategory::Kind::HotReload).empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_NE(line_starting("Loaded 2 addon(s)"), nullptr);
}

TEST_F(LoadPipeline, FullReloadReportsTheSavedVariablesFlushOnlyWhenItWasWritten) {
    two_addon_workspace();
    // The hook answers with the number of files written, or with nothing when writing failed. It
    // reads this variable by reference, so the reset below changes its next answer.
    std::optional<std::uint64_t> written = 3;
    int writes = 0;
    app.hooks.write_saved_variables = [&] {
        ++writes;
        return written;
    };
    app.job = make_full_reload_job();
    run_load_to_completion(app);
    EXPECT_EQ(writes, 1);
    std::string folder = (temp.path() / "SavedVariables").string();
    EXPECT_NE(line_starting("Flushed 3 SavedVariables file(s) to " + folder + " and executed full WoW /reload ("),
              nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "[System]: UI Reloaded (/reload). SavedVariables written to disk.");

    notices.clear();
    // Without this, the search below would find the line of the first reload.
    app.dev_log.clear();
    written.reset();
    app.job = make_full_reload_job();
    run_load_to_completion(app);
    // A failed write doesn't stop the reload: it ends as usual, and its notice leaves out that the
    // files were written.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(line_starting("Flushed"), nullptr);
    const LoadLogLine* failed = line_starting("Could not write the SavedVariables files to " + folder);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->category.kind(), DevLogCategory::Kind::LuaError);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].find("written to disk."), std::string::npos) << notices[0];
}

TEST_F(LoadPipeline, FailedFilesCacheWriteIsRetriedAtTheNextLoad) {
    two_addon_workspace();
    auto storage = std::make_shared<MemoryGameFiles>();
    storage->add("Interface/AddOns/Blizzard_ProjectConstants/Blizzard_ProjectConstants.toc", "Constants.lua\n");
    storage->add("Interface/AddOns/Blizzard_ProjectConstants/Constants.lua", "WOW_PROJECT_MAINLINE = 1");
    app.install = testing::mounted_install(storage);
    // With Blizzard's UI switched off, the load still asks the install for the project constants,
    // which gives the cache something to save.
    app.load_blizzard_ui = false;
    std::vector<std::size_t> writes;
    bool fail = true;
    // Stands in for the write to disk and notes how many entries it was given. It fails until the
    // flag is turned over.
    app.install->write_files_cache = [&](const GameFileMap& entries) -> Result<std::uint64_t, std::string> {
        writes.push_back(entries.size());
        if (fail) return unexpected(std::string("Couldn't write 'files.bin': disk full."));
        // Two times 1,048,576 bytes, which the log shows as 2.0 MB.
        return 2 * 1048576;
    };
    app.job = make_hot_reload_job("Install mounted");
    run_load_to_completion(app);
    EXPECT_EQ(evaluate(world, "WOW_PROJECT_MAINLINE"), "1");
    ASSERT_EQ(writes.size(), 1u);
    const LoadLogLine* failed = line_starting("Could not save the install files to the game data cache: ");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->category.kind(), DevLogCategory::Kind::LuaError);

    fail = false;
    app.dev_log.clear();
    app.job = make_hot_reload_job("Again");
    run_load_to_completion(app);
    ASSERT_EQ(writes.size(), 2u);
    // The second load offers as many entries as the first, so the failed ones weren't marked as
    // saved.
    EXPECT_EQ(writes[1], writes[0]);
    const LoadLogLine* saved = line_starting("Saved ");
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->text.find(" install files to the game data cache (2.0 MB) in ") != std::string::npos)
        << saved->text;

    app.job = make_hot_reload_job("Unchanged");
    run_load_to_completion(app);
    // After a write that succeeded, a load that read nothing new has nothing to write.
    EXPECT_EQ(writes.size(), 2u);
}

TEST_F(LoadPipeline, EnableChangesOfAddonCodeAreKeptForTheRun) {
    two_addon_workspace();
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    // Wrapped in a function that is called on the spot, because evaluate() takes an expression and
    // this is an assignment. The change is made in a Lua state the next load replaces, so the load
    // has to take it over before that.
    evaluate(world, "(function() __SKV_ADDON_ENABLE_CHANGES.Other = false return 1 end)()");
    app.dev_log.clear();
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    // Other isn't part of the workspace, and the change is kept all the same.
    EXPECT_EQ(app.run_enable_changes, (std::map<std::string, bool>{{"Other", false}}));
    const LoadLogLine* line = line_starting("An addon disabled Other this session: ");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->category.kind(), DevLogCategory::Kind::Workspace);
}

TEST_F(LoadPipeline, CheckAddonVersionDecidesWhetherOutOfDateAddonsLoad) {
    add("Old/Old.toc", "## Interface: 10000\nOld.lua\n");
    add("Old/Old.lua", "OLD = true");
    // Version 11.0.2 stands for interface 110002, so the addon's 10000 is out of date.
    world.stores().client_version.replace(std::string("11.0.2.56421"));
    struct Case {
        std::optional<std::string> cvar;
        bool loads;
        const char* tail;
    };
    // Only the value 1 keeps old addons out, and spaces around it don't matter. Other text counts
    // as off, and so does a missing value, which gets a longer note.
    const Case cases[] = {
        {" 1 ", false, "; out of date addons don't load."},
        {"0", true, "; out of date addons load."},
        {"yes", true, "; out of date addons load."},
        {std::nullopt, true,
         "; out of date addons load (the checkAddonVersion CVar has no value: record the CVar defaults with the "
         "companion addon)."},
    };
    for (const Case& c : cases) {
        scan();
        // The world is shared by all cases, so the one without a value has to empty the session
        // CVars to get rid of the "yes" before it.
        if (c.cvar) world.set_session_cvar_value("checkAddonVersion", *c.cvar);
        else world.stores().session_cvars.replace({});
        app.dev_log.clear();
        app.job = make_hot_reload_job("Test");
        run_load_to_completion(app);
        // Each load builds a new Lua state, so OLD can't be left over from the case before.
        EXPECT_EQ(evaluate(world, "OLD"), c.loads ? "true" : "nil") << c.tail;
        const LoadLogLine* loadout = line_starting("Loadout ");
        ASSERT_NE(loadout, nullptr);
        EXPECT_TRUE(loadout->text.ends_with(c.tail)) << loadout->text;
    }
}

TEST_F(LoadPipeline, CharacterLoadoutWithoutACharacterLoadsTheWorkspaceAndSaysWhy) {
    two_addon_workspace();
    app.loadout_choice = LoadoutChoice::character();
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    auto loadout_lines = lines_of_kind(DevLogCategory::Kind::Workspace);
    ASSERT_GE(loadout_lines.size(), 2u);
    EXPECT_EQ(loadout_lines[0], "Loadout 'Character': 2 addon(s) load.");
    // The reason comes after the line with the count, and the test relies on that order.
    EXPECT_EQ(loadout_lines[1],
              "No character is picked (Scenarios \u2192 Units & Group), so only the workspace addon loads.");
    EXPECT_EQ(app.loadout_outcome.label, "Character");
}

TEST_F(LoadPipeline, UnknownSavedLoadoutIsNoted) {
    two_addon_workspace();
    app.loadouts_folder = temp.path() / "loadouts";
    // The capital letters in the extension are on purpose: the file has to be found all the same.
    temp.write("loadouts/raid.JSON", R"({"name": "Raid", "addons": ["A"]})");
    app.loadout_choice = LoadoutChoice::saved("Dungeon");
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    // The list is filled by the load itself, which reads the folder even though the chosen name
    // isn't in it.
    ASSERT_EQ(app.saved_loadouts.size(), 1u);
    EXPECT_EQ(app.saved_loadouts[0].name, "Raid");
    EXPECT_NE(line_starting("The saved loadout 'Dungeon' doesn't exist for this client: only the workspace addon "
                            "loads."),
              nullptr);
}

TEST_F(LoadPipeline, InterfaceWithPartsThatArentNumbersIsNamed) {
    // A space doesn't separate interface numbers, so the two are taken as one part that isn't a
    // number. That is why the message shows the whole value twice.
    add("A/A.toc", "## Interface: 110200 110205\nA.lua\n");
    add("A/A.lua", "");
    scan();
    app.job = make_hot_reload_job("Test");
    run_load_to_completion(app);
    EXPECT_NE(line_starting("A's ## Interface (110200 110205) has a part that isn't a number: '110200 110205'."),
              nullptr);
}

// The number is major * 10000 + minor * 100 + patch, so 12.0.5 gives 120005. Parts aren't held
// below 100: 1.2.345 gives 10000 + 200 + 345 = 10545. Whatever follows the third part is ignored,
// even an x. A plus sign is accepted, but a minus sign, a space or an empty part gives none.
// 429496.72.95 gives 4294967295, the largest 32-bit value, and one more patch is too much.
TEST(ParseDottedVersion, ReadsTheInterfaceNumber) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"12.0.5.64814", "120005"}, {"11.2.7", "110207"}, {"+1.+2.+3", "10203"},
        {"11.2", std::nullopt},     {"a.b.c", std::nullopt}, {"1..2", std::nullopt},
        {"", std::nullopt},
        {"12.1.5.61188", "120105"}, {"12.1.5.x", "120105"}, {"007.001.002", "70102"}, {"1.2.345", "10545"},
        {"0.0.0", "0"},             {"12.1.", std::nullopt}, {"12.-1.5", std::nullopt}, {"12. 1.5", std::nullopt},
        {"12.1.5a", std::nullopt},  {"12.1.4294967296", std::nullopt},
        // Combined in 64 bits: past the 32-bit range is none, never a
        // wrapped small number.
        {"4294967295.0.0", std::nullopt}, {"429496.72.95", "4294967295"}, {"429496.72.96", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_dotted_version(text), expected) << text;
}

TEST(WorkspaceAddonName, FirstWorkspaceAddonElseWorkspace) {
    AddonRegistry registry;
    // An empty registry still gives a name that can be used in a message.
    EXPECT_EQ(workspace_addon_name(registry), "workspace");
    // Zed is added first, but the order by name decides, so Mid wins over it. Alpha comes before
    // both and is passed over because it is only installed, while an override counts as part of
    // the workspace.
    registry.addons["Zed"].origin = AddonOrigin::Workspace;
    registry.addons["Alpha"].origin = AddonOrigin::Installed;
    registry.addons["Mid"].origin = AddonOrigin::WorkspaceOverride;
    EXPECT_EQ(workspace_addon_name(registry), "Mid");
}

}  // namespace
}  // namespace skv
