#pragma once
// The run report: the machine-readable outcome of a test run, its JSON
// form (the `--report-json` file, the agent tool's answer, what a package
// check reads back) and its assembly from the dev log's rows of the run.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/core/dev_log_category.h"
#include "skv/core/json_fwd.h"
#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

// A text that is written as null when absent, in records that leave
// other absent values out.
struct NullableText {
    std::optional<std::string> value;
    bool operator==(const NullableText&) const = default;
};

struct TestResult {
    std::string name;
    std::optional<std::string> file;
    bool passed = false;
    NullableText message;
    std::optional<std::string> traceback;

    bool operator==(const TestResult&) const = default;
};

struct UnimplementedApiWarningItem {
    std::string api;
    std::string caller;
    std::string default_return;
    std::uint64_t count = 0;

    bool operator==(const UnimplementedApiWarningItem&) const = default;
};

struct UiDefinitionWarningItem {
    std::string location;
    std::string message;
    std::uint64_t count = 0;

    bool operator==(const UiDefinitionWarningItem&) const = default;
};

// [addon name, reason]
struct NotLoadingPair {
    std::string addon;
    std::string reason;
    bool operator==(const NotLoadingPair&) const = default;
};

struct RunReport {
    std::string skv_version;
    std::uint64_t generated_at_unix = 0;
    NullableText workspace_addon;
    std::optional<std::string> filter;
    std::string loadout;
    std::vector<std::string> loaded_addons;
    std::vector<std::string> skipped_out_of_date;
    std::vector<NotLoadingPair> not_loading;
    // Null while no install is mounted, also when its client was found but
    // its storage didn't open; `install_problem` then says why.
    NullableText client_build;
    std::optional<std::string> install_problem;
    std::uint64_t documented_apis = 0;
    bool success = false;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::vector<TestResult> tests;
    std::vector<std::string> load_errors;
    std::vector<std::string> runtime_errors;
    // How many runtime errors the run had, repeats included, and how many of
    // them no listed text stands for: the dev log keeps 5,000 rows, and an
    // error whose stack keeps changing starts only a few.
    std::uint64_t runtime_error_occurrences = 0;
    std::uint64_t runtime_errors_unlisted = 0;
    std::uint64_t blizzard_ui_errors = 0;
    std::uint64_t blizzard_ui_warnings = 0;
    double vm_reload_ms = 0;
    std::uint64_t vm_generation = 0;
    std::vector<UnimplementedApiWarningItem> unimplemented_api_warnings;
    std::vector<UiDefinitionWarningItem> ui_definition_warnings;
    std::vector<ConflictRecord> conflicts;
};

// What the assembly takes besides the dev log; the world and the load
// outcome supply these.
struct RunReportInputs {
    std::vector<TestResult> tests;
    std::optional<std::string> filter;
    // The dev log's row number before the run's reload.
    std::uint64_t mark = 0;
    // The log's Lua error counts at the mark and now, when the mark's were
    // noted: the errors are counted from them, past the rows the cap
    // dropped. Without them, from the rows kept.
    std::optional<DevLogErrorCounts> error_counts_at_mark;
    DevLogErrorCounts error_counts_now;
    std::vector<std::string> load_errors;
    std::optional<std::string> workspace_addon;
    std::string loadout;
    std::vector<std::string> loaded_addons;
    std::vector<NotLoadingPair> not_loading;
    std::optional<std::string> client_build;
    std::optional<std::string> install_problem;
    std::uint64_t documented_apis = 0;
    double vm_reload_ms = 0;
    std::uint64_t vm_generation = 0;
    std::vector<ConflictRecord> conflicts;
    std::uint64_t generated_at_unix = 0;
};

RunReport assemble_run_report(const DevLog& log, RunReportInputs inputs);

// The pretty JSON text of the `--report-json` file. Texts that aren't UTF-8
// (an addon's Lua sees bytes, and its messages may quote them) are written
// with U+FFFD for their broken parts, so the file is always valid JSON text.
std::string write_run_report_json(const RunReport& report);
// The same as an in-memory value (its objects keep their keys sorted).
Result<JsonValue, std::string> run_report_to_value(const RunReport& report);

}  // namespace skv
