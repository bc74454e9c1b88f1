#pragma once
// The replay of an encounter recorded in the real game by the companion
// addon: the newest recording is imported from the client's SavedVariables
// and fired one event per click, so the addon can be watched reacting to a
// real encounter's order of events. The recorded offsets are shown, never
// waited for, and the payloads are shown, never passed to the events.

#include <string>

namespace skv {

struct App;
struct RecordedEvent;

// The Combat sub-tab's status line of the next step: "Next (+{}ms): {} ({})".
std::string next_recorded_step_text(const RecordedEvent& step);

// Reads the newest recording of the companion's file (then of the older
// recorder's) under the client folder's WTF accounts, replaces the
// timeline with it and rewinds; logs what it imported, or that nothing was
// found (the timeline then stays).
void import_recorded_timeline(App& app);

// Fires the next recorded event without arguments, shows what the handlers
// changed, and logs it; nothing when the replay is at its end.
void step_recorded_event(App& app);

// Rewinds the replay to its first step; the steps stay.
void reset_recorded_replay(App& app);

}  // namespace skv
