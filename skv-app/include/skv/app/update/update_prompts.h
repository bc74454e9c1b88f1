#pragma once
// What the update notice, the update dialog, the save-before-update prompt,
// the installer prompt and the What's new dialog show, decided from the
// UpdateState without drawing, and the frame loop's handling of the choices
// they report. The window draws these contents; every change of state goes
// through the functions here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/app_version.h"
#include "skv/app/update/update_handover.h"
#include "skv/app/update/update_state.h"

namespace skv {

enum class UpdateNoticeAction : std::uint8_t { Open, Dismiss, WhatsNew, OpenLog, TryAgain };
enum class UpdateDialogAction : std::uint8_t { Install, Later, Skip, CancelDownload, Hide, CloseError };
enum class SaveChoice : std::uint8_t { SaveAndInstall, DontSave, Cancel };

// The icon font's glyphs the pieces use.
namespace update_icons {
inline constexpr char32_t kUpdate = 0xE6A2;
inline constexpr char32_t kDownload = 0xE20C;
inline constexpr char32_t kCheck = 0xE184;
inline constexpr char32_t kWarning = 0xE4E0;
inline constexpr char32_t kOpenFile = 0xE23A;
inline constexpr char32_t kRetry = 0xE094;
inline constexpr char32_t kStepCurrent = 0xEB44;
inline constexpr char32_t kStepToCome = 0xE18A;
inline constexpr char32_t kClose = 0xE4F6;
}  // namespace update_icons

// The theme colour a glyph or title takes.
enum class UpdateTone : std::uint8_t { Text, Muted, Faint, Accent, Success, Warning, Error };
enum class UpdateButtonStyle : std::uint8_t { Primary, Secondary, Quiet };

template <class Action>
struct UpdateButton {
    std::string label;
    std::optional<char32_t> icon;
    UpdateButtonStyle style = UpdateButtonStyle::Secondary;
    Action action{};
    // The hover text, when there is one.
    std::string hover;

    bool operator==(const UpdateButton&) const = default;
};

// ---- the notice card -------------------------------------------------------

struct UpdateNoticeContent {
    char32_t icon = update_icons::kUpdate;
    UpdateTone tone = UpdateTone::Accent;
    std::string title;
    std::string subtitle;
    // Downloads only: received bytes over the size (a size of 0 counts as 1), at most 1.
    std::optional<float> progress;
    std::vector<UpdateButton<UpdateNoticeAction>> buttons;
    // The icon-only close button (Dismiss) at the row's right end.
    bool closable = false;
    // What a click on the card outside its buttons does.
    UpdateNoticeAction click = UpdateNoticeAction::Open;
};

// None when the notice isn't shown.
std::optional<UpdateNoticeContent> update_notice_content(const UpdateState& state,
                                                         std::string_view running = kSkvVersion);

// ---- the update dialog -----------------------------------------------------

enum class UpdateStepState : std::uint8_t { Done, Current, ToCome };

struct UpdateStepRow {
    char32_t icon = update_icons::kStepToCome;
    UpdateTone icon_tone = UpdateTone::Faint;
    UpdateTone title_tone = UpdateTone::Faint;
    UpdateStepState state = UpdateStepState::ToCome;
    std::string title;
    // Empty for no detail line.
    std::string detail;
};

struct UpdateDialogContent {
    std::string title;
    // "Released {} · {size} · You have {}".
    std::string detail;
    // Newest first; the versions between the running and the offered one.
    std::vector<ReleaseNotes> notes;
    enum class Ending : std::uint8_t { Error, Offer, Steps } ending = Ending::Offer;
    // Error ending: the failure text.
    std::string error;
    // Offer ending: the line under the buttons.
    std::string offer_note;
    // Steps ending: the four rows; the progress bar under step 1 while downloading.
    std::vector<UpdateStepRow> steps;
    std::optional<float> progress;
    std::vector<UpdateButton<UpdateDialogAction>> buttons;
    // What Escape or a click outside the dialog gives.
    UpdateDialogAction dismiss = UpdateDialogAction::Later;
};

// None when the dialog isn't shown (a request without an update to show is
// dropped by the next `poll_update`).
std::optional<UpdateDialogContent> update_dialog_content(const UpdateState& state,
                                                         std::string_view running = kSkvVersion);

// Received bytes over the installer's size, a size of 0 (not known yet)
// counting as 1, never above 1: the progress bars' fill.
float download_progress(std::uint64_t received, std::uint64_t size);

// ---- the release-notes box -------------------------------------------------

// "{} versions newer than yours" for two entries or more; empty otherwise.
std::string release_notes_count_line(std::size_t entries);
inline constexpr std::string_view kNoReleaseNotes = "No release notes.";

// ---- the save-before-update prompt -----------------------------------------

inline constexpr std::string_view kSaveBeforeUpdateTitle = "Save your changes before updating?";
std::string unsaved_files_line(std::size_t unsaved_tabs);
bool save_before_update_shown(const UpdateState& state);

// ---- the installer prompt --------------------------------------------------

struct InstallerPromptContent {
    std::string title;
    std::string text;
    // 20 seconds or more since the start and not handed over yet: the
    // warning line and the "Close SKV now" button.
    bool show_close_now = false;
    std::string waiting_warning;
};

inline constexpr std::string_view kCloseSkvNow = "Close SKV now";
inline constexpr std::string_view kCloseSkvNowHover = "The installer goes on and opens SKV again when it's done";

std::optional<InstallerPromptContent> installer_prompt_content(const UpdateState& state,
                                                               UpdateClock::time_point now = UpdateClock::now());

// ---- the What's new dialog -------------------------------------------------

// Shown while asked for and an install outcome exists (a request without
// one is dropped by the next `poll_update`).
bool whats_new_shown(const UpdateState& state);
std::string whats_new_title(std::string_view running = kSkvVersion);

// ---- the choices, as the frame loop applies them ---------------------------

struct UpdateActionResult {
    std::vector<UpdateLogLine> lines;
    // OpenLog: the file the system's file explorer opens.
    std::optional<std::filesystem::path> open_file;
};

UpdateActionResult apply_update_notice_action(UpdateState& state, UpdateNoticeAction action, std::uint64_t now,
                                              const FetchUrl& fetch = fetch_url_limited);
std::vector<UpdateLogLine> apply_update_dialog_action(UpdateState& state, UpdateDialogAction action,
                                                      const std::filesystem::path& updates_folder,
                                                      std::optional<StreamDownload> stream = std::nullopt);
// SaveAndInstall comes after the window wrote the unsaved tabs (the host's
// count says how many stayed unsaved): with none left the hand-over goes on,
// otherwise the prompt stays.
std::vector<UpdateLogLine> apply_save_choice(UpdateState& state, SaveChoice choice, const HandoverHost& host,
                                             std::string_view current_version = kSkvVersion);
// "Close SKV now": answers whether the window closes.
bool close_for_installer(UpdateState& state);
// The What's new dialog's Close (also Escape and a click outside).
void close_whats_new(UpdateState& state);

}  // namespace skv
