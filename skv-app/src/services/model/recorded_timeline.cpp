#include "skv/app/model/recorded_timeline.h"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/companion/companion_judgement.h"
#include "skv/app/model/app.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/encounter_timelines.h"
#include "skv/core/files.h"
#include "skv/core/payload_sections.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {

namespace fs = std::filesystem;

// The companion first, then the recorder addon that came before it.
constexpr std::array<std::string_view, 2> kRecorderAddons = {"SKV_Companion", "SKV_TelemetryRecorder"};

struct FoundRecordings {
    fs::path file;
    CompanionEnvelope envelope;
    EncounterTimelinesPayload payload;
};

// The recordings of one addon's SavedVariables file; none when any step
// fails or the file holds none.
std::optional<FoundRecordings> read_recordings(const fs::path& client_folder, std::string_view addon) {
    const std::optional<fs::path> file = find_saved_variables_file(client_folder, addon);
    if (!file) return std::nullopt;
    auto text = read_file_at_most(*file, kMaxSavedVariablesFileBytes);
    if (!text) return std::nullopt;
    auto imported = lua::parse_companion_saved_variables(*text);
    if (!imported) return std::nullopt;
    auto section = read_encounter_timelines_payload(*imported);
    if (!section || !section->outcome || section->outcome->recordings.empty()) return std::nullopt;
    return FoundRecordings{*file, std::move(section->envelope), std::move(*section->outcome)};
}

}  // namespace

std::string next_recorded_step_text(const RecordedEvent& step) {
    return fmt::format("Next (+{}ms): {} ({})", step.offset_ms, step.event, step.payload);
}

void import_recorded_timeline(App& app) {
    const fs::path client_folder = client_dir(install_root_of(path_from_utf8(app.install_path)), app.client_target);
    for (std::string_view addon : kRecorderAddons) {
        std::optional<FoundRecordings> found = read_recordings(client_folder, addon);
        if (!found) continue;
        // The recorder appends, so the last recording is the newest.
        const EncounterRecording& newest = found->payload.recordings.back();
        const std::string& mounted = app.companion.import_status.mounted_version;
        std::string client_note;
        if (!newest.client_version) {
            client_note = ", recorded on an unknown client";
        } else if (!mounted.empty() && *newest.client_version != mounted) {
            client_note = fmt::format(", recorded on {}, not the install's {}", *newest.client_version, mounted);
        }
        app.recorded_timeline = summarize_recorded_capture(newest);
        app.replay_cursor = 0;
        std::string version_note;
        if (const std::optional<std::string> reason = check_recording_companion_version(found->envelope)) {
            version_note = fmt::format(" (out of date: {}; log in with {} {} to record it again)", *reason,
                                       kRecorderAddons[0], kCompanionVersion);
        }
        push_dev_log(app, kWorkspaceLine,
                     fmt::format("Imported the newest of {} recorded encounter(s), {} events{}, from {}{}.",
                                 found->payload.recordings.size(), app.recorded_timeline.events.size(), client_note,
                                 utf8_of_path(found->file), version_note));
        return;
    }
    push_dev_log(app, kWorkspaceLine,
                 fmt::format("No recorded encounters found in {}/WTF/Account/*/SavedVariables/{}.lua. Record one "
                             "in-game with /skvrec first.",
                             utf8_of_path(client_folder), kRecorderAddons[0]));
}

void step_recorded_event(App& app) {
    if (app.replay_cursor >= app.recorded_timeline.events.size() || !app.world || !app.load) return;
    const RecordedEvent step = app.recorded_timeline.events[app.replay_cursor];
    ++app.replay_cursor;
    lua::fire_game_event(*app.world, app.world_state(), step.event);
    lua::sync_frames_from_lua(*app.world, app.frames);
    pump_vm(app);
    push_dev_log(app, kEventLine,
                 fmt::format("[Telemetry Replay +{}ms] Fired {} -> {}", step.offset_ms, step.event, step.payload));
}

void reset_recorded_replay(App& app) { app.replay_cursor = 0; }

}  // namespace skv
