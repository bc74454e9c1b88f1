#pragma once
// A temporary folder for tests that build small install trees, removed when
// the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "skv/core/utf8_path.h"

namespace skv::testing {

class InstallTestFolder {
public:
    InstallTestFolder() {
        std::random_device device;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                (std::string("skv-casc-") + (info ? info->name() : "test") + "-" + std::to_string(device()));
        std::filesystem::create_directories(root_);
    }
    ~InstallTestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    InstallTestFolder(const InstallTestFolder&) = delete;
    InstallTestFolder& operator=(const InstallTestFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Creates the folder (and its parents) below the root; returns its path.
    std::filesystem::path folder(std::string_view relative) const {
        std::filesystem::path path = root_ / path_from_utf8(relative);
        std::filesystem::create_directories(path);
        return path;
    }

    // Writes the file (creating its folders) below the root; returns its path.
    std::filesystem::path file(std::string_view relative, std::string_view bytes) const {
        std::filesystem::path path = root_ / path_from_utf8(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path root_;
};

}  // namespace skv::testing
