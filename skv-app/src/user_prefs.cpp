/*
 * Loads, corrects, compares and saves the user's preferences, and maps a few stored texts to enums
 * or ids. Loading always yields usable preferences: a failure gives the defaults plus a line to
 * show, and a parsed file goes through correct_user_prefs. Saving starts from a snapshot and the
 * caller's record of what was last saved, and does nothing when the two match field by field.
 * Texts that aren't recognised fall back to a default choice instead of failing.
 */
#include "skv/app/user_prefs.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

namespace skv {

UserPrefs default_user_prefs() { return UserPrefs{}; }

JsonResult<UserPrefs> parse_user_prefs_text(std::string_view text) { return read_json_text<UserPrefs>(text); }

namespace {

// Shared by loading and saving, so a non-finite value is corrected to the same number on both
// ways.
constexpr float kDefaultZoom = 1.2f;
constexpr float kDefaultDockHeight = 268.0f;

bool display_is_plausible(const DisplaySettings& display) {
    if (display.physical_width == 0 || display.physical_height == 0 || !std::isfinite(display.ui_scale)) return false;
    // The UI is 768 units tall: below 768 / height it would be taller than the
    // screen, though a tall screen may always go down to 0.5.
    const float lowest = std::min(768.0f / static_cast<float>(display.physical_height), 0.5f);
    // A height of 2160 allows down to 768 / 2160, about 0.36; a height of 1080 gives about 0.71,
    // so the 0.5 applies.
    return display.ui_scale >= lowest && display.ui_scale <= 1.5f;
}

// The pan may be any finite number; only the zoom has a range.
bool canvas_view_is_plausible(const CanvasView& view) {
    return std::isfinite(view.zoom) && std::isfinite(view.pan_x) && std::isfinite(view.pan_y) && view.zoom >= 0.05f &&
           view.zoom <= 3.0f;
}

float clamp_finite(float value, float fallback, float low, float high) {
    // std::clamp would hand a NaN back unchanged, so this test comes first. An infinity also takes
    // the fallback, not the nearer bound.
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, low, high);
}

// Declared ahead because same_record calls it for its fields and it calls same_record for nested
// records.
template <class T>
bool same_value(const T& a, const T& b);

template <class R>
bool same_record(const R& a, const R& b) {
    static const auto kFields = R::json_fields();
    // Compares the fields that json_fields lists and stops at the first difference. A member left
    // out of that list doesn't count as a change, so it wouldn't trigger a save.
    return std::apply([&](const auto&... field) { return (same_value(a.*(field.member), b.*(field.member)) && ...); },
                      kFields);
}

template <class T>
bool same_value(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) {
        // NaN differs from itself under ==, so without the second test a preference holding one
        // would look changed at each comparison.
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (json_detail::IsOptional<T>::value) {
        if (a.has_value() != b.has_value()) return false;
        // Both are empty or both are filled here, so the dereference is reached only with two
        // values.
        return !a || same_value(*a, *b);
    } else if constexpr (JsonRecordType<T>) {
        return same_record(a, b);
    } else {
        return a == b;
    }
}

}  // namespace

// The zoom factor and dock height are pulled into range one by one, but an implausible display is
// replaced as a whole, since its scale is judged against its height. An implausible canvas view is
// dropped.
void correct_user_prefs(UserPrefs& prefs) {
    prefs.ui_zoom_factor = clamp_finite(prefs.ui_zoom_factor, kDefaultZoom, 1.0f, 1.5f);
    if (!display_is_plausible(prefs.display)) prefs.display = DisplaySettings{};
    if (prefs.canvas_view && !canvas_view_is_plausible(*prefs.canvas_view)) prefs.canvas_view.reset();
    prefs.bottom_dock_height = clamp_finite(prefs.bottom_dock_height, kDefaultDockHeight, 120.0f, 800.0f);
}

LoadedUserPrefs load_user_prefs(const std::filesystem::path& file) {
    auto text = read_text_file(file);
    if (!text) {
        const FileError& error = text.error();
        // A missing file is normal, as before the first save, so it gives the defaults without a
        // message.
        if (error.kind == FileErrorKind::NotFound) return {default_user_prefs(), std::nullopt};
        return {default_user_prefs(),
                fmt::format("Could not read {}: {}; using default preferences.", file.string(), error.reason)};
    }
    auto prefs = parse_user_prefs_text(*text);
    if (!prefs) {
        return {default_user_prefs(), fmt::format("Ignoring invalid {}: {}; using default preferences.", file.string(),
                                                  prefs.error().text())};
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
    // Checking the finished text covers the strings of all written fields in one pass.
    if (!is_valid_utf8(text)) return unexpected(std::string("a text in the settings isn't valid Unicode"));
    return text;
}

bool same_user_prefs(const UserPrefs& a, const UserPrefs& b) { return same_record(a, b); }

UserPrefsSave save_user_prefs(const std::filesystem::path& data_folder, const UserPrefs& snapshot, UserPrefs& saved) {
    // The result then has neither the written flag nor an error line, which tells "nothing to do"
    // from a save and from a failure.
    if (same_user_prefs(snapshot, saved)) return {};
    const auto path = data_folder / kUserPrefsFileName;
    UserPrefsSave outcome;
    auto text = serialize_user_prefs(snapshot);
    if (!text) {
        outcome.error_line = fmt::format("Failed to save preferences to {}: {}", path.string(), text.error());
    } else if (auto written = write_file_atomically(path, *text); !written) {
        outcome.error_line = fmt::format("Failed to save preferences to {}: {}", path.string(), written.error().text());
    } else {
        outcome.written = true;
    }
    // Taken over after a failure too: the same snapshot isn't tried again and its error comes up
    // once, while the next changed preference causes a new attempt.
    saved = snapshot;
    return outcome;
}

AgentMode agent_mode_from_text(std::string_view text) {
    if (text == "auto-edits") return AgentMode::AutoEdits;
    if (text == "plan") return AgentMode::Plan;
    return AgentMode::Ask;
}

std::string_view agent_mode_text(AgentMode mode) {
    switch (mode) {
        case AgentMode::AutoEdits: return "auto-edits";
        case AgentMode::Plan: return "plan";
        case AgentMode::Ask: break;
    }
    // The default mode is stored as an empty text, which agent_mode_from_text reads back as Ask
    // like any text it doesn't know.
    return "";
}

ClaudeConnection claude_connection_from_text(std::string_view text) {
    return text == "api-key" ? ClaudeConnection::ApiKey : ClaudeConnection::SignIn;
}

// SignIn becomes an empty text, and the reader above turns that back into SignIn.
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
    // Empty stands for Anthropic, the reader's fallback, so the value survives a save and a load.
    return "";
}

std::string_view coding_agent_from_text(std::string_view text) {
    for (std::string_view id : kAcpAgentIds) {
        // Returns the table's entry, not the argument, so the result doesn't depend on how long
        // the caller's text lives.
        if (id == text) return id;
    }
    return kClaudeAgentId;
}

std::size_t own_agent_from_text(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kOwnAgents); ++i) {
        if (kOwnAgents[i].id == text) return i;
    }
    // An unknown id gives the first entry, so the result can index kOwnAgents without a check for
    // "not found".
    return 0;
}

}  // namespace skv
