#pragma once
// The system's folder picker: a modal dialog with a title and an optional
// starting folder that answers the chosen folder, nothing when it was
// cancelled, or why no picker could be shown. Tests queue their answers
// instead.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

using FolderPick = Result<std::optional<std::filesystem::path>, std::string>;

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual FolderPick pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) = 0;
};

// On Windows the picker is the system's folder dialog; here it is zenity's
// folder selection. Without zenity, or when the dialog can't be shown, the
// answer is the reason.
class SystemFolderPicker final : public FolderPicker {
public:
    FolderPick pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) override;
};

// Answers the queued folders in order, then nothing; with `unavailable`,
// every pick answers that reason instead.
class QueuedFolderPicker final : public FolderPicker {
public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::optional<std::string> unavailable;
    FolderPick pick_folder(std::string_view title, const std::optional<std::filesystem::path>& start) override;
};

}  // namespace skv::platform
