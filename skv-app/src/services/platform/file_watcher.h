#pragma once
// File-change notification on one folder and every folder below it,
// including folders created later. The handler runs on the watch's own
// thread; releasing the watch stops that thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv::platform {

struct FileChange {
    enum class Kind { Create, Modify, Remove, Access, Other };
    Kind kind = Kind::Other;
    // The watched folder's path joined with the entry's path below it. A
    // rename is a modification reported under each of its names.
    std::vector<std::filesystem::path> paths;
};

// A notification: an event, or an error of the notifier (an overflow).
using FileChangeHandler = std::function<void(const Result<FileChange, std::string>&)>;

class RecursiveWatch {
public:
    virtual ~RecursiveWatch() = default;
};

Result<std::unique_ptr<RecursiveWatch>, std::string> watch_folder_recursively(const std::filesystem::path& folder,
                                                                               FileChangeHandler handler);

}  // namespace skv::platform
