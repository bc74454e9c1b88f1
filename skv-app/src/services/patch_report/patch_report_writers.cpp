#include "skv/app/patch_report/patch_report_writers.h"

#include <fmt/format.h>

#include "skv/core/json_writer.h"

namespace skv {

namespace {

constexpr ApiKind kKindOrder[] = {ApiKind::Function, ApiKind::Event, ApiKind::Enum, ApiKind::Structure,
                                  ApiKind::Constant};

std::string_view kind_word(ApiKind kind) {
    switch (kind) {
        case ApiKind::Function:
            return "function";
        case ApiKind::Event:
            return "event";
        case ApiKind::Enum:
            return "enum";
        case ApiKind::Structure:
            return "structure";
        case ApiKind::Constant:
            return "constant";
    }
    return "function";
}

std::string change_line(const ApiChange& change) {
    const std::string_view k = kind_word(change.kind);
    switch (change.change.kind) {
        case ApiChangeType::Kind::Added:
            return fmt::format("**Added** {} `{}`", k, change.name);
        case ApiChangeType::Kind::Removed:
            return fmt::format("**Removed** {} `{}`", k, change.name);
        case ApiChangeType::Kind::Renamed:
            return fmt::format("**Renamed** {} `{}` to `{}`", k, change.change.from, change.name);
        case ApiChangeType::Kind::Changed:
            return fmt::format("**Changed** {} `{}`: `{}` to `{}`", k, change.name, change.change.before,
                               change.change.after);
    }
    return {};
}

std::string_view change_word(ApiChangeType::Kind kind) {
    switch (kind) {
        case ApiChangeType::Kind::Added:
            return "added";
        case ApiChangeType::Kind::Removed:
            return "removed";
        case ApiChangeType::Kind::Renamed:
            return "renamed";
        case ApiChangeType::Kind::Changed:
            return "changed";
    }
    return "added";
}

void write_client(JsonWriter& json, const PatchReportClient& client) {
    json.begin_object();
    json.key("target");
    json.write_string(client.target);
    json.key("label");
    json.write_string(client.label);
    json.key("version");
    json.write_string(client.version);
    json.end_object();
}

void write_change(JsonWriter& json, const ApiChange& change) {
    json.begin_object();
    json.key("kind");
    json.write_string(kind_word(change.kind));
    json.key("name");
    json.write_string(change.name);
    json.key("change");
    json.write_string(change_word(change.change.kind));
    if (change.change.kind == ApiChangeType::Kind::Renamed) {
        json.key("from");
        json.write_string(change.change.from);
    } else if (change.change.kind == ApiChangeType::Kind::Changed) {
        json.key("before");
        json.write_string(change.change.before);
        json.key("after");
        json.write_string(change.change.after);
    }
    if (!change.through.empty()) {
        json.key("through");
        json.begin_array();
        for (const std::string& name : change.through) json.write_string(name);
        json.end_array();
    }
    if (!change.uses.empty()) {
        json.key("uses");
        json.begin_array();
        for (const ApiUse& use : change.uses) {
            json.begin_object();
            json.key("file");
            json.write_string(use.file);
            json.key("line");
            json.write_unsigned(use.line);
            json.end_object();
        }
        json.end_array();
    }
    json.end_object();
}

}  // namespace

std::string_view api_kind_section_title(ApiKind kind) {
    switch (kind) {
        case ApiKind::Function:
            return "Functions";
        case ApiKind::Event:
            return "Events";
        case ApiKind::Enum:
            return "Enums";
        case ApiKind::Structure:
            return "Structures";
        case ApiKind::Constant:
            return "Constants";
    }
    return "Functions";
}

std::string write_patch_report_markdown(const PatchReport& report) {
    std::string out = fmt::format("# API changes from {} {} to {} {}\n\n", report.from.label, report.from.version,
                                  report.to.label, report.to.version);
    const std::size_t total = report.changes.size();
    if (!report.addon) {
        out += fmt::format("{} changes. No workspace addon was open, so none were matched to an addon.\n\n", total);
    } else {
        std::size_t affecting = 0;
        for (const ApiChange& change : report.changes) affecting += change.uses.empty() ? 0 : 1;
        const std::string& addon = *report.addon;
        out += fmt::format("{} changes. {} of them affect {} ({} Lua and XML files read).\n\n", total, affecting, addon,
                           report.files_scanned);
        out += fmt::format("## What {} uses ({})\n\n", addon, affecting);
        if (affecting == 0) out += "Nothing it uses changed.\n\n";
        for (const ApiChange& change : report.changes) {
            if (change.uses.empty()) continue;
            out += "- " + change_line(change) + "\n";
            if (!change.through.empty()) {
                out += "  - Through ";
                for (std::size_t i = 0; i < change.through.size(); ++i) {
                    if (i > 0) out += ", ";
                    out += "`" + change.through[i] + "`";
                }
                out += "\n";
            }
            for (const ApiUse& use : change.uses) out += fmt::format("  - `{}:{}`\n", use.file, use.line);
        }
        out += "\n";
    }

    out += fmt::format("## Every change ({})\n\n", total);
    for (ApiKind kind : kKindOrder) {
        std::size_t count = 0;
        for (const ApiChange& change : report.changes) count += change.kind == kind ? 1 : 0;
        if (count == 0) continue;
        out += fmt::format("### {} ({})\n\n", api_kind_section_title(kind), count);
        for (const ApiChange& change : report.changes) {
            if (change.kind == kind) out += "- " + change_line(change) + "\n";
        }
        out += "\n";
    }

    if (!report.failures.empty()) {
        out += "## Doc files not read\n\n";
        for (const std::string& failure : report.failures) out += "- " + failure + "\n";
        out += "\n";
    }

    out += "## Notes\n\n";
    for (std::string_view note : kPatchReportNotes) out += fmt::format("- {}\n", note);
    return out;
}

std::string write_patch_report_json(const PatchReport& report) {
    JsonWriter json;
    json.begin_object();
    json.key("from");
    write_client(json, report.from);
    json.key("to");
    write_client(json, report.to);
    json.key("addon");
    if (report.addon) {
        json.write_string(*report.addon);
    } else {
        json.write_null();
    }
    json.key("files_scanned");
    json.write_unsigned(report.files_scanned);
    json.key("changes");
    json.begin_array();
    for (const ApiChange& change : report.changes) write_change(json, change);
    json.end_array();
    json.key("failures");
    json.begin_array();
    for (const std::string& failure : report.failures) json.write_string(failure);
    json.end_array();
    json.key("notes");
    json.begin_array();
    for (std::string_view note : kPatchReportNotes) json.write_string(note);
    json.end_array();
    json.end_object();
    return json.take();
}

}  // namespace skv
