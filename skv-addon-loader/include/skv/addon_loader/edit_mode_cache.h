#pragma once
// The client's two Edit Mode cache files: the account's layouts and settings
// (edit-mode-cache-account.txt) and the character's layouts and active
// layouts (edit-mode-cache-character.txt). Both are space-separated tokens
// ended by one NUL byte; each layout's systems are in the share-string form.
// A reader's error is a text that its caller reports with the file's path.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/edit_mode.h"
#include "skv/core/edit_mode_share_string.h"
#include "skv/core/result.h"

namespace skv {

struct EditModeAccountCache {
    std::vector<std::int32_t> account_settings;
    std::vector<EditModeLayout> layouts;
    // 2 or 5.
    std::int32_t version = 2;
};

struct EditModeCharacterCache {
    // The five numbers as stored.
    std::vector<std::int32_t> active_layouts;
    std::vector<EditModeLayout> layouts;
    std::int32_t version = 2;
};

struct EditModeCachePaths {
    std::optional<std::filesystem::path> account;
    std::optional<std::filesystem::path> character;
};

// The character's cache (else the newest of any character) and the account
// cache of the account that holds it. Without a character cache, neither.
EditModeCachePaths find_edit_mode_caches(const std::filesystem::path& client_folder, std::string_view realm,
                                         std::string_view character);

Result<EditModeAccountCache, std::string> read_edit_mode_account_cache(std::string_view text);
Result<EditModeCharacterCache, std::string> read_edit_mode_character_cache(std::string_view text);

// Layout records until no token is left.
Result<std::vector<EditModeLayout>, std::string> read_edit_mode_layouts(ShareStringCursor& cursor,
                                                                       std::int32_t version);

}  // namespace skv
