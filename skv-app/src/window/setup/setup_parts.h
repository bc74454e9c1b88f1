#pragma once
// The wizard's widgets and its four steps, shared by the screen and the
// steps' file.

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "setup/setup_wizard.h"
#include "theme/themed_widgets.h"

namespace skv::setup {

// One frame of the wizard: the panel's context, its state, and the record
// of what it shows.
struct WizardUi {
    PanelContext& context;
    SetupWizardState& state;
    ShownItems& shown;
    // The step's area in screen coordinates.
    Rect content;
    // Where wrapped labels end, in screen coordinates; none: at the step's
    // right edge.
    std::optional<float> wrap_right;
};

inline constexpr Rgba kCardBorder = palette::kBorder;
inline constexpr Rgba kCardFill = palette::kFaint;
inline constexpr FontId kBodySmall{FontFamily::Proportional, 11.5f};
inline constexpr FontId kBody12{FontFamily::Proportional, 12.0f};

// A wrapped label that the record of the frame keeps.
void shown_label(WizardUi& ui, FontId font, Rgba colour, std::string_view text, bool wrap = true);

void setup_step_header(WizardUi& ui, unsigned index, std::string_view title, std::string_view text);
// A captioned folder field over `text`; true when "Browse…" was clicked.
bool setup_path_field(WizardUi& ui, std::string_view caption, std::string& text, std::string_view hint);
// The bottom row: (left clicked, right clicked and enabled).
std::pair<bool, bool> setup_nav_bar(WizardUi& ui, std::string_view left, std::string_view right, bool right_enabled);
bool setup_option_card(WizardUi& ui, bool selected, bool enabled, std::string_view title, std::string_view text);
// A full-width frame with an inner margin, fill and border around what
// `contents` draws.
void framed_block(WizardUi& ui, float margin, float rounding, const std::function<void()>& contents);

void show_client_step(WizardUi& ui);
void show_companion_step(WizardUi& ui);
void show_workspace_step(WizardUi& ui);
void show_seed_step(WizardUi& ui);

}  // namespace skv::setup
