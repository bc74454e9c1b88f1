/*
 * Works out what the status bar says and how its items share the width, without drawing anything.
 * status_bar_items turns one StatusBarInputs into a left and a right list, with small helpers that
 * each build one item or return none. fit_status_bar then works on measured widths alone: it gives
 * each item a width or 0, and more_status_item builds the item standing in for those at 0. Both
 * sides meet in the keep rank set here. SteadyReadings is the one part that remembers anything
 * between calls; the rest depends on its arguments alone.
 */
#include "dock/status_bar_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "dock/dock_glyphs.h"
#include "skv/app/update/update_prompts.h"
#include "skv/core/unicode_text.h"

namespace skv::dock {

namespace {

constexpr Rgba kGood = palette::kSuccess;
constexpr Rgba kFaint = palette::kFaintText;
constexpr Rgba kAccent = palette::kAccent;
constexpr Rgba kMuted = palette::kMutedText;
constexpr Rgba kErrorColour = palette::kError;
constexpr Rgba kWarningColour = palette::kWarning;

// An icon of 0 means no icon: the string stays empty and glyph() isn't called. Rank and shortening
// are left at their defaults, which is why the callers wrap the result in kept().
StatusItem item(char32_t icon, std::string text, Rgba colour, std::string tooltip = {},
                StatusClick click = StatusClick::None) {
    return {icon == 0 ? std::string() : glyph(icon), std::move(text), colour, std::move(tooltip), click};
}

// How long each item holds on to its place on a narrow bar: the counts
// that say something is wrong and the clock's state stay longest, the
// figures that can be read elsewhere go first.
namespace keep {
// The values are all different, so no two items of status_bar_items tie on rank. A new item needs
// its own place in this order, with the values above it moved up.
constexpr int kIndentation = 1;
constexpr int kFrames = 2;
constexpr int kLanguage = 3;
constexpr int kLuaMemory = 4;
constexpr int kFrameRate = 5;
constexpr int kReloadTime = 6;
constexpr int kLoadout = 7;
constexpr int kCodePosition = 8;
constexpr int kTests = 9;
constexpr int kInstallStatus = 10;
constexpr int kCombat = 11;
constexpr int kCompanion = 12;
constexpr int kUpdate = 13;
constexpr int kClockSpeed = 14;
constexpr int kWatch = 15;
constexpr int kLoadStage = 16;
constexpr int kWarnings = 17;
constexpr int kErrors = 18;
}  // namespace keep

StatusItem kept(StatusItem shown, int keep, bool shortens = false) {
    shown.keep = keep;
    shown.shortens = shortens;
    return shown;
}

// Always holds an item; the optional only lets it stand in one list with the helpers that may
// return none.
std::optional<StatusItem> tests_item(const StatusBarInputs& in) {
    if (!in.tests) return kept(item(0xE79E, "Tests not run", kFaint), keep::kTests);
    const auto passed = static_cast<std::size_t>(std::count(in.tests->passed.begin(), in.tests->passed.end(), true));
    const std::size_t total = in.tests->passed.size();
    // Results belong to the VM generation they ran in. Results from generation 3 on a bar at
    // generation 4 are still shown, say as "7/9 tests passed (earlier load)", but faint, so that
    // an old pass or failure isn't read as the state of the present load.
    if (in.tests->generation != in.vm_generation) {
        return kept(item(0xE79E, fmt::format("{}/{} tests passed (earlier load)", passed, total), kFaint,
                         "These results are from before the last load. Run the tests again to check this one."),
                    keep::kTests);
    }
    return kept(item(0xE79E, fmt::format("{}/{} tests passed", passed, total), passed == total ? kGood : kErrorColour),
                keep::kTests);
}

// An empty description means there is no loadout to name, so the item is left out. The count of
// addons not loading joins the tooltip only when it is above 0, as in "12 addon(s) loaded, 2
// enabled but not loading".
std::optional<StatusItem> loadout_item(const LoadoutView& loadout) {
    if (loadout.description.empty()) return std::nullopt;
    std::string summary = fmt::format("{} addon(s) loaded", loadout.loaded_addons);
    if (loadout.not_loading > 0) summary += fmt::format(", {} enabled but not loading", loadout.not_loading);
    return kept(item(0xE596, loadout.description + (loadout.modified ? " (modified)" : ""), kMuted,
                     fmt::format("Addon loadout: {} (Workspace panel)", summary), StatusClick::ShowLoadout),
                keep::kLoadout);
}

std::optional<StatusItem> update_item(const UpdateView& update) {
    std::string text;
    switch (update.kind) {
        case UpdateView::Kind::None: return std::nullopt;
        case UpdateView::Kind::Downloading: text = fmt::format("Downloading SKV {}", update.version); break;
        // Handing over and downloaded read the same on the bar, so the text doesn't change between
        // those two states.
        case UpdateView::Kind::HandingOver:
        case UpdateView::Kind::Downloaded: text = fmt::format("Installing SKV {}", update.version); break;
        case UpdateView::Kind::Available: text = fmt::format("SKV {} available", update.version); break;
    }
    StatusItem shown =
        kept(item(0xE20C, std::move(text), kAccent, "Show the update", StatusClick::ShowUpdate), keep::kUpdate);
    // Only a running download has a bar. In the other states progress stays empty and the width 0.
    if (update.kind == UpdateView::Kind::Downloading) {
        shown.progress = download_progress(update.received, update.total);
        shown.progress_width = 80;
    }
    return shown;
}

std::optional<StatusItem> companion_item(const StatusBarInputs& in) {
    // A permission of version 0 counts the same as none: the item stays hidden whatever state the
    // clients are in.
    if (!in.companion_permission || in.companion_permission->version == 0) return std::nullopt;
    std::vector<std::string> lines;
    for (const ClientCompanionState& client : in.companion_clients) {
        if (companion_client_needs_you(client, in.companion_permission->granted)) {
            lines.push_back(format_client_companion_status(client));
        }
    }
    if (lines.empty()) return std::nullopt;
    // One client's status fits on the bar itself. From two on, the bar shows only the number and
    // the tooltip has one line for each client. The item may be shortened, since the tooltip keeps
    // the full text.
    std::string text = lines.size() == 1 ? "Companion: " + lines.front()
                                         : fmt::format("Companion: {} clients need you", lines.size());
    return kept(item(0xE4E0, std::move(text), kWarningColour, unicode::join(lines, "\n"),
                     StatusClick::ShowCompanionSettings),
                keep::kCompanion, true);
}

// The escapes give the text as UTF-8 bytes, so it doesn't depend on the encoding the source is
// read in. The return after the switch is reached only by a value outside the named ones.
const char* clock_speed_text(SimulationClockSpeed speed) {
    switch (speed) {
        case SimulationClockSpeed::Normal: return "1\xC3\x97";
        case SimulationClockSpeed::Quarter: return "\xC2\xBC\xC3\x97";
        case SimulationClockSpeed::Paused: return "paused";
    }
    return "";
}

}  // namespace

bool companion_client_needs_you(const ClientCompanionState& client, bool management_granted) {
    // A sync error is checked first, so it lists the client even when its install status alone
    // would not.
    if (client.sync_error) return true;
    using Kind = CompanionInstallStatus::Kind;
    switch (client.report.status.kind) {
        case Kind::UpToDate:
        case Kind::NotInstalled: return false;
        // The one kind that depends on the permission: an out-of-date client is listed only while
        // management isn't granted.
        case Kind::OutOfDate: return !management_granted;
        case Kind::NewerThanApp:
        case Kind::NotOurs:
        case Kind::Unmanageable: return true;
    }
    return false;
}

std::string indentation_label(std::string_view text) {
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const std::string_view line : unicode::split_lines(text)) {
        // Skipping blank lines first also keeps line.front() off an empty line, and it means the
        // search for a non-space character below finds one.
        if (unicode::trim(line).empty()) continue;
        // One tab-indented line settles it, even after lines that began with spaces. Without one,
        // lines indented by 4, 8 and 2 give "Spaces: 2".
        if (line.front() == '\t') return "Tabs";
        if (line.front() != ' ') continue;
        fewest = std::min(fewest, line.find_first_not_of(' '));
    }
    if (fewest == std::numeric_limits<std::size_t>::max()) return {};
    return fmt::format("Spaces: {}", fewest);
}

std::string frame_rate_text(double frame_delta_seconds) {
    // A NaN delta counts as the smallest, like 0.
    const double delta = frame_delta_seconds > 0.001 ? frame_delta_seconds : 0.001;
    return fmt::format("{:.0f} fps", 1.0 / delta);
}

bool steady_refresh_due(std::optional<double> last, double now) {
    // A clock that went back refreshes at once rather than never again.
    if (!last || now < *last) return true;
    // Compares whole periods, not the time passed: with a period of 1 s, 4.9 to 5.1 is due after
    // 0.2 s, while 5.1 to 5.9 is not.
    return std::floor(now / SteadyReadings::kRefreshSeconds) != std::floor(*last / SteadyReadings::kRefreshSeconds);
}

void SteadyReadings::observe(double now, double frame_delta_seconds, double lua_memory_kb, std::uint64_t frames) {
    // A NaN delta counts as none; the frames still count.
    if (frame_delta_seconds > 0) summed_delta_ += frame_delta_seconds;
    // Counting at least one frame for each call keeps the divisor below above zero, even when the
    // caller passes 0.
    frames_ += std::max<std::uint64_t>(frames, 1);
    if (!steady_refresh_due(refreshed_at_, now)) return;
    // The present call is already in both sums, so the mean covers it too. A delta of 0.1 s
    // spanning 5 frames gives 0.02 s, or 50 fps. The sums are cleared only on a refresh; calls
    // that return early keep adding to them.
    shown_delta_ = summed_delta_ / static_cast<double>(frames_);
    shown_memory_kb_ = lua_memory_kb;
    refreshed_at_ = now;
    summed_delta_ = 0;
    frames_ = 0;
}

StatusBarItems status_bar_items(const StatusBarInputs& in) {
    StatusBarItems items;
    std::vector<StatusItem>& left = items.left;
    const bool watching = in.watcher_running && in.auto_watch_workspace;
    left.push_back(kept(item(0xE18A, watching ? "Watching" : "Not watching", watching ? kGood : kFaint,
                             "Hot reload when a workspace file is saved (click to toggle)", StatusClick::ToggleWatch),
                        keep::kWatch));
    // A running load stage takes the place of the install status, so the two are never shown
    // together.
    if (in.load_stage) {
        StatusItem stage =
            kept(item(0xEB44, fmt::format("{}: {}", in.load_stage->title, in.load_stage->detail), kAccent),
                 keep::kLoadStage, true);
        if (in.load_stage->fraction) {
            // Clamped so that a fraction outside 0 to 1 can't run past the ends of the bar.
            stage.progress = std::clamp(*in.load_stage->fraction, 0.0f, 1.0f);
            stage.progress_width = 110;
        }
        left.push_back(std::move(stage));
    } else {
        left.push_back(kept(item(0, in.install_status, kMuted), keep::kInstallStatus, true));
    }
    left.push_back(kept(item(0xE4F8, fmt::format("{}", in.errors), in.errors > 0 ? kErrorColour : kFaint,
                             "Distinct Lua errors since the last load or reload (click to show them in the console)",
                             StatusClick::ShowErrors),
                        keep::kErrors));
    left.push_back(kept(item(0xE4E0, fmt::format("{}", in.warnings), in.warnings > 0 ? kWarningColour : kFaint,
                             "Unimplemented API and UI definition warnings of the addons (Blizzard's own left out)",
                             StatusClick::ShowWarnings),
                        keep::kWarnings));
    // Each entry is taken by value because the elements of an initializer list are const: through
    // a reference the move would quietly become a copy. The order of the list is the order on the
    // bar.
    for (auto shown : {tests_item(in), loadout_item(in.loadout), update_item(in.update), companion_item(in)}) {
        if (shown) left.push_back(std::move(*shown));
    }
    if (in.code_position) {
        const std::string position = fmt::format("Ln {}, Col {}", in.code_position->line, in.code_position->column);
        left.push_back(kept(item(0, position, kMuted), keep::kCodePosition));
        if (!in.code_position->indentation.empty()) {
            left.push_back(kept(item(0, in.code_position->indentation, kMuted), keep::kIndentation));
        }
        left.push_back(kept(item(0, in.code_position->language, kMuted), keep::kLanguage));
    }

    std::vector<StatusItem>& right = items.right;
    right.push_back(kept(item(0, fmt::format("{} frames", in.frames), kMuted), keep::kFrames));
    right.push_back(kept(item(0, fmt::format("Lua {:.1f} MB", in.lua_memory_kb / 1024.0), kMuted), keep::kLuaMemory));
    right.push_back(kept(item(0, frame_rate_text(in.frame_delta_seconds), kMuted), keep::kFrameRate));
    // The reload time appears from generation 2 on; at the starting generation of 1 there is no
    // reload to time.
    if (in.vm_generation >= 2) {
        right.push_back(kept(item(0xE2DE, fmt::format("{:.1f} ms", in.last_reload_ms), kMuted,
                                  fmt::format("Last hot reload (VM generation {})", in.vm_generation)),
                             keep::kReloadTime));
    }
    right.push_back(kept(item(0xE492, clock_speed_text(in.clock_speed), kMuted), keep::kClockSpeed));
    right.push_back(kept(in.in_combat ? item(0xE5BA, "In combat", kErrorColour) : item(0xE5BA, "Out of combat", kMuted),
                         keep::kCombat));
    return items;
}

StatusBarFit fit_status_bar(const std::vector<StatusFitItem>& left, const std::vector<StatusFitItem>& right,
                            float width, float more_width) {
    StatusBarFit fit;
    for (const StatusFitItem& shown : left) fit.left.push_back(std::max(shown.width, 0.0f));
    for (const StatusFitItem& shown : right) fit.right.push_back(std::max(shown.width, 0.0f));
    // Hidden items take neither width nor gap. Widths 50, 0 and 30 make 50 + 30 + 14 = 94; with a
    // "…" item of 20 they make 128.
    const auto group_width = [](const std::vector<float>& widths, std::optional<float> more) {
        float total = 0;
        int shown = 0;
        for (const float w : widths) {
            if (w <= 0) continue;
            total += w;
            ++shown;
        }
        if (more) {
            total += *more;
            ++shown;
        }
        return shown == 0 ? 0.0f : total + kStatusItemGap * static_cast<float>(shown - 1);
    };
    const auto used = [&] {
        const float l = group_width(fit.left, fit.more ? std::optional<float>(more_width) : std::nullopt);
        const float r = group_width(fit.right, std::nullopt);
        return l + r + (l > 0 && r > 0 ? kStatusItemGap : 0.0f);
    };
    // Each pass either ends the loop or sets one more item to 0, so it can't run longer than there
    // are items. The total is measured afresh each time, because the first item hidden also brings
    // in the "…" item and its gap.
    while (used() > width) {
        // The next to give way: lowest keep, then furthest from its end of
        // the bar, then the left group's.
        float* chosen = nullptr;
        const StatusFitItem* chosen_item = nullptr;
        std::tuple<int, std::size_t, int> chosen_rank{};
        const auto consider = [&](std::vector<float>& widths, const std::vector<StatusFitItem>& group, int side) {
            for (std::size_t i = 0; i < widths.size(); ++i) {
                if (widths[i] <= 0) continue;
                // Subtracting the index makes a later item rank lower, so the smallest tuple is
                // the one to give way. The pointers kept here stay valid because neither vector
                // changes size in the loop.
                const std::tuple<int, std::size_t, int> rank{group[i].keep, std::numeric_limits<std::size_t>::max() - i,
                                                             side};
                if (chosen == nullptr || rank < chosen_rank) {
                    chosen = &widths[i];
                    chosen_item = &group[i];
                    chosen_rank = rank;
                }
            }
        };
        consider(fit.left, left, 0);
        consider(fit.right, right, 1);
        if (chosen == nullptr) break;
        // With left widths 100 (shortest 40) and 200, the bar needs 314. At a width of 280 the
        // first is cut to 66 and stays. At 240 it would need 26, below its shortest, so it is
        // hidden; with a "…" item of 20 the rest takes 234.
        if (chosen_item->shortest > 0 && *chosen > chosen_item->shortest) {
            *chosen = std::max(chosen_item->shortest, *chosen - (used() - width));
            if (used() <= width) break;
        }
        *chosen = 0;
        fit.more = true;
    }
    return fit;
}

// The pointers are read without a check, so each must point to a live item during the call. The
// texts are copied.
StatusItem more_status_item(const std::vector<const StatusItem*>& hidden) {
    std::vector<std::string> texts;
    for (const StatusItem* shown : hidden) texts.push_back(shown->text);
    return item(0, "\xE2\x80\xA6", kMuted, unicode::join(texts, "\n"));
}

}  // namespace skv::dock
