#pragma once
// The bottom dock and the status bar on the application object: gathers
// each view's inputs from the App, draws the views, and applies what the
// developer asked for once the views are drawn.

#include "dock/dock_views.h"

namespace skv {

struct App;

// What the dock's views keep between frames; never saved.
struct DockViews {
    dock::ConsoleState console;
    dock::ErrorsState errors;
    dock::CommsState comms;
};

void show_bottom_dock(App& app, DockViews& views);
void show_status_bar(App& app);

// The status bar's inputs as the App holds them.
dock::StatusBarInputs status_bar_inputs(const App& app);

}  // namespace skv
