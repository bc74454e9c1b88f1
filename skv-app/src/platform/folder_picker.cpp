/*
 * Asks for a folder, either through a zenity dialog that blocks until it closes or from a queue of
 * answers prepared beforehand. Both give an empty optional when there is no choice.
 */
#include "platform/folder_picker.h"

#include <string>

#include "platform/child_process.h"

namespace skv::platform {

std::optional<std::filesystem::path> SystemFolderPicker::pick_folder(std::string_view title,
                                                                     const std::optional<std::filesystem::path>& start) {
    std::vector<std::string> arguments = {"--file-selection", "--directory", "--title=" + std::string(title)};
    // The trailing slash makes zenity open inside the folder rather than
    // select it in its parent.
    if (start) arguments.push_back("--filename=" + (*start / "").string());
    const ChildOutcome outcome = run_child("zenity", arguments, std::nullopt);
    // Zenity exits with a non-zero code when the user cancels, so a cancelled dialog and a zenity
    // that can't be started look the same to the caller.
    if (outcome.start != ChildOutcome::Start::Started || outcome.exit_code != 0) return std::nullopt;
    // Zenity ends the path with a newline, which would otherwise become part of the folder's name.
    std::string chosen = outcome.out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return std::nullopt;
    return std::filesystem::path(chosen);
}

std::optional<std::filesystem::path> QueuedFolderPicker::pick_folder(std::string_view,
                                                                     const std::optional<std::filesystem::path>&) {
    // A drained queue answers like a cancelled dialog, as does a queued empty answer.
    if (answers.empty()) return std::nullopt;
    std::optional<std::filesystem::path> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace skv::platform
