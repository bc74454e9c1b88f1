#pragma once
// The system's folder picker: a modal dialog with a title and an optional
// starting folder that answers the chosen folder, or nothing when it was
// cancelled or could not be shown. Tests queue their answers instead.

#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>

namespace skv::platform {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual std::optional<std::filesystem::path> pick_folder(std::string_view title,
                                                             const std::optional<std::filesystem::path>& start) = 0;
};

// Here the picker is zenity's folder selection when zenity is installed;
// without it every pick answers nothing.
class SystemFolderPicker final : public FolderPicker {
public:
    std::optional<std::filesystem::path> pick_folder(std::string_view title,
                                                     const std::optional<std::filesystem::path>& start) override;
};

// Answers the queued folders in order, then nothing.
class QueuedFolderPicker final : public FolderPicker {
public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::optional<std::filesystem::path> pick_folder(std::string_view title,
                                                     const std::optional<std::filesystem::path>& start) override;
};

}  // namespace skv::platform
