#pragma once
// The error of the addon loader's file operations.

#include <string>

namespace skv {

struct AddonLoaderError {
    enum class Kind { Io, Watcher, NoToc };

    Kind kind = Kind::Io;
    // The operating system's or the watcher's error text, or, for NoToc, the
    // folder's path.
    std::string detail;

    static AddonLoaderError io(std::string error_text) { return {Kind::Io, std::move(error_text)}; }
    static AddonLoaderError watcher(std::string error_text) { return {Kind::Watcher, std::move(error_text)}; }
    static AddonLoaderError no_toc(std::string folder) { return {Kind::NoToc, std::move(folder)}; }

    std::string text() const;
};

}  // namespace skv
