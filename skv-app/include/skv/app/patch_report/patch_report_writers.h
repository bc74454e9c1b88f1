#pragma once
// The patch report as a Markdown document for people (the changes the addon
// uses first) and as a JSON record for tools and agents. Both are pure;
// the caller writes the file.

#include <array>
#include <string>
#include <string_view>

#include "skv/app/patch_report/patch_report.h"

namespace skv {

// Written under every report, in both forms.
inline constexpr std::array<std::string_view, 3> kPatchReportNotes = {
    "The addon is read as text: a name it builds while it runs (`_G[name]`, `C_Foo[method]`) isn't found.",
    "A widget method is matched by its name alone, so a use may be on another kind of object.",
    "SKV's own tests (`skv_tests`) aren't read, since the client never loads them.",
};

// "Functions", "Events", "Enums", "Structures", "Constants".
std::string_view api_kind_section_title(ApiKind kind);

std::string write_patch_report_markdown(const PatchReport& report);
std::string write_patch_report_json(const PatchReport& report);

}  // namespace skv
