#pragma once
// The small files that the client writes into each character's WTF folder:
// the chat windows (chat-cache.txt), the enabled addons (AddOns.txt), the key
// bindings (bindings-cache.wtf) and the character's console variables
// (config-cache.wtf). Each is found with find_character_file; nothing here
// writes a file or reports an error of its own.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/chat_settings.h"

namespace skv {

struct AddonsTxt {
    std::filesystem::path path;
    // Lower-cased addon name to whether it is enabled.
    std::map<std::string, bool> enabled;
};

struct KeyBindingRow {
    // Upper-cased.
    std::string key;
    // Nothing when the key is explicitly unbound.
    std::optional<std::string> action;

    bool operator==(const KeyBindingRow&) const = default;
};

struct ParsedBindings {
    std::vector<KeyBindingRow> bindings;
    // Bind lines dropped for carrying words after an action that takes none.
    std::size_t skipped = 0;
};

struct BindingsCache {
    std::filesystem::path path;
    // "<character folder>-<realm folder>" of the character file found, even
    // when the rows came from the account's file.
    std::optional<std::string> character;
    std::vector<KeyBindingRow> bindings;
    std::size_t skipped = 0;
    // The rows came from the character's own file.
    bool per_character = false;
};

// The simulated character's chat-cache.txt, else the newest of any character.
std::optional<std::filesystem::path> chat_cache_path(const std::filesystem::path& client_folder,
                                                     std::string_view realm, std::string_view character);

ChatSettings parse_chat_cache(std::string_view text);

// Only the simulated character's own AddOns.txt; another character's never.
std::optional<AddonsTxt> read_addons_txt(const std::filesystem::path& client_folder, std::string_view realm,
                                         std::string_view character);

std::optional<BindingsCache> read_bindings_cache(const std::filesystem::path& client_folder, std::string_view realm,
                                                 std::string_view character);

ParsedBindings parse_bindings_cache(std::string_view text);

// The character's config-cache.wtf (else the newest of any character); empty
// without one. Laid over read_install_cvars by the caller.
std::map<std::string, std::string> read_config_cache(const std::filesystem::path& client_folder,
                                                     std::string_view realm, std::string_view character);

}  // namespace skv
