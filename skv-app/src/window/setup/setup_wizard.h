#pragma once
// The first-run setup wizard: until the setup is complete it takes the
// whole window, a card over a dot grid with the four steps listed on its
// left (the game client and its mount, the companion addon's consent, the
// workspace addon, the SavedVariables seed) and the current step on its
// right. Every step is drawn each frame from the model; the wizard keeps
// only which step shows and the seed choice.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "panel/panel.h"
#include "panel/shown_items.h"

namespace skv {

inline constexpr unsigned kSetupStepCount = 4;

struct SetupWizardState {
    // 0 to 3; back to 0 once the wizard finishes, so that running it again
    // starts at its first step.
    unsigned step = 0;
    // The SavedVariables step's choice: import the client's file, or start
    // clean. Kept when the wizard finishes.
    bool seed_from_wtf = true;
};

// The step list's rows: title and subtitle.
struct SetupStepTitle {
    std::string_view title;
    std::string_view subtitle;
};
inline constexpr SetupStepTitle kSetupSteps[kSetupStepCount] = {
    {"Game client", "Install & API docs"},
    {"Companion addon", "What only the game has"},
    {"Workspace", "The addon you're building"},
    {"SavedVariables", "Sandbox seed"},
};

// A click on a step row moves back to that step, never ahead of the
// current one.
unsigned step_after_row_click(unsigned current, unsigned clicked);

// The card's size in a window: per axis the smaller of the window less 32
// and 860 by 500.
Vec2 setup_card_size(Vec2 window);

class SetupWizardPanel final : public Panel {
public:
    SetupWizardPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

    SetupWizardState& state() { return state_; }
    // What the last frame showed.
    const ShownItems& shown() const { return shown_; }

private:
    PanelLook look_;
    SetupWizardState state_;
    ShownItems shown_;
};

}  // namespace skv
