// The replay of a recorded encounter on a headless App: the import from
// the client's SavedVariables, the steps it fires, and the Combat sub-tab's
// section that drives both.

#include "skv/app/model/recorded_timeline.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "event_recorder_fixture.h"
#include "headless_gui.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "skv/app/model/app.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// One recording in the companion's saved form.
std::string recording(int id, const std::string& client, const std::string& events) {
    return "{ encounterID = " + std::to_string(id) + ", encounterName = 'Boss " + std::to_string(id) + "'" +
           (client.empty() ? "" : ", clientVersion = '" + client + "'") + ", events = {" + events + "} },";
}

// A SavedVariables file holding the timelines envelope.
std::string companion_file(const std::string& recordings, const std::string& addon_version = "0.15.0") {
    return "SKV_CompanionDB = { data = { t = { type = 'encounterTimelines', schema = 1" +
           (addon_version.empty() ? std::string() : ", addonVersion = '" + addon_version + "'") +
           ", payload = { recordings = {" + recordings + "} } } } }\n";
}

constexpr const char* kThreeEvents =
    "{ offset_ms = 0, event = 'ENCOUNTER_START', payload = '3, Boss 3' },"
    "{ offset_ms = 1250, event = 'UNIT_HEALTH', payload = 'boss1' },"
    "{ offset_ms = 90000, event = 'ENCOUNTER_END', payload = '3, Boss 3, 1' },";

class RecordedTimeline : public test::EventRecorderTest {
protected:
    void SetUp() override {
        test::EventRecorderTest::SetUp();
        app_->install_path = (dir_ / "install").string();
    }

    fs::path client() const { return dir_ / "install" / "_retail_"; }
    fs::path saved_variables(const std::string& account, const std::string& addon) const {
        return client() / "WTF" / "Account" / account / "SavedVariables" / (addon + ".lua");
    }

    const std::string& last_line() const { return app_->dev_log.entries.back().text; }
};

TEST_F(RecordedTimeline, ImportsTheNewestOfThreeRecordingsAndCountsThem) {
    const fs::path file = saved_variables("ACCOUNT", "SKV_Companion");
    test::write_file(file, companion_file(recording(1, "12.0.1.1", "{ event = 'A' },") +
                                          recording(2, "12.0.1.1", "{ event = 'B' },") +
                                          recording(3, "12.0.5.7", kThreeEvents)));
    app_->companion.import_status.mounted_version = "12.0.1.1";
    app_->replay_cursor = 2;
    import_recorded_timeline(*app_);
    EXPECT_EQ(app_->recorded_timeline.encounter_id, 3u);
    ASSERT_EQ(app_->recorded_timeline.events.size(), 3u);
    EXPECT_EQ(app_->recorded_timeline.events[1], (RecordedEvent{1250, "UNIT_HEALTH", "boss1"}));
    EXPECT_EQ(app_->replay_cursor, 0u);
    EXPECT_EQ(last_line(), "Imported the newest of 3 recorded encounter(s), 3 events, recorded on 12.0.5.7, not the "
                           "install's 12.0.1.1, from " + file.string() + ".");
}

TEST_F(RecordedTimeline, NotesTheRecordingsClientAndCompanionVersion) {
    struct Case {
        std::string client;
        std::string mounted;
        std::string addon_version;
        std::string ending;
    };
    const Case cases[] = {
        {"", "12.0.1.1", "0.15.0", ", recorded on an unknown client, from "},
        {"12.0.1.1", "12.0.1.1", "0.15.0", " events, from "},
        {"12.0.5.7", "", "0.15.0", " events, from "},
        {"12.0.1.1", "12.0.1.1", "",
         " (out of date: no companion version on it; log in with SKV_Companion 0.15.0 to record it again)."},
    };
    const fs::path file = saved_variables("ACCOUNT", "SKV_Companion");
    for (const Case& c : cases) {
        test::write_file(file, companion_file(recording(7, c.client, kThreeEvents), c.addon_version));
        app_->companion.import_status.mounted_version = c.mounted;
        import_recorded_timeline(*app_);
        EXPECT_NE(last_line().find(c.ending), std::string::npos) << last_line();
        EXPECT_EQ(last_line().find("recorded on") != std::string::npos, c.ending.find("recorded on") != std::string::npos)
            << last_line();
    }
}

TEST_F(RecordedTimeline, FallsBackToTheOlderRecorderAndKeepsTheTimelineWhenNothingIsFound) {
    app_->recorded_timeline = RecordingStatus{"Earlier", {{5, "X", "y"}}, 9};
    app_->replay_cursor = 1;
    import_recorded_timeline(*app_);
    EXPECT_EQ(last_line(), "No recorded encounters found in " + client().string() +
                               "/WTF/Account/*/SavedVariables/SKV_Companion.lua. Record one in-game with /skvrec first.");
    EXPECT_EQ(app_->recorded_timeline.label, "Earlier");
    EXPECT_EQ(app_->replay_cursor, 1u);

    // An empty companion file and a broken one fall through to the older
    // recorder's file.
    test::write_file(saved_variables("A", "SKV_Companion"), companion_file(""));
    test::write_file(saved_variables("A", "SKV_TelemetryRecorder"), companion_file(recording(4, "", kThreeEvents)));
    import_recorded_timeline(*app_);
    EXPECT_EQ(app_->recorded_timeline.encounter_id, 4u);
    EXPECT_NE(last_line().find("SKV_TelemetryRecorder.lua"), std::string::npos) << last_line();
    test::write_file(saved_variables("A", "SKV_Companion"), "SKV_CompanionDB = {");
    app_->recorded_timeline = empty_recording_status();
    import_recorded_timeline(*app_);
    EXPECT_EQ(app_->recorded_timeline.encounter_id, 4u);
}

TEST_F(RecordedTimeline, StepsFireTheRecordedEventsWithoutArgumentsOnePerCall) {
    test::write_file(saved_variables("ACCOUNT", "SKV_Companion"), companion_file(recording(3, "", kThreeEvents)));
    import_recorded_timeline(*app_);
    seen();
    step_recorded_event(*app_);
    EXPECT_EQ(seen(), "ENCOUNTER_START:;");
    EXPECT_EQ(last_line(), "[Telemetry Replay +0ms] Fired ENCOUNTER_START -> 3, Boss 3");
    step_recorded_event(*app_);
    step_recorded_event(*app_);
    EXPECT_EQ(seen(), "UNIT_HEALTH:;ENCOUNTER_END:;");
    EXPECT_EQ(last_line(), "[Telemetry Replay +90000ms] Fired ENCOUNTER_END -> 3, Boss 3, 1");
    const std::size_t rows = app_->dev_log.entries.size();
    step_recorded_event(*app_);
    EXPECT_EQ(app_->replay_cursor, 3u);
    EXPECT_EQ(app_->dev_log.entries.size(), rows) << "nothing is left to fire";
    EXPECT_EQ(seen(), "");
    reset_recorded_replay(*app_);
    EXPECT_EQ(app_->replay_cursor, 0u);
    EXPECT_EQ(app_->recorded_timeline.events.size(), 3u);
}

// The section drawn in a window of its own; answers where its last item,
// the Import button, stood.
ImRect draw_section(App& app, const std::function<void(ImGuiIO&)>& input = {}) {
    if (input) input(ImGui::GetIO());
    test::HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(420, 600));
    ImGui::Begin("combat", nullptr, ImGuiWindowFlags_NoDecoration);
    test::ModelContext context(app);
    scenarios::recorded_timeline_section(*context);
    const ImRect import(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::End();
    test::HeadlessGui::end_frame();
    context.apply();
    ImGui::GetIO().MouseDown[0] = false;
    return import;
}

TEST_F(RecordedTimeline, SectionStepsUntilTheEndAndResetStartsOver) {
    test::write_file(saved_variables("ACCOUNT", "SKV_Companion"), companion_file(recording(3, "", kThreeEvents)));
    test::HeadlessGui gui;
    // Where the Import button stands with the pointer away; the section
    // grows by its Next line while steps are left.
    const auto import_button = [&] {
        return draw_section(*app_, [](ImGuiIO& io) { io.MousePos = ImVec2(-100, -100); });
    };
    // The Step event row lies above the row of Reset and Import.
    const auto step_row = [&] {
        const ImRect import = import_button();
        return ImVec2(import.Min.x + 40, import.Min.y - ImGui::GetStyle().ItemSpacing.y - 16);
    };
    const auto reset_button = [&] {
        const ImRect import = import_button();
        return ImVec2(import.Min.x - 30, import.GetCenter().y);
    };
    const auto click = [&](ImVec2 at) {
        draw_section(*app_, [&](ImGuiIO& io) {
            io.MousePos = at;
            io.MouseDown[0] = true;
        });
        draw_section(*app_);
    };
    EXPECT_EQ(app_->recorded_timeline.label, "No recording imported");
    click(import_button().GetCenter());
    ASSERT_EQ(app_->recorded_timeline.events.size(), 3u);
    seen();
    for (int i = 0; i < 4; ++i) click(step_row());
    EXPECT_EQ(app_->replay_cursor, 3u);
    EXPECT_EQ(seen(), "ENCOUNTER_START:;UNIT_HEALTH:;ENCOUNTER_END:;") << "the fourth click finds the row disabled";
    click(reset_button());
    EXPECT_EQ(app_->replay_cursor, 0u);
    click(step_row());
    EXPECT_EQ(app_->replay_cursor, 1u);
}

}  // namespace
}  // namespace skv
