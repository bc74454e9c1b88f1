#pragma once
// The button looks that recur across the side tabs, the Settings tab and the
// pieces the shell lends to other panels. Each is a complete style; a caller
// that needs another height, padding or minimum width changes its copy.

#include "theme/themed_widgets.h"

namespace skv {

ButtonStyle secondary_button_style();
ButtonStyle quiet_button_style();
ButtonStyle tool_button_style();
ButtonStyle subtle_button_style();
ButtonStyle warning_chip_style();

// The look on in the accent: a tinted fill and border over the given look's
// sizes and fonts (toggles that are on, the filter that is chosen).
ButtonStyle selected_button_style(ButtonStyle look);

}  // namespace skv
