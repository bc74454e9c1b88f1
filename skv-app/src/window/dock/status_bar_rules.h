#pragma once
// What the status bar shows, worked out from plain inputs: each item's icon,
// text, colour, tooltip and click. The bar is drawn from these every frame
// and keeps nothing between frames.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/companion/companion_install.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/common/palette.h"
#include "skv/core/world_state.h"

namespace skv::dock {

// What a click on an item asks of its host.
enum class StatusClick : std::uint8_t {
    None,
    ToggleWatch,
    ShowErrors,
    ShowWarnings,
    ShowLoadout,
    ShowUpdate,
    ShowCompanionSettings,
};

struct StatusItem {
    std::string icon;
    std::string text;
    Rgba colour;
    std::string tooltip;
    StatusClick click = StatusClick::None;
    // A progress bar after the text, with its width.
    std::optional<float> progress;
    float progress_width = 0;
    // On a bar too narrow for every item, the items with the lowest `keep`
    // give way first; one that `shortens` is cut short before it goes.
    int keep = 0;
    bool shortens = false;
    bool operator==(const StatusItem&) const = default;
};

struct LoadStageView {
    std::string title;
    std::string detail;
    std::optional<float> fraction;
};

struct TestRunView {
    std::vector<bool> passed;
    std::uint64_t generation = 0;
};

struct LoadoutView {
    std::string description;
    bool modified = false;
    std::size_t loaded_addons = 0;
    std::size_t not_loading = 0;
};

// The self-update's state, by precedence.
struct UpdateView {
    enum class Kind : std::uint8_t { None, Downloading, HandingOver, Downloaded, Available };
    Kind kind = Kind::None;
    std::string version;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

struct CodePositionView {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string indentation;
    std::string language;
};

struct StatusBarInputs {
    bool watcher_running = false;
    bool auto_watch_workspace = true;
    std::optional<LoadStageView> load_stage;
    std::string install_status;
    // The distinct errors the Errors tab lists.
    std::uint64_t errors = 0;
    // The addons' distinct warnings, Blizzard's left out, as the command
    // line counts them.
    std::uint64_t warnings = 0;
    std::optional<TestRunView> tests;
    LoadoutView loadout;
    UpdateView update;
    std::optional<Permission> companion_permission;
    std::vector<ClientCompanionState> companion_clients;
    // None on the game screen alone or without a current tab.
    std::optional<CodePositionView> code_position;
    std::size_t frames = 0;
    double lua_memory_kb = 0;
    double frame_delta_seconds = 0;
    std::uint64_t vm_generation = 1;
    double last_reload_ms = 0;
    SimulationClockSpeed clock_speed = SimulationClockSpeed::Normal;
    bool in_combat = false;
};

struct StatusBarItems {
    // Left to right.
    std::vector<StatusItem> left;
    // Right to left: the first stands at the bar's right edge.
    std::vector<StatusItem> right;
};

StatusBarItems status_bar_items(const StatusBarInputs& in);

// What the bar fits of one item: its natural width, and the narrowest it
// may be cut to (0: it can't be shortened).
struct StatusFitItem {
    float width = 0;
    float shortest = 0;
    int keep = 0;
};

// The width each item is drawn at, in the groups' orders; 0 for an item
// that gave way. `more` is set when one did: the left group then ends in
// the "…" item that lists them.
struct StatusBarFit {
    std::vector<float> left;
    std::vector<float> right;
    bool more = false;
    bool operator==(const StatusBarFit&) const = default;
};

inline constexpr float kStatusItemGap = 14;

// Fits both groups into `width` with `kStatusItemGap` between items and
// at least that between the groups, so that no item is drawn over another:
// while they don't fit, the item with the lowest keep (of equal ones, the
// one furthest from its group's end of the bar, the left group's first)
// is shortened as far as it may be and, when that is not enough, hidden.
// `more_width` is the width of the "…" item.
StatusBarFit fit_status_bar(const std::vector<StatusFitItem>& left, const std::vector<StatusFitItem>& right,
                            float width, float more_width);

// The "…" item of the items that gave way: its tooltip lists their texts.
StatusItem more_status_item(const std::vector<const StatusItem*>& hidden);

// Whether the companion item lists the client.
bool companion_client_needs_you(const ClientCompanionState& client, bool management_granted);

// "Tabs" when a non-blank line begins with a tab, else "Spaces: n" with the
// fewest leading spaces of the lines that begin with one, else empty.
std::string indentation_label(std::string_view text);

// 1 / max(delta, 0.001), no decimals.
std::string frame_rate_text(double frame_delta_seconds);

// Whether readings last refreshed at `last` (the toolkit's clock, seconds)
// refresh at `now`: on the first frame of each refresh period counted from
// the clock's zero, so that every steady reading of the window changes on
// the same frame. The first reading and a clock that went back refresh at
// once.
bool steady_refresh_due(std::optional<double> last, double now);

// The frame rate and the Lua memory change at every frame. Shown as they
// stood at the last refresh, once a second, they can be read, and a bar
// that stays the same lets an idle window skip drawing frames that show
// nothing new: a window whose handlers run every tick draws (in software,
// the whole window) once a second rather than at every frame.
class SteadyReadings {
public:
    static constexpr double kRefreshSeconds = 1.0;

    // One frame's figures at `now` (seconds): the first frame and each one
    // a refresh period after the last refresh take the mean frame time of
    // the frames since and the memory as it stands. The delta may span
    // `frames` frames: the world's ticks that drew nothing count too.
    void observe(double now, double frame_delta_seconds, double lua_memory_kb, std::uint64_t frames = 1);
    double frame_delta_seconds() const { return shown_delta_; }
    double lua_memory_kb() const { return shown_memory_kb_; }

private:
    std::optional<double> refreshed_at_;
    double summed_delta_ = 0;
    std::uint64_t frames_ = 0;
    double shown_delta_ = 0;
    double shown_memory_kb_ = 0;
};

}  // namespace skv::dock
