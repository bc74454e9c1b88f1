/*
 * Builds the report of a run from the developer log and the run's inputs, and turns it into JSON.
 * assemble_run_report walks the log rows from the run's mark, sorts them into errors and warnings,
 * corrects the error totals with the counters noted at the mark, and then moves the remaining
 * inputs into the report. write_run_report_json makes the text, and run_report_to_value parses
 * that same text, so both forms carry the same content. The JsonKind members define how two small
 * field types are read and written.
 */
#include "skv/app/report/run_report.h"

#include <algorithm>

#include "skv/app/common/app_version.h"
#include "skv/app/report/run_report_json.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

using unicode::starts_with;

}  // namespace

JsonResult<NullableText> JsonKind<NullableText>::read(JsonTextReader& reader) {
    return NullableText{SKV_TRY(JsonKind<std::optional<std::string>>::read(reader))};
}

JsonResult<NullableText> JsonKind<NullableText>::read(const JsonValue& value) {
    return NullableText{SKV_TRY(JsonKind<std::optional<std::string>>::read(value))};
}

// A missing text is written as null, which keeps it distinct from an empty string.
void JsonKind<NullableText>::write(JsonWriter& writer, const NullableText& text) {
    if (text.value) {
        writer.write_string(*text.value);
    } else {
        writer.write_null();
    }
}

JsonResult<NotLoadingPair> JsonKind<NotLoadingPair>::read(JsonTextReader& reader) {
    std::vector<std::string> items = SKV_TRY(JsonKind<std::vector<std::string>>::read(reader));
    // Exactly two strings are accepted, addon first and reason second; a longer array is an error
    // too, not cut short.
    if (items.size() != 2) return unexpected(JsonError{"expected a pair of strings"});
    return NotLoadingPair{std::move(items[0]), std::move(items[1])};
}

JsonResult<NotLoadingPair> JsonKind<NotLoadingPair>::read(const JsonValue& value) {
    std::vector<std::string> items = SKV_TRY(JsonKind<std::vector<std::string>>::read(value));
    if (items.size() != 2) return unexpected(JsonError{"expected a pair of strings"});
    return NotLoadingPair{std::move(items[0]), std::move(items[1])};
}

// Writes the form both readers expect, such as ["MyAddon","INTERFACE_VERSION"].
void JsonKind<NotLoadingPair>::write(JsonWriter& writer, const NotLoadingPair& pair) {
    writer.begin_array();
    writer.write_string(pair.addon);
    writer.write_string(pair.reason);
    writer.end_array();
}

// Takes the inputs by value because it moves their strings and lists into the report. Whatever
// still has to be read from an input must be read before its move.
RunReport assemble_run_report(const DevLog& log, RunReportInputs inputs) {
    RunReport report;
    std::uint64_t listed_occurrences = 0;
    // Rows the cap already dropped are gone; the walk starts at the oldest kept.
    const std::uint64_t from_mark = inputs.mark > log.dropped ? inputs.mark - log.dropped : 0;
    // The mark counts dropped rows as well. With mark 120, 100 rows dropped and 40 kept, the walk
    // starts at index 20; with mark 80 it starts at 0. The minimum turns a mark past the end into
    // an empty walk.
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(from_mark, log.entries.size()));
    for (std::size_t i = start; i < log.entries.size(); ++i) {
        const DevLogEntry& entry = log.entries[i];
        // `repeats` runs parallel to `entries` and counts the repeats after the first occurrence,
        // hence the + 1.
        const std::uint64_t occurrences = log.repeats[i].count + 1;
        const auto& category = entry.category.value;
        if (entry.category.kind() == DevLogCategory::Kind::LuaError) {
            // Blizzard errors are just counted. An addon error whose text equals a load error is
            // left out here, as the report lists load errors separately.
            if (is_blizzard_row(entry)) {
                report.blizzard_ui_errors += occurrences;
            } else if (std::find(inputs.load_errors.begin(), inputs.load_errors.end(), entry.text) ==
                       inputs.load_errors.end()) {
                report.runtime_errors.push_back(entry.text);
                listed_occurrences += occurrences;
            }
        } else if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&category)) {
            if (starts_with(api->caller_source, "Blizzard_")) {
                report.blizzard_ui_warnings += occurrences;
                continue;
            }
            auto& items = report.unimplemented_api_warnings;
            // One item stands for each pair of API and caller; further rows add to its count, and
            // the default return of the first row stays.
            auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                return item.api == api->api_name && item.caller == api->caller_source;
            });
            if (found != items.end()) {
                found->count += occurrences;
            } else {
                items.push_back({api->api_name, api->caller_source, api->default_return, occurrences});
            }
        } else if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&category)) {
            if (starts_with(ui->source_location, "Blizzard_")) {
                report.blizzard_ui_warnings += occurrences;
                continue;
            }
            const std::string prefix = ui->source_location + ": ";
            // The location has its own field, so it is cut from the message: "Foo.xml:12: bad
            // anchor" at "Foo.xml:12" leaves "bad anchor".
            std::string message = starts_with(entry.text, prefix) ? entry.text.substr(prefix.size()) : entry.text;
            auto& items = report.ui_definition_warnings;
            auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                return item.location == ui->source_location && item.message == message;
            });
            if (found != items.end()) {
                ++found->count;
            } else {
                items.push_back({ui->source_location, std::move(message), 1});
            }
        }
    }
    // The rows the cap dropped took their errors with them: with the counts
    // noted at the mark, every error of the run is counted, listed or not.
    report.runtime_error_occurrences = listed_occurrences;
    // Suppose the counts since the mark are 15 errors, 3 of them Blizzard's and 2 load errors.
    // That leaves 12 addon errors and 10 runtime errors; if the walk listed 7, then 3 are reported
    // as unlisted. Without counts from the mark, the totals of the walk stand and nothing is
    // unlisted.
    if (const std::optional<DevLogErrorCounts>& at_mark = inputs.error_counts_at_mark) {
        const DevLogErrorCounts& now = inputs.error_counts_now;
        const auto since = [](std::uint64_t later, std::uint64_t earlier) {
            // Gives 0 when the counter is lower than at the mark, as an unsigned subtraction would
            // wrap to a huge number.
            return later > earlier ? later - earlier : 0;
        };
        const std::uint64_t all = since(now.all, at_mark->all);
        // The limits here and on the load errors keep the subtractions that follow from going
        // below zero.
        report.blizzard_ui_errors = std::min(all, since(now.blizzard, at_mark->blizzard));
        const std::uint64_t addons = all - report.blizzard_ui_errors;
        const std::uint64_t load_errors = std::min(addons, since(now.load, at_mark->load));
        // Never less than what was listed, so the unlisted count below can't wrap.
        report.runtime_error_occurrences = std::max(listed_occurrences, addons - load_errors);
    }
    report.runtime_errors_unlisted = report.runtime_error_occurrences - listed_occurrences;
    // The order no longer depends on when the warnings were logged. The merging left no two items
    // with the same key, so an unstable sort still gives one fixed result.
    std::sort(report.unimplemented_api_warnings.begin(), report.unimplemented_api_warnings.end(),
              [](const auto& a, const auto& b) { return std::tie(a.api, a.caller) < std::tie(b.api, b.caller); });
    std::sort(report.ui_definition_warnings.begin(), report.ui_definition_warnings.end(),
              [](const auto& a, const auto& b) {
                  return std::tie(a.location, a.message) < std::tie(b.location, b.message);
              });

    report.skv_version = std::string(kSkvVersion);
    report.generated_at_unix = inputs.generated_at_unix;
    report.workspace_addon = NullableText{std::move(inputs.workspace_addon)};
    report.filter = std::move(inputs.filter);
    report.loadout = std::move(inputs.loadout);
    report.loaded_addons = std::move(inputs.loaded_addons);
    // Must run before `not_loading` is moved away below. An out-of-date addon appears in both
    // lists.
    for (const auto& pair : inputs.not_loading) {
        if (pair.reason == "INTERFACE_VERSION") report.skipped_out_of_date.push_back(pair.addon);
    }
    report.not_loading = std::move(inputs.not_loading);
    report.client_build = NullableText{std::move(inputs.client_build)};
    report.install_problem = std::move(inputs.install_problem);
    report.documented_apis = inputs.documented_apis;
    // Counted before the tests are moved; the failed count is the rest.
    report.passed = static_cast<std::uint64_t>(
        std::count_if(inputs.tests.begin(), inputs.tests.end(), [](const TestResult& t) { return t.passed; }));
    report.failed = inputs.tests.size() - report.passed;
    report.tests = std::move(inputs.tests);
    report.load_errors = std::move(inputs.load_errors);
    // A run without a passing test is no success, even if nothing failed. Load errors prevent
    // success, but runtime errors don't.
    report.success = report.passed > 0 && report.failed == 0 && report.load_errors.empty();
    report.vm_reload_ms = inputs.vm_reload_ms;
    report.vm_generation = inputs.vm_generation;
    report.conflicts = std::move(inputs.conflicts);
    return report;
}

std::string write_run_report_json(const RunReport& report) {
    std::string text = write_json_pretty(report);
    // Every byte that breaks UTF-8 lies inside a string, as the JSON syntax
    // itself is ASCII, so repairing the whole text repairs just those strings.
    if (!unicode::is_valid_utf8(text)) return unicode::utf8_lossy(text);
    return text;
}

// Goes through the text instead of building the value directly, so strings with broken UTF-8
// arrive already repaired.
Result<JsonValue, std::string> run_report_to_value(const RunReport& report) {
    const std::string text = write_run_report_json(report);
    auto value = parse_json_text(text);
    if (!value) return unexpected(value.error().text());
    return std::move(value).value();
}

}  // namespace skv
