#pragma once
// The new-addon templates: the files each template gives for a name, the
// name rule the dialog enforces, and the writer that puts the files into a
// new addon folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/workspace_dialog.h"
#include "skv/core/result.h"

namespace skv {

struct NewAddonFile {
    // Relative to the addon folder, with forward slashes.
    std::string path;
    std::string text;
    bool operator==(const NewAddonFile&) const = default;
};

// "Blank", "Events + slash command", "Ace3 addon".
std::string_view new_addon_template_label(NewAddonTemplate template_kind);

// The template's files in the order they are written; the name is already
// trimmed and valid, the interface trimmed but not checked.
std::vector<NewAddonFile> build_new_addon_files(std::string_view name, NewAddonTemplate template_kind,
                                                std::string_view interface, bool include_tests, bool add_pkgmeta);

// Writes the files into `folder`, which must be missing or empty. A failure
// removes every file and folder this call made, so that the same creation
// can be tried again; the text names the path and the system's reason.
Result<void, std::string> write_new_addon_files(const std::filesystem::path& folder,
                                                const std::vector<NewAddonFile>& files);

// The name rule: valid (nothing), invalid without a message (an empty
// name), or invalid with the message shown under the name field.
struct AddonNameVerdict {
    bool valid = false;
    std::optional<std::string> message;
    bool operator==(const AddonNameVerdict&) const = default;
};
AddonNameVerdict validate_addon_name(std::string_view name);

}  // namespace skv
