#pragma once
// A file that a download writes chunk by chunk and flushes to the disk
// before it takes its final name.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

class DownloadFile {
public:
    // Creates or truncates the file; the error is the system's text.
    static Result<std::unique_ptr<DownloadFile>, std::string> create(const std::filesystem::path& path);
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    ~DownloadFile();

    Result<void, std::string> write(std::string_view bytes);
    // Flushes the file's buffers to the disk.
    Result<void, std::string> sync();
    void close();

private:
    explicit DownloadFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace skv::platform
