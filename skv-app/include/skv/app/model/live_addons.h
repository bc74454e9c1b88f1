#pragma once
// Skarvel only reads the client install: no folder inside a client's live
// Interface/AddOns becomes the workspace, whichever way it was chosen
// (typed, picked, reopened from the recents, rescanned or created).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skv {

// Whether the text names a place inside a client's live AddOns folder: its
// slash-and-lower-case form contains "interface/addons", or, when the
// client's AddOns folder is known, the path resolves (through links) to
// that folder or below it.
bool names_live_addons_folder(std::string_view text, const std::optional<std::filesystem::path>& client_addons);

// The client's AddOns folder of the install and client, when it is an
// existing folder.
std::optional<std::filesystem::path> existing_client_addons_dir(const std::string& install_path,
                                                                const std::string& client_target);

// The dev-log line of a refused folder.
std::string live_addons_refusal(std::string_view path_text);

}  // namespace skv
