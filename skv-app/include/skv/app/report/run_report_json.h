#pragma once
// The JSON names and field tables of the records in run_report.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/report/run_report.h"
#include "skv/core/dev_log_category_json.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonKind<NullableText> {
    static std::string expected() { return "a string or null"; }
    static JsonResult<NullableText> read(JsonTextReader& reader);
    static JsonResult<NullableText> read(const JsonValue& value);
    static void write(JsonWriter& writer, const NullableText& text);
};

template <>
struct JsonKind<NotLoadingPair> {
    static std::string expected() { return "a pair of strings"; }
    static JsonResult<NotLoadingPair> read(JsonTextReader& reader);
    static JsonResult<NotLoadingPair> read(const JsonValue& value);
    static void write(JsonWriter& writer, const NotLoadingPair& pair);
};

template <>
struct JsonFields<TestResult> {
    static constexpr std::string_view kName = "TestResult";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_required("name", &TestResult::name), json_defaulted("file", &TestResult::file),
                          json_required("passed", &TestResult::passed),
                          json_required("message", &TestResult::message),
                          json_defaulted("traceback", &TestResult::traceback)};
    }
};

template <>
struct JsonFields<UnimplementedApiWarningItem> {
    static constexpr std::string_view kName = "UnimplementedApiWarningItem";
    static auto fields() {
        using I = UnimplementedApiWarningItem;
        return std::tuple{json_required("api", &I::api), json_required("caller", &I::caller),
                          json_required("default_return", &I::default_return), json_required("count", &I::count)};
    }
};

template <>
struct JsonFields<UiDefinitionWarningItem> {
    static constexpr std::string_view kName = "UiDefinitionWarningItem";
    static auto fields() {
        using I = UiDefinitionWarningItem;
        return std::tuple{json_required("location", &I::location), json_required("message", &I::message),
                          json_required("count", &I::count)};
    }
};

template <>
struct JsonFields<RunReport> {
    static constexpr std::string_view kName = "RunReport";
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        using R = RunReport;
        return std::tuple{json_required("skv_version", &R::skv_version),
                          json_required("generated_at_unix", &R::generated_at_unix),
                          json_required("workspace_addon", &R::workspace_addon),
                          json_defaulted("filter", &R::filter),
                          json_required("loadout", &R::loadout),
                          json_required("loaded_addons", &R::loaded_addons),
                          json_required("skipped_out_of_date", &R::skipped_out_of_date),
                          json_required("not_loading", &R::not_loading),
                          json_required("client_build", &R::client_build),
                          json_defaulted("install_problem", &R::install_problem),
                          json_required("documented_apis", &R::documented_apis),
                          json_required("success", &R::success),
                          json_required("passed", &R::passed),
                          json_required("failed", &R::failed),
                          json_required("tests", &R::tests),
                          json_required("load_errors", &R::load_errors),
                          json_required("runtime_errors", &R::runtime_errors),
                          json_defaulted("runtime_error_occurrences", &R::runtime_error_occurrences),
                          json_defaulted("runtime_errors_unlisted", &R::runtime_errors_unlisted),
                          json_required("blizzard_ui_errors", &R::blizzard_ui_errors),
                          json_required("blizzard_ui_warnings", &R::blizzard_ui_warnings),
                          json_required("vm_reload_ms", &R::vm_reload_ms),
                          json_required("vm_generation", &R::vm_generation),
                          json_required("unimplemented_api_warnings", &R::unimplemented_api_warnings),
                          json_required("ui_definition_warnings", &R::ui_definition_warnings),
                          json_required("conflicts", &R::conflicts)};
    }
};

}  // namespace skv
