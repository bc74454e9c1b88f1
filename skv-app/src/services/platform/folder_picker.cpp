#include "platform/folder_picker.h"

#include <string>

#include "platform/child_process.h"

namespace skv::platform {

FolderPick SystemFolderPicker::pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) {
    std::vector<std::string> arguments = {"--file-selection", "--directory", "--title=" + std::string(title)};
    // The trailing slash makes zenity open inside the folder rather than
    // select it in its parent.
    if (start) arguments.push_back("--filename=" + (*start / "").string());
    const ChildOutcome outcome = run_child("zenity", arguments, std::nullopt);
    if (outcome.start == ChildOutcome::Start::NotFound) {
        return unexpected(std::string("No folder picker can run: zenity isn't installed (scripts/install-deps.sh "
                                      "installs it). Type the folder's path instead."));
    }
    if (outcome.start != ChildOutcome::Start::Started) {
        return unexpected("No folder picker can run: zenity didn't start (" + outcome.start_error +
                          "). Type the folder's path instead.");
    }
    // zenity answers 1 when the dialog was cancelled or closed, and also
    // when GTK found no display to show it on; any other failure means it
    // never showed one either.
    const bool no_display = outcome.err.find("cannot open display") != std::string::npos;
    if (outcome.exit_code == 1 && !no_display) return std::optional<std::filesystem::path>();
    if (outcome.exit_code != 0) {
        std::string why = no_display ? std::string("no display to show it on")
                                     : outcome.err.substr(0, outcome.err.find('\n'));
        if (why.empty()) why = "it ended with status " + std::to_string(outcome.exit_code);
        return unexpected("No folder picker can run: zenity couldn't show its dialog (" + why +
                          "). Type the folder's path instead.");
    }
    std::string chosen = outcome.out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(chosen);
}

FolderPick QueuedFolderPicker::pick_folder(std::string_view, const std::optional<std::filesystem::path>&) {
    if (unavailable) return unexpected(*unavailable);
    if (answers.empty()) return std::optional<std::filesystem::path>();
    std::optional<std::filesystem::path> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace skv::platform
