/*
 * Draws the replay controls for a recorded event timeline: a progress box that names the next
 * event, then a step row, a reset button and an import button. The section only reads the model;
 * each click is handed to context.intents as a command, and progress is worked out afresh from the
 * model on every draw.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "theme/shell_paint.h"
#include "skv/app/model/app.h"
#include "skv/app/model/recorded_timeline.h"

namespace skv::scenarios {

namespace {

constexpr FontId kLabelFont{FontFamily::Proportional, 11.5f};
constexpr FontId kNextFont{FontFamily::Monospace, 11.0f};

}  // namespace

void recorded_timeline_section(PanelContext& context) {
    const App& app = context.model;
    const RecordingStatus& timeline = app.recorded_timeline;
    const std::size_t steps = timeline.events.size();
    // Keeps the cursor within the events even if it stands past the end of a shorter timeline;
    // cursor == steps means that none are left.
    const std::size_t cursor = std::min(app.replay_cursor, steps);
    scenario_section_heading("Recorded timeline", "");
    section_box([&] {
        themed_label(kLabelFont, palette::kFaintText, timeline.label);
        // The divisor is at least 1, so an empty timeline gives 0 / 1 = 0, and 3 of 12 events
        // gives 0.25.
        const float fraction = static_cast<float>(cursor) / static_cast<float>(std::max<std::size_t>(steps, 1));
        ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f), fmt::format("Step {} / {}", cursor, steps).c_str());
        // The check also guards the index, because events[steps] does not exist.
        if (cursor < steps) themed_label(kNextFont, palette::kHyperlink, next_recorded_step_text(timeline.events[cursor]));
    });
    if (event_action_row("\xEE\x96\xA6", palette::kHyperlink, "Step event", "", cursor < steps)) {
        context.intents.command(step_recorded_event);
    }
    if (scenario_button("\xEE\x80\xB8", "Reset", ghost_button_style(24))) context.intents.command(reset_recorded_replay);
    // Measured with the same icon, label and style as the button drawn next, so change both
    // together.
    same_line_if_room(
        styled_button_natural_width("\xEE\x88\x8C", "Import WTF telemetry", ghost_button_style(24)));
    if (scenario_button("\xEE\x88\x8C", "Import WTF telemetry", ghost_button_style(24), true,
                        "Imports recorded SKV_RecordedTimelinesDB events from the companion SKV_Companion addon")) {
        context.intents.command(import_recorded_timeline);
    }
}

}  // namespace skv::scenarios
