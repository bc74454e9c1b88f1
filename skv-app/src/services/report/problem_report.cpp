/*
 * Gathers what a problem report needs from the running program, turns it into a set of named text
 * and image files, and packs them into a zip. In the window's path, opening a report fixes its id,
 * options and redactions, a screenshot wait may delay showing it, and the collected files can then
 * be previewed, saved or condensed into a short text. The command line path builds its own options
 * and runs the same collecting, summary and zip steps in one call. Attachments are collected
 * before the summary, because the summary lists their names and sizes. Names and paths are
 * redacted as the files are built, while stored API keys are replaced in a separate pass just
 * before the zip is written.
 */
#include "skv/app/report/problem_report.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <utility>
#include <variant>

#include "common/cli_support.h"
#include "platform/system_release.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_chat.h"
#include "skv/app/agent/agent_summaries.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/common/app_version.h"
#include "skv/app/common/byte_size.h"
#include "skv/app/companion/companion_import.h"
#include "skv/app/companion/companion_judgement.h"
#include "skv/app/loading/loading.h"
#include "skv/app/report/png_encoder.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/record_files.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/core/world_state.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Names found in several places share these placeholders, so a reader of the report can't tell one
// character or realm from another by them.
constexpr std::string_view kCharacter = "<character>";
constexpr std::string_view kRealm = "<realm>";

// All and None decide without looking at the entry. Only ErrorsAndWarnings falls out of the switch
// to the category test below, which keeps Lua errors, unimplemented API warnings and UI definition
// warnings and drops the other kinds.
bool in_scope(const DevLogEntry& entry, DevLogScope scope) {
    switch (scope) {
        case DevLogScope::All: return true;
        case DevLogScope::None: return false;
        case DevLogScope::ErrorsAndWarnings: break;
    }
    const DevLogCategory::Kind kind = entry.category.kind();
    return kind == DevLogCategory::Kind::LuaError || kind == DevLogCategory::Kind::UnimplementedApiWarning ||
           kind == DevLogCategory::Kind::UiDefinitionWarning;
}

std::string redacted_if(bool redact, std::string text, const std::vector<Redaction>& redactions) {
    if (!redact) return text;
    return redact_report_text(text, redactions);
}

// Builds errors.md from the last captured crash, if asked for, followed by the picked errors. An
// empty result means there is nothing to attach, and the caller then leaves the file out, so the
// heading is added only at the end.
std::string errors_markdown(const ReportSources& sources, const ReportOptions& options) {
    std::string body;
    if (options.include_captured_crash && sources.world) {
        const lua::CapturedCrash& crash = sources.world->last_crash();
        // A crash counts as captured when it has a message or at least one stack frame; with
        // neither, no crash section is written.
        if (crash.error_message || !crash.frames.empty()) {
            body += format_captured_crash_markdown(crash.error_message, crash.frames, crash.blizzard);
        }
    }
    for (const ErrorRow* error : error_rows_newest_first(sources.dev_log.errors)) {
        // Errors are picked by their first line, the same text that open_problem_report and
        // write_bug_report_zip put in the set.
        if (!options.picked_errors.contains(error->first_line)) continue;
        const std::uint64_t occurrences = occurrences_since(*error, options.reported_load);
        // An error picked earlier may not have happened again since the reported load began. It is
        // skipped, so that the section never says it happened 0 times.
        if (occurrences == 0) continue;
        body +=
            fmt::format("\n## {}{}\n\nHappened {} time(s), last at {}.\n\n```\n{}\n```\n", error->first_line,
                        is_blizzard_error(*error) ? " (Blizzard UI)" : "", occurrences, error->last_at, error->text);
    }
    if (body.empty()) return body;
    return "# Errors\n" + body;
}

std::string on_off(bool value) { return value ? "on" : "off"; }

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: bytes of 0x80 and above would compare as
                // negative and be escaped one by one, breaking up multi-byte UTF-8 characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The words written here are the report's own and don't all match the enumerators: NotRecorded is
// written as Missing. A kind outside the switch gets the same word.
std::string state_debug_form(const DataTypeState& state) {
    switch (state.kind) {
        case DataTypeStateKind::Current: return "Current";
        case DataTypeStateKind::OutOfDate: return "OutOfDate(" + debug_quoted(state.text) + ")";
        case DataTypeStateKind::Unreadable: return "Unreadable(" + debug_quoted(state.text) + ")";
        case DataTypeStateKind::NotRecorded: break;
    }
    return "Missing";
}

// As with the state, the written words differ from the enumerators in places: OtherClient becomes
// OtherTarget with the other target quoted, and NoClient becomes Unknown.
std::string match_debug_form(const ClientMatch& match) {
    switch (match.kind) {
        case ClientMatch::Kind::Same: return "Same";
        case ClientMatch::Kind::OtherBuild: return "OtherBuild";
        case ClientMatch::Kind::OtherClient: return "OtherTarget(" + debug_quoted(match.other_target) + ")";
        case ClientMatch::Kind::NoClient: break;
    }
    return "Unknown";
}

std::string_view clock_speed_name(SimulationClockSpeed speed) {
    switch (speed) {
        case SimulationClockSpeed::Quarter: return "Quarter";
        case SimulationClockSpeed::Paused: return "Paused";
        case SimulationClockSpeed::Normal: break;
    }
    return "Normal";
}

// Lists the addons that aren't Blizzard's as a Markdown table; the summary gives Blizzard's as
// counts instead. The heading row is added only once there is a row to put under it.
std::string addon_table(const AddonRegistry& registry) {
    std::string rows;
    for (const auto& [name, addon] : registry.addons) {
        if (addon.origin == AddonOrigin::Blizzard) continue;
        // Being disabled is tested first, so a disabled addon that also carries a load state shows
        // as disabled and not with the reason it didn't load.
        const std::string state = !addon.enabled   ? std::string("disabled")
                                  : addon.load_state ? "not loading: " + *addon.load_state
                                                     : std::string("loaded");
        if (!rows.empty()) rows += "\n";
        // A .toc without a Version line has none to show; the client's
        // default would pass for one.
        const std::string version = declared_toc_version(addon);
        rows += fmt::format("| {} | {} | {} | {} |", name, version.empty() ? "-" : version,
                            addon.origin == AddonOrigin::Installed ? "installed" : "workspace", state);
    }
    if (rows.empty()) return "No addons.\n";
    return "| Addon | Version | From | State |\n|---|---|---|---|\n" + rows + "\n";
}

std::string companion_section(const CompanionImportStatus& status) {
    std::string text;
    // An empty list of data types is taken to mean that no check was made, so it is tested before
    // the installed version, whose absence would otherwise read as the addon not being installed.
    if (status.data_types.empty()) {
        text = "Not checked (no client mounted).\n";
    } else if (!status.installed_version) {
        text = "Not installed in the mounted client.\n";
    } else {
        text = fmt::format("Installed: {}\n", *status.installed_version);
    }
    // The entries are listed even when the addon isn't installed. One with nothing recorded and no
    // client to compare with reads "Missing, Unknown (-): " followed by its note, if it has one.
    for (const DataTypeImport& entry : status.data_types) {
        text += fmt::format("- {}: {}, {} ({}): {}\n", entry.name, state_debug_form(entry.state),
                            match_debug_form(entry.client_match), entry.recorded_on.value_or("-"),
                            entry.note.value_or(""));
    }
    return text;
}

// The counts the window shows: the Errors tab's distinct errors with their
// occurrences, and the warnings told apart as the command line tells them,
// so that an error raised at every frame or a reload that warns again does
// not swell them.
struct LogCounts {
    // The plain counts leave Blizzard's out, so a total is the sum of a plain field and its
    // Blizzard counterpart.
    std::uint64_t errors = 0, error_occurrences = 0, blizzard_errors = 0, blizzard_error_occurrences = 0;
    std::uint64_t warnings = 0, blizzard_warnings = 0, blizzard_warning_occurrences = 0;
};

// Counts what happened since the given start in three steps: the error rows still held, then
// corrections for the rows the cap dropped, then the warnings. The error steps must keep this
// order, since the later ones add to or raise the numbers of the first.
LogCounts count_log_rows(const DevLog& log, const DevLogStart& from) {
    LogCounts counts;
    for (const ErrorRow& error : log.errors.rows) {
        const std::uint64_t occurrences = occurrences_since(error, from);
        if (occurrences == 0) continue;
        const bool blizzard = is_blizzard_error(error);
        ++(blizzard ? counts.blizzard_errors : counts.errors);
        (blizzard ? counts.blizzard_error_occurrences : counts.error_occurrences) += occurrences;
    }
    // An error storm outgrows the Errors record: the errors its cap dropped
    // since the start count too, and the occurrences are those the record
    // counted as they came, held or not, as the run report counts them.
    const auto since = [](std::uint64_t later, std::uint64_t earlier) { return later > earlier ? later - earlier : 0; };
    // The differences are taken through since, which gives 0 when the later value is the smaller
    // one. A plain unsigned subtraction would wrap to a huge count there.
    const ErrorRows& errors = log.errors;
    const std::uint64_t dropped = since(errors.dropped, from.errors_dropped);
    // Capped by the total so that the subtraction for the other errors can't wrap. With 12 dropped
    // since the start, 5 of them Blizzard's, 5 go to blizzard_errors and 7 to errors.
    const std::uint64_t dropped_blizzard =
        std::min(dropped, since(errors.dropped_blizzard, from.blizzard_errors_dropped));
    counts.blizzard_errors += dropped_blizzard;
    counts.errors += dropped - dropped_blizzard;
    // The clocks advance with occurrences, including those whose row is gone. If the error clock
    // went from 100 to 120 and Blizzard's from 30 to 35, 5 occurrences are Blizzard's and 15 are
    // not.
    const std::uint64_t all = since(errors.clock, from.error_clock);
    const std::uint64_t blizzard = std::min(all, since(errors.blizzard_clock, from.blizzard_clock));
    // The larger of the two figures is kept, so the clocks can raise the sum over the held rows
    // but never lower it.
    counts.blizzard_error_occurrences = std::max(counts.blizzard_error_occurrences, blizzard);
    counts.error_occurrences = std::max(counts.error_occurrences, all - blizzard);
    counts.warnings = dev_log_addon_warnings(log, from.row);
    counts.blizzard_warnings = dev_log_blizzard_warnings(log, from.row);
    // The command line and the JSON report count Blizzard's warnings by
    // occurrence: the summary gives both, each named.
    const std::uint64_t skipped = from.row > log.dropped ? from.row - log.dropped : 0;
    // The start's row number counts dropped rows too, while the index counts only those held. With
    // a start at row 120 and 100 rows dropped, counting begins at index 20; once 120 or more are
    // dropped, it begins at 0. The repeats run parallel to the entries, so the loop stops at the
    // end of the shorter list.
    for (std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(skipped, log.entries.size()));
         i < log.entries.size() && i < log.repeats.size(); ++i) {
        const auto& category = log.entries[i].category.value;
        const bool warning = std::holds_alternative<DevLogCategory::UnimplementedApiWarning>(category) ||
                             std::holds_alternative<DevLogCategory::UiDefinitionWarning>(category);
        if (warning && is_blizzard_row(log.entries[i])) {
            // The repeat count leaves out the first time the row was logged, hence the one added:
            // a row repeated 4 times stands for 5 occurrences.
            counts.blizzard_warning_occurrences += log.repeats[i].count + 1;
        }
    }
    return counts;
}

// A file as it is, up to the size the program reads whole.
std::optional<std::string> read_report_file_bytes(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // A missing file, one whose size can't be told and one over the limit all give nothing, and
    // this is settled before any memory is set aside for the contents.
    if (ec || size > kMaxRecordFileSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk after its size was taken, so the buffer is cut to what was read;
    // otherwise the text would end in zero bytes. Anything appended in the meantime is left out.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Both text limits count characters, not bytes, so that a cut doesn't fall inside a UTF-8
// character.
constexpr std::size_t kPreviewChars = 10'000;
constexpr std::size_t kSummaryDescriptionChars = 400;
constexpr double kScreenshotWaitSeconds = 1.0;

}  // namespace

// Prepares a new report in a local value and moves it over the old one at the end, so the
// description, screenshot and save result of an earlier report don't carry over.
void open_problem_report(ProblemReport& problem_report, const ReportSources& sources, const ReportSource& source,
                         const ReportOpening& opening) {
    ProblemReport report;
    switch (source.kind) {
        case ReportSource::Kind::Plain: break;
        case ReportSource::Kind::ErrorPicked: report.options.picked_errors.insert(source.text); break;
        case ReportSource::Kind::CrashPicked: report.options.include_captured_crash = true; break;
        // The crash prompt concerns a crash file left on disk, whose path comes in source.text.
        // The screenshot, world state and dev log would show the present run instead, so they are
        // switched off.
        case ReportSource::Kind::CrashPrompt:
            report.options.include_screenshot = false;
            report.options.include_world_state = false;
            report.options.include_crash_file = true;
            report.options.dev_log_scope = DevLogScope::None;
            report.crash_file = path_from_utf8(source.text);
            break;
    }
    report.report_id = new_report_id();
    // Collected once at opening and kept in the report, so preview, save and summary text replace
    // the same names even if another character is loaded meanwhile.
    report.redactions = collect_redactions(sources);
    // A width or height of zero means the size isn't known, and the summary then has no window
    // line. 1280 by 720 at 1.5 gives "1280x720 points at 1.50 pixels per point".
    if (opening.width > 0 && opening.height > 0) {
        report.window_description = fmt::format("{:.0f}x{:.0f} points at {:.2f} pixels per point", opening.width,
                                                opening.height, opening.pixels_per_point);
    }
    report.screenshot_requested_at = opening.screenshot_requested_at;
    // Without a requested screenshot the report opens at once. Otherwise opening is left to
    // follow_report_screenshot, once the picture has come or the wait is over.
    if (!report.screenshot_requested_at) {
        report.options.include_screenshot = false;
        report.open = true;
    }
    problem_report = std::move(report);
}

// Meant to be called repeatedly while a screenshot is pending. It returns true as long as the
// caller should go on waiting, and false once the report is open or if no screenshot was
// requested.
bool follow_report_screenshot(ProblemReport& report, const CapturedImage* picture,
                              const std::optional<CropRect>& canvas_pixels, std::chrono::steady_clock::time_point now) {
    if (!report.screenshot_requested_at) return false;
    if (picture != nullptr && canvas_pixels) {
        if (auto png = encode_png(*picture, *canvas_pixels)) {
            report.screenshot = ReportScreenshot{std::move(png->bytes), png->width, png->height};
        }
    }
    const double waited = std::chrono::duration<double>(now - *report.screenshot_requested_at).count();
    // Only a missing picture prolongs the wait. After 0.4 seconds without one the answer is still
    // true; after 1.0 the report opens without it. A picture that has arrived ends the wait even
    // if there was no canvas area to crop to or encoding it failed.
    if (picture == nullptr && waited < kScreenshotWaitSeconds) return true;
    report.screenshot_requested_at.reset();
    // The option is cleared when there is no image, so the report doesn't offer an attachment that
    // can't be made.
    if (!report.screenshot) report.options.include_screenshot = false;
    report.open = true;
    return false;
}

// Gathers the texts that identify the user from the home folder, the loaded character, the
// recorded characters, the preferences, the simulated world and the client's WTF folder. The same
// name may turn up in several of these and is passed on each time.
std::vector<Redaction> collect_redactions(const ReportSources& sources) {
    std::vector<Redaction> list;
    if (auto home = platform::home_folder_text()) add_redaction(list, *home, platform::home_folder_placeholder());
    const EngineWorldState* state = sources.load ? &sources.load->world_state : nullptr;
    if (state && state->character) {
        add_redaction(list, state->character->name, kCharacter);
        add_redaction(list, state->character->realm, kRealm);
    }
    for (const CharacterRecord& character : sources.recorded_characters) {
        add_redaction(list, character.name, kCharacter);
        add_redaction(list, character.realm, kRealm);
    }
    if (sources.prefs.character) {
        const std::string& named = *sources.prefs.character;
        // The preference holds a name, optionally followed by a dash and a realm. The split is at
        // the first dash, so "Anna-Two-Words" gives "Anna" and "Two-Words". Without a dash, substr
        // takes the whole text as the name and no realm is added.
        const std::size_t dash = named.find('-');
        add_redaction(list, named.substr(0, dash), kCharacter);
        if (dash != std::string::npos) add_redaction(list, named.substr(dash + 1), kRealm);
    }
    if (state) {
        // Names equal to the defaults belong to nobody. Redacting them would hide harmless text
        // and suggest that a real character had been loaded.
        const EngineWorldState defaults;
        if (state->player.name != defaults.player.name) add_redaction(list, state->player.name, kCharacter);
        if (state->realm_name != defaults.realm_name) add_redaction(list, state->realm_name, kRealm);
        for (const FakePlayer& player : state->fake_players) {
            add_redaction(list, player.name, "<fake player>");
            add_redaction(list, player.realm, kRealm);
        }
    }
    if (!sources.install_path.empty()) {
        // The WTF folder lies under the folder of the client's product, so nothing is added for a
        // target that maps to no known folder.
        if (auto folder = client_folder_and_product(sources.client_target)) {
            add_wtf_redactions(list, path_from_utf8(sources.install_path) / folder->first);
        }
    }
    return list;
}

std::optional<fs::path> find_install_log(const fs::path& data_folder) {
    fs::path path = data_folder / "updates" / "install.log";
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

// Writes one line per row that passes both the scope and the Blizzard filter. When rows were
// dropped, the notice about them comes first, so the text isn't empty even if no row passes.
std::string report_dev_log_text(const DevLog& log, const ReportOptions& options) {
    std::string text;
    if (log.dropped > 0) {
        text = fmt::format("({} older rows were dropped; the log keeps the last {})", log.dropped, kDevLogCap);
    }
    const std::size_t rows = std::min(log.entries.size(), log.repeats.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const DevLogEntry& entry = log.entries[i];
        if (!in_scope(entry, options.dev_log_scope)) continue;
        if (!options.include_blizzard_rows && is_blizzard_row(entry)) continue;
        const DevLogRepeat& repeat = log.repeats[i];
        if (!text.empty()) text += "\n";
        // The count is written only for rows that have a last time. A repeat count of 4 shows as
        // x5, since the first occurrence is not part of it.
        if (repeat.last_at) {
            text += fmt::format("[{}] {} (x{}, last at {})", entry.time, entry.text, repeat.count + 1, *repeat.last_at);
        } else {
            text += fmt::format("[{}] {}", entry.time, entry.text);
        }
    }
    return text;
}

// Builds the optional files in a fixed order. A source that is absent, empty or unreadable leaves
// its file out without failing the report.
std::vector<ReportFile> collect_report_attachments(const ReportSources& sources, const ReportOptions& options,
                                                   const std::optional<fs::path>& crash_file,
                                                   const std::optional<ReportScreenshot>& screenshot,
                                                   const std::vector<Redaction>& redactions) {
    std::vector<ReportFile> files;
    // The text files all go in through this helper, so none can miss the redaction. The screenshot
    // bypasses it, because replacing text inside PNG bytes would damage the image.
    const auto add_text = [&](std::string name, std::string text) {
        files.push_back({std::move(name), redacted_if(options.redact, std::move(text), redactions)});
    };
    if (std::string errors = errors_markdown(sources, options); !errors.empty())
        add_text("errors.md", std::move(errors));
    if (options.dev_log_scope != DevLogScope::None) {
        std::string text = report_dev_log_text(sources.dev_log, options);
        // A scope that matches nothing still gives a file with a note in it, so the reader can
        // tell an empty log from one the user left out.
        add_text("dev_log.txt", text.empty() ? std::string("(No dev log rows in this scope.)") : std::move(text));
    }
    if (screenshot && options.include_screenshot) files.push_back({"screenshot.png", screenshot->png});
    if (options.include_world_state && sources.load)
        add_text("world_state.json", engine_world_state_json(sources.load->world_state));
    if (crash_file && options.include_crash_file) {
        if (auto text = read_text_file(*crash_file)) add_text("skv_crash.txt", std::move(*text));
    }
    if (options.include_install_log) {
        if (auto path = find_install_log(sources.data_dir)) {
            // The log is read as raw bytes and may not be valid UTF-8; it is converted first,
            // because the redaction and the preview work on text.
            if (auto bytes = read_report_file_bytes(*path)) add_text("install.log", unicode::utf8_lossy(*bytes));
        }
    }
    if (options.include_agent_chat && sources.agent && !sources.agent->transcript.empty()) {
        add_text("agent_chat.md", export_chat_markdown(sources.agent->transcript));
    }
    return files;
}

std::string report_system_text() { return platform::operating_system_text(); }

// Writes report.md, which ties the other files together. The attachments must already be
// collected, as their names and byte sizes are listed at the end.
ReportFile write_report_summary(const ReportSources& sources, const ReportOptions& options, std::string_view report_id,
                                const std::vector<ReportFile>& attachments, const std::vector<Redaction>& redactions,
                                const std::optional<std::string>& window) {
    const UserPrefs& prefs = sources.prefs;
    std::string text = fmt::format("# SKV problem report {}\n\n## What happened\n\n", report_id);
    const std::string_view description = ascii::trim(options.description);
    text += description.empty() ? std::string_view("(no description)") : description;
    text += "\n\n## SKV\n\n";
    text += fmt::format("- Version: {} ({}; update channel {})\n", kSkvVersion,
                        is_source_checkout() ? "a source checkout" : "installed",
                        prefs.update_channel == UpdateChannel::Preview ? "Preview" : "Stable");
    text += fmt::format("- System: {}\n", report_system_text());
    text += fmt::format("- Graphics: {}\n", sources.graphics_description.value_or("not known (a CLI run)"));
    if (window) text += fmt::format("- Window: {}\n", *window);

    text += "\n## Client\n\n";
    text += fmt::format("- {} ({}; client target `{}`)\n", sources.install_mounted ? "mounted" : "not mounted",
                        sources.mount_status, sources.client_target);
    text += fmt::format("- Install path: {}\n", prefs.retail_install_path.empty() ? "none" : prefs.retail_install_path);

    text += "\n## Settings\n\n";
    const EngineWorldState* state = sources.load ? &sources.load->world_state : nullptr;
    text += fmt::format("- Blizzard UI: {}\n", on_off(prefs.load_blizzard_ui));
    text += fmt::format("- Simulation speed: {}\n",
                        clock_speed_name(state ? state->simulation_clock_speed : SimulationClockSpeed::Normal));
    text += fmt::format("- Display: {}x{} at UI scale {:.3f}{}\n", prefs.display.physical_width,
                        prefs.display.physical_height, prefs.display.ui_scale,
                        prefs.display_follows_game ? ", following the game's" : "");
    text += fmt::format("- Blizzard's Lua error frame: {}\n", on_off(prefs.show_blizzard_error_frame));
    text += fmt::format("- Addon loadout: {}\n",
                        loadout_label(sources.load ? sources.load->loadout_choice : LoadoutChoice::workspace()));

    text += "\n## Addons\n\n";
    if (const AddonEntry* addon = workspace_addon(sources.load->registry)) {
        text += fmt::format("Workspace addon: **{}** {}\n\n", addon->name, declared_toc_version(*addon));
    } else {
        text += "No workspace addon.\n\n";
    }
    // Blizzard's enabled addons, those that load on demand among them: the
    // run's own "Loaded N addon(s)" counts only what loaded, so the line
    // says which count it is.
    std::size_t blizzard_enabled = 0;
    // A subset of the enabled count, not an addition to it: 90 enabled with 60 on demand means 30
    // that don't load on demand. Disabled addons are in neither number.
    std::size_t blizzard_on_demand = 0;
    if (sources.load) {
        text += addon_table(sources.load->registry);
        for (const auto& [name, addon] : sources.load->registry.addons) {
            if (addon.origin != AddonOrigin::Blizzard || !addon.enabled) continue;
            ++blizzard_enabled;
            if (addon.load_on_demand) ++blizzard_on_demand;
        }
    } else {
        text += "No addons.\n";
    }
    text += fmt::format("\nBlizzard UI addons enabled: {} ({} of them load on demand)\n", blizzard_enabled,
                        blizzard_on_demand);

    text += "\n## World\n\n";
    if (state && state->character) {
        text += fmt::format("- A recorded character is loaded: level {} {}\n", state->character->level,
                            state->character->class_file);
    } else {
        text += "- No recorded character is loaded (SKV's neutral player)\n";
    }
    text += fmt::format("- Fake players: {}\n", state ? state->fake_players.size() : 0);
    text += fmt::format("- In combat: {}\n", state && state->in_combat_lockdown ? "yes" : "no");

    text += "\n## Companion addon\n\n";
    text += companion_section(sources.companion_import);

    text += "\n## Last load\n\n";
    text +=
        sources.load && !sources.load->last_summary.empty() ? sources.load->last_summary : std::string("No load yet.");
    text += "\n";
    text += fmt::format("\nLoad errors: {} ({} in the workspace addon); Blizzard UI load errors: {}\n",
                        sources.load ? sources.load->load_errors.size() : 0,
                        sources.load ? sources.load->workspace_error_count : 0,
                        sources.load ? sources.load->blizzard_ui_errors.size() : 0);

    const LogCounts counts = count_log_rows(sources.dev_log, options.reported_load);
    text += "\n## Counts\n\n";
    // A start row above zero means the log also holds rows from before the reported load. The note
    // explains why the counts can be smaller than what a reader finds in dev_log.txt.
    if (options.reported_load.row > 0) {
        text +=
            "Of the reported load alone: dev_log.txt holds an earlier load's rows too, above the row that "
            "marks where this one begins.\n\n";
    }
    text += fmt::format("- Errors: {} ({} occurrences)\n- Warnings: {}\n", counts.errors, counts.error_occurrences,
                        counts.warnings);
    text += fmt::format("- Blizzard UI errors: {} ({} occurrences)\n"
                        "- Blizzard UI warnings: {} distinct ({} occurrences)\n",
                        counts.blizzard_errors, counts.blizzard_error_occurrences, counts.blizzard_warnings,
                        counts.blizzard_warning_occurrences);
    text += fmt::format("- Dev log rows: {} ({} older ones dropped)\n", sources.dev_log.entries.size(),
                        sources.dev_log.dropped);

    text += "\n## In this report\n\n- report.md: this summary\n";
    for (const ReportFile& file : attachments) {
        text += fmt::format("- {}: {}\n", file.name, format_byte_size(file.bytes.size()));
    }
    text += options.redact ? "\nNames and paths that identify the user are redacted.\n"
                           : "\nNot redacted: the user chose to keep names and paths.\n";
    // Redaction runs once over the finished text, so it also covers the user's own description,
    // the install path and the load summary without each line having to see to it.
    return {"report.md", redacted_if(options.redact, std::move(text), redactions)};
}

// Replaces stored API keys in the finished files, in place. PNG files and files that aren't valid
// UTF-8 keep their bytes, since text replacement applies only to text.
void redact_report_api_keys(std::vector<ReportFile>& files, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    for (ReportFile& file : files) {
        if (file.name.ends_with(".png") || !unicode::is_valid_utf8(file.bytes)) continue;
        file.bytes = redact_api_keys(std::move(file.bytes), keys);
    }
}

// The zip is built in memory first, so a failure to build it returns before the target path is
// touched. Either failure comes back as a readable text.
Result<void, std::string> write_report_zip_file(const fs::path& path, const std::vector<ReportFile>& files,
                                                std::uint64_t unix_seconds) {
    const std::string zip = SKV_TRY(write_report_zip(files, unix_seconds));
    if (auto written = write_file_atomically(path, zip); !written) return unexpected(written.error().text());
    return {};
}

// Puts the summary first and the attachments after it. They are moved into the result only after
// the summary has read their sizes; moved earlier, they would be listed as empty.
std::vector<ReportFile> collect_report_files(const ReportSources& sources, const ProblemReport& report) {
    std::vector<ReportFile> attachments =
        collect_report_attachments(sources, report.options, report.crash_file, report.screenshot, report.redactions);
    std::vector<ReportFile> files{write_report_summary(sources, report.options, report.report_id, attachments,
                                                       report.redactions, report.window_description)};
    for (ReportFile& file : attachments) files.push_back(std::move(file));
    return files;
}

std::string report_preview_text(const std::vector<ReportFile>& files, std::string_view name,
                                const std::optional<ReportScreenshot>& screenshot) {
    const auto file = std::find_if(files.begin(), files.end(), [&](const ReportFile& f) { return f.name == name; });
    // An unknown name gives an empty text, which happens when an option was switched off while its
    // file was selected.
    if (file == files.end()) return {};
    if (file->name == "screenshot.png") {
        return fmt::format("PNG image, {}x{} pixels ({})", screenshot ? screenshot->width : 0,
                           screenshot ? screenshot->height : 0, format_byte_size(file->bytes.size()));
    }
    std::string text = unicode::is_valid_utf8(file->bytes) ? file->bytes : unicode::utf8_lossy(file->bytes);
    const std::size_t kept = unicode::first_chars_length(text, kPreviewChars);
    if (kept == text.size()) return text;
    // The rest is counted in the file's bytes, after the part shown.
    const std::size_t kept_bytes = std::min(kept, file->bytes.size());
    text.resize(kept);
    return fmt::format("{}\n\u2026 ({} more in the file)", text, format_byte_size(file->bytes.size() - kept_bytes));
}

// Writes the zip into the exports folder under the data folder and records the outcome in
// last_save, with an error text on failure and none on success. The files are taken by value, so
// the key replacement doesn't alter the caller's copies.
void save_problem_report(ProblemReport& report, DevLog& dev_log, const ReportSources& sources,
                         std::vector<ReportFile> files, std::uint64_t unix_seconds,
                         const std::function<void(const fs::path&)>& show) {
    const fs::path path = sources.data_dir / "exports" / report_zip_file_name(unix_seconds);
    // This doesn't depend on the redact option: a user who keeps names and paths in the report
    // still has the stored keys replaced.
    if (sources.agent) redact_report_api_keys(files, collect_stored_api_keys(*sources.agent));
    if (auto written = write_report_zip_file(path, files, unix_seconds); !written) {
        report.last_save = ReportSave{path, written.error()};
        return;
    }
    // Logged only after a successful write. The files were collected before this call, so the line
    // is not in the zip it speaks of.
    push_dev_log(dev_log, kWorkspaceLine,
                 fmt::format("Saved problem report {} to {}.", report.report_id, utf8_of_path(path)));
    show(path);
    report.last_save = ReportSave{path, std::nullopt};
}

// Builds the short text that goes along with the zip when it is sent: id, version, client status,
// the start of the description, one error and the file name.
std::string build_report_summary_text(const ProblemReport& report, const ReportSources& sources,
                                      std::uint64_t unix_seconds) {
    // After a successful save this is the name of the file that exists. Before one, or after a
    // failed one, it is the name a save at the given time would use.
    const std::string file_name = report.last_save && !report.last_save->error
                                      ? utf8_of_path(report.last_save->path.filename())
                                      : report_zip_file_name(unix_seconds);
    std::string text = fmt::format("**SKV problem report {}**\nSKV {} \u00B7 {} \u00B7 {}\n", report.report_id,
                                   kSkvVersion, sources.mount_status, report_system_text());
    const std::string_view description = ascii::trim(report.options.description);
    if (!description.empty()) {
        const std::size_t kept = unicode::first_chars_length(description, kSummaryDescriptionChars);
        text += description.substr(0, kept);
        if (kept < description.size()) text += "\u2026";
        text += "\n";
    }
    if (!report.options.picked_errors.empty()) {
        // Only the first picked error in the set's order is named, to keep the text short; the
        // attached errors.md covers the others.
        text += fmt::format("Error: `{}`\n", *report.options.picked_errors.begin());
    }
    text += fmt::format("File: {} (attached)\n", file_name);
    if (sources.agent) text = redact_api_keys(std::move(text), collect_stored_api_keys(*sources.agent));
    if (report.options.redact) text = redact_report_text(text, report.redactions);
    return text;
}

// The command line's way to a report, with no window, screenshot or crash file. Without a path
// nothing was asked for, and that counts as success.
Result<void, std::string> write_bug_report_zip(const std::optional<fs::path>& path, const ReportSources& sources,
                                               std::FILE* out, const DevLogStart& reported_load) {
    if (!path) return {};
    const std::string report_id = new_report_id();
    ReportOptions options;
    for (const ErrorRow& error : sources.dev_log.errors.rows) {
        // Nobody picks errors here, so those that occurred since the reported load are all taken,
        // by the first line that errors_markdown looks for.
        if (occurrences_since(error, reported_load) > 0) options.picked_errors.insert(error.first_line);
    }
    options.reported_load = reported_load;
    options.include_captured_crash = true;
    options.include_blizzard_rows = true;
    options.include_screenshot = false;
    options.include_world_state = true;
    options.dev_log_scope = DevLogScope::All;

    const std::vector<Redaction> redactions = collect_redactions(sources);
    std::vector<ReportFile> attachments =
        collect_report_attachments(sources, options, std::nullopt, std::nullopt, redactions);
    std::vector<ReportFile> files{write_report_summary(sources, options, report_id, attachments, redactions)};
    for (ReportFile& file : attachments) files.push_back(std::move(file));
    if (sources.agent) redact_report_api_keys(files, collect_stored_api_keys(*sources.agent));

    // A failed write returns its error from here, so the line below is printed only when the zip
    // exists.
    SKV_TRY(write_report_zip_file(*path, files, unix_seconds_now()));
    print_line(out, fmt::format("Wrote problem report {} to {}", report_id, utf8_of_path(*path)));
    return {};
}

}  // namespace skv
