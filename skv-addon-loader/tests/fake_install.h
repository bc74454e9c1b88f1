#pragma once
// An install file source held in memory: files by path, letter case and
// separators ignored as the install's file cache ignores them.

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "skv/addon_loader/file_source.h"

namespace skv::testing {

class FakeInstall final : public AddonFileSource {
public:
    explicit FakeInstall(GameType game = GameType::Mainline) : game_(game) {}

    // Adds a file under its path relative to the install, e.g.
    // "Interface/AddOns/Blizzard_Foo/Blizzard_Foo.toc".
    FakeInstall& add(const std::string& path, std::string text) {
        files_[key(path)] = std::move(text);
        paths_.insert(path);
        return *this;
    }

    // Lists its addon folders as an install with a list of its files does.
    FakeInstall& enumerable() {
        enumerable_ = true;
        return *this;
    }

    std::string debug_description() const override { return "FakeInstall"; }
    std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const override {
        return normalising_join(root, relative);
    }
    std::optional<std::string> read_text(const std::filesystem::path& path) const override {
        ++reads;
        auto found = files_.find(key(path.string()));
        if (found == files_.end()) return std::nullopt;
        return found->second;
    }
    bool exists(const std::filesystem::path& path) const override { return files_.contains(key(path.string())); }
    GameType game_type() const override { return game_; }
    bool is_beta_or_ptr() const override { return false; }
    std::optional<std::vector<std::string>> blizzard_addon_folders() const override {
        if (!enumerable_) return std::nullopt;
        std::set<std::string> folders;
        const std::string prefix = "Interface/AddOns/";
        for (const std::string& path : paths_) {
            if (!path.starts_with(prefix)) continue;
            const std::size_t slash = path.find('/', prefix.size());
            if (slash != std::string::npos) folders.insert(path.substr(prefix.size(), slash - prefix.size()));
        }
        return std::vector<std::string>(folders.begin(), folders.end());
    }

    mutable std::atomic<int> reads{0};

private:
    static std::string key(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        for (char& c : path) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return path;
    }

    std::map<std::string, std::string> files_;
    std::set<std::string> paths_;
    bool enumerable_ = false;
    GameType game_;
};

}  // namespace skv::testing
