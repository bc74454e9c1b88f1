/*
 * Gives a test a randomly named folder that is deleted with its owner, and copies text to bytes
 * and back one for one, so embedded zeros survive.
 */
#pragma once
// Helpers shared by the storage tests: a temporary folder and byte
// conversions.

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "skv/casc/bytes.h"

namespace skv::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("skv_casc_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, since a destructor
        // that throws ends the program.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace skv::test
