#include "skv/app/settings/user_prefs.h"
#include "skv/core/unicode_text.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "platform/platform_texts.h"
#include "skv/app/settings/user_prefs_json.h"
#include "skv/core/utf8_path.h"

namespace skv {

std::string default_retail_install_path() { return platform::default_game_install_path(); }

std::optional<std::string> missing_install_folder(std::string_view install_path) {
    if (install_path.empty() || install_path == default_retail_install_path()) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::exists(path_from_utf8(install_path), ec) || ec) return std::nullopt;
    return fmt::format("the folder set in SKV ({}) doesn't exist", install_path);
}

UserPrefs default_user_prefs() { return UserPrefs{}; }

JsonResult<UserPrefs> parse_user_prefs_text(std::string_view text) { return read_json_text<UserPrefs>(text); }

namespace {

constexpr float kDefaultZoom = 1.2f;
constexpr float kDefaultDockHeight = 268.0f;

bool display_is_plausible(const DisplaySettings& display) {
    if (display.physical_width == 0 || display.physical_height == 0 || !std::isfinite(display.ui_scale)) return false;
    // The UI is 768 units tall: below 768 / height it would be taller than the
    // screen, though a tall screen may always go down to 0.5.
    const float lowest = std::min(768.0f / static_cast<float>(display.physical_height), 0.5f);
    return display.ui_scale >= lowest && display.ui_scale <= 1.5f;
}

bool canvas_view_is_plausible(const CanvasView& view) {
    return std::isfinite(view.zoom) && std::isfinite(view.pan_x) && std::isfinite(view.pan_y) && view.zoom >= 0.05f &&
           view.zoom <= 3.0f;
}

float clamp_finite(float value, float fallback, float low, float high) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

template <class T>
bool same_value(const T& a, const T& b);

template <class R>
bool same_record(const R& a, const R& b) {
    static const auto kFields = JsonFields<R>::fields();
    return std::apply([&](const auto&... field) { return (same_value(a.*(field.member), b.*(field.member)) && ...); },
                      kFields);
}

template <class T>
bool same_value(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (json_detail::IsOptional<T>::value) {
        if (a.has_value() != b.has_value()) return false;
        return !a || same_value(*a, *b);
    } else if constexpr (JsonRecordType<T>) {
        return same_record(a, b);
    } else {
        return a == b;
    }
}

}  // namespace

void correct_user_prefs(UserPrefs& prefs) {
    prefs.ui_zoom_factor = clamp_finite(prefs.ui_zoom_factor, kDefaultZoom, kMinUiZoom, kMaxUiZoom);
    if (!display_is_plausible(prefs.display)) prefs.display = DisplaySettings{};
    if (prefs.canvas_view && !canvas_view_is_plausible(*prefs.canvas_view)) prefs.canvas_view.reset();
    prefs.bottom_dock_height = clamp_finite(prefs.bottom_dock_height, kDefaultDockHeight, 120.0f, 800.0f);
}

std::filesystem::path invalid_user_prefs_path(const std::filesystem::path& file) {
    std::filesystem::path kept = file;
    kept += kInvalidUserPrefsSuffix;
    return kept;
}

namespace {

// The notice's fixed sentence is followed by where the refused file goes, so
// that the developer can still mend it by hand after the next save.
std::string keeping_notice(const std::filesystem::path& file) {
    return fmt::format(" The file will be kept as {} before the settings are next saved.",
                       utf8_of_path(invalid_user_prefs_path(file)));
}

}  // namespace

LoadedUserPrefs load_user_prefs(const std::filesystem::path& file) {
    auto text = read_text_file(file);
    if (!text) {
        const FileError& error = text.error();
        if (error.kind == FileErrorKind::NotFound) return {default_user_prefs(), std::nullopt};
        // Whatever stands at the path (bytes that aren't text, a file too
        // large or unreadable) is moved aside like bad JSON, never written over.
        return {default_user_prefs(),
                fmt::format("Could not read {}: {}; using default preferences.", utf8_of_path(file), error.reason) +
                    keeping_notice(file),
                true};
    }
    auto prefs = parse_user_prefs_text(*text);
    if (!prefs) {
        return {default_user_prefs(),
                fmt::format("Ignoring invalid {}: {}; using default preferences.", utf8_of_path(file),
                            prefs.error().text()) +
                    keeping_notice(file),
                true};
    }
    correct_user_prefs(*prefs);
    return {std::move(*prefs), std::nullopt};
}

Result<std::string, std::string> serialize_user_prefs(const UserPrefs& prefs) {
    // JSON has no form for a non-finite number; the writer's null would make
    // the whole file unreadable, so such a value is saved as its correction.
    UserPrefs written = prefs;
    if (!std::isfinite(written.ui_zoom_factor)) written.ui_zoom_factor = kDefaultZoom;
    if (!std::isfinite(written.bottom_dock_height)) written.bottom_dock_height = kDefaultDockHeight;
    if (!std::isfinite(written.display.ui_scale)) written.display = DisplaySettings{};
    if (written.canvas_view && !canvas_view_is_plausible(*written.canvas_view)) written.canvas_view.reset();
    std::string text = write_json_pretty(written);
    if (!unicode::is_valid_utf8(text)) return unexpected(std::string("a text in the settings isn't valid Unicode"));
    return text;
}

bool same_user_prefs(const UserPrefs& a, const UserPrefs& b) { return same_record(a, b); }

SavedUserPrefs saved_user_prefs_from(const LoadedUserPrefs& loaded) {
    return {loaded.prefs, loaded.keep_invalid_file, std::nullopt};
}

namespace {

// Moves the refused settings file to its ".invalid" name; a file that is
// gone meanwhile leaves nothing to keep.
Result<void, std::string> keep_invalid_file(const std::filesystem::path& file) {
    const auto kept = invalid_user_prefs_path(file);
    std::error_code ec;
    std::filesystem::rename(file, kept, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return unexpected(fmt::format("couldn't keep the invalid file as {}: {}", utf8_of_path(kept), ec.message()));
    }
    return {};
}

}  // namespace

UserPrefsSave save_user_prefs(const std::filesystem::path& data_folder, const UserPrefs& snapshot,
                              SavedUserPrefs& saved) {
    if (same_user_prefs(snapshot, saved.prefs)) return {};
    const auto path = data_folder / kUserPrefsFileName;
    std::optional<std::string> error;
    if (auto text = serialize_user_prefs(snapshot); !text) {
        error = text.error();
    } else if (auto kept = saved.keep_invalid_file ? keep_invalid_file(path) : Result<void, std::string>{}; !kept) {
        // The refused file is never written over before it is kept.
        error = kept.error();
    } else {
        saved.keep_invalid_file = false;
        if (auto written = write_file_atomically(path, *text); !written) error = written.error().text();
    }
    UserPrefsSave outcome;
    if (!error) {
        saved.prefs = snapshot;
        saved.failure.reset();
        outcome.written = true;
        return outcome;
    }
    // The saved copy stays as it was, so the next call tries again.
    std::string line = fmt::format("Failed to save preferences to {}: {}", utf8_of_path(path), *error);
    if (line != saved.failure) outcome.error_line = line;
    saved.failure = std::move(line);
    return outcome;
}

AgentMode agent_mode_from_text(std::string_view text) {
    if (text == "auto-edits") return AgentMode::AutoAcceptEdits;
    if (text == "plan") return AgentMode::PlanOnly;
    return AgentMode::Ask;
}

std::string_view agent_mode_text(AgentMode mode) {
    switch (mode) {
        case AgentMode::AutoAcceptEdits: return "auto-edits";
        case AgentMode::PlanOnly: return "plan";
        case AgentMode::Ask: break;
    }
    return "";
}

ClaudeConnection claude_connection_from_text(std::string_view text) {
    return text == "api-key" ? ClaudeConnection::ApiKey : ClaudeConnection::SignIn;
}

std::string_view claude_connection_text(ClaudeConnection connection) {
    return connection == ClaudeConnection::ApiKey ? "api-key" : "";
}

ClaudeKeyProvider claude_key_provider_from_text(std::string_view text) {
    if (text == "bedrock") return ClaudeKeyProvider::Bedrock;
    if (text == "vertex") return ClaudeKeyProvider::Vertex;
    return ClaudeKeyProvider::Anthropic;
}

std::string_view claude_key_provider_text(ClaudeKeyProvider provider) {
    switch (provider) {
        case ClaudeKeyProvider::Bedrock: return "bedrock";
        case ClaudeKeyProvider::Vertex: return "vertex";
        case ClaudeKeyProvider::Anthropic: break;
    }
    return "";
}

std::string_view coding_agent_from_text(std::string_view text) {
    for (std::string_view id : kAcpAgentIds) {
        if (id == text) return id;
    }
    return kClaudeAgentId;
}

std::size_t own_agent_from_text(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kOwnAgents); ++i) {
        if (kOwnAgents[i].id == text) return i;
    }
    return 0;
}

}  // namespace skv
