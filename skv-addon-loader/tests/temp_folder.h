/*
 * Gives a test a scratch directory of its own. The constructor picks a unique path, clears it and
 * creates it, the helpers put files and folders below it and return their full paths, and the
 * destructor deletes the tree.
 */
#pragma once
// A folder under the system's temporary folder, removed with everything in it
// when the test ends.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "skv/core/utf8_path.h"

namespace skv::testing {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test programs apart and the counter keeps several objects
        // in one program apart, as in "-4711-0" and "-4711-1".
        path_ = std::filesystem::temp_directory_path() /
                ("skv-addon-loader-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids get reused, so a killed run may have left files at this path.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code reports failure without throwing, which would end the
        // program in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder, creating its parent folders.
    std::filesystem::path write(const std::string& relative, std::string_view content = "") const {
        std::filesystem::path file = path_ / path_from_utf8(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    std::filesystem::path make_folder(const std::string& relative) const {
        std::filesystem::create_directories(path_ / path_from_utf8(relative));
        return path_ / path_from_utf8(relative);
    }

private:
    std::filesystem::path path_;
};

}  // namespace skv::testing
