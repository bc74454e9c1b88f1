/*
 * Parses the edit mode cache files, which are runs of tokens closed by a NUL. One
 * ShareStringCursor is passed by reference through all the readers and moves on with each token,
 * so the order of the calls is the file format itself and a skipped or added read shifts
 * everything after it. Both public cache readers open the text, read the version, then their own
 * numbers, and leave the remaining tokens to read_edit_mode_layouts. The first error ends the
 * parse and is returned as text; no partly filled cache comes back.
 */
#include "skv/addon_loader/edit_mode_cache.h"

#include <fmt/format.h>

#include <limits>

#include "skv/addon_loader/wtf_folder.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

std::string not_a_number(std::string_view context, std::string_view token) {
    return fmt::format("{} isn't a number: {}", context, quote_share_string_text(token));
}

// Turns the cursor's error into plain text, so that the readers in this file share one error type
// and can pass failures straight up.
Result<std::string, std::string> next_token(ShareStringCursor& cursor, std::string_view context) {
    auto token = next_share_string_field(cursor, context);
    if (!token) return unexpected(std::string(token.error().text()));
    return std::move(*token);
}

// Only digits: the callers have taken the sign off already.
std::optional<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t max) {
    // ascii::parse_u64 would accept a "+" itself. Refusing it here keeps a second sign out: "++5"
    // and "-+5" both arrive as "+5" and fail.
    if (digits.starts_with('+')) return std::nullopt;
    const std::optional<std::uint64_t> value = ascii::parse_u64(digits);
    if (!value || *value > max) return std::nullopt;
    return value;
}

// A 64-bit decimal with one optional leading "+".
Result<std::uint64_t, std::string> next_unsigned(ShareStringCursor& cursor, std::string_view context) {
    auto token = next_token(cursor, context);
    if (!token) return unexpected(std::move(token).error());
    // A view into token, which therefore has to stay in place; the error below quotes the token
    // whole, with its sign.
    std::string_view digits = *token;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    auto value = parse_digits(digits, std::numeric_limits<std::uint64_t>::max());
    if (!value) return unexpected(not_a_number(context, *token));
    return *value;
}

// A 32-bit decimal with one optional leading "+" or "-".
Result<std::int32_t, std::string> next_signed(ShareStringCursor& cursor, std::string_view context) {
    auto token = next_token(cursor, context);
    if (!token) return unexpected(std::move(token).error());
    std::string_view digits = *token;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // The sign is applied in 64 bits, since 2147483648 doesn't fit a 32-bit signed number.
    auto magnitude = parse_digits(digits, negative ? kMax + 1 : kMax);
    if (!magnitude) return unexpected(not_a_number(context, *token));
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                              : static_cast<std::int64_t>(*magnitude));
}

// The version is read as a signed number, so that a negative one is named
// as an unsupported version rather than as a non-number.
Result<std::int32_t, std::string> read_version(ShareStringCursor& cursor) {
    const std::int32_t version = SKV_TRY(next_signed(cursor, "the version"));
    if (version != 2 && version != 5) {
        return unexpected(fmt::format("version {} isn't one SKV reads (only {} and {})", version, 2, 5));
    }
    return version;
}

// The tokens of a cache text, after checking and removing its final NUL.
Result<ShareStringCursor, std::string> open_cache(std::string_view text) {
    // The NUL must go before the text is split, or it would stick to the last token and make it
    // unreadable as a number. Empty text is tested first because back() needs at least one
    // character.
    if (text.empty() || text.back() != '\0') return unexpected(std::string("the file doesn't end in a NUL"));
    text.remove_suffix(1);
    return new_edit_mode_cache_cursor(text);
}

}  // namespace

EditModeCachePaths find_edit_mode_caches(const fs::path& client_folder, std::string_view realm,
                                         std::string_view character) {
    EditModeCachePaths paths;
    paths.character = find_character_file(client_folder, realm, character, "edit-mode-cache-character.txt");
    // The account's file is located from the character's path, so without a character file neither
    // path is set.
    if (!paths.character) return paths;
    // Three levels up from the file: character, realm, account.
    fs::path account = paths.character->parent_path().parent_path().parent_path() / "edit-mode-cache-account.txt";
    if (wtf_file_present(account)) paths.account = std::move(account);
    return paths;
}

// Reads layouts until the tokens run out; no count precedes them, so this must be the last read on
// a cursor. No tokens at all gives an empty list.
Result<std::vector<EditModeLayout>, std::string> read_edit_mode_layouts(ShareStringCursor& cursor,
                                                                       std::int32_t version) {
    std::vector<EditModeLayout> layouts;
    while (cursor.remaining() > 0) {
        // The length is in bytes and includes the spaces. For "9 My Layout" the first token gives
        // 2 bytes; a space and "Layout" bring it to 9, and the name is complete.
        const std::uint64_t length = SKV_TRY(next_unsigned(cursor, "a layout name's length"));
        EditModeLayout layout;
        layout.name = SKV_TRY(next_token(cursor, "a layout name"));
        // A name with spaces was split into several tokens; each token
        // appended makes the name longer, so this ends with the tokens.
        while (layout.name.size() < length) {
            layout.name += ' ';
            layout.name += SKV_TRY(next_token(cursor, "the rest of a layout name"));
        }
        // Whole tokens are appended, so the name can overshoot: a length of 4 before "Layout"
        // gives 6 bytes. The tokens after it could then no longer be trusted to line up.
        if (layout.name.size() != length) {
            return unexpected(fmt::format("layout name {} isn't {} bytes long", quote_share_string_text(layout.name),
                                          length));
        }
        // Version 2 has no such token; reading one there would swallow the start of the layout's
        // systems.
        if (version == 5) layout.interface_style = SKV_TRY(next_signed(cursor, "a layout's interface style"));
        // Goes on from the same cursor, right after the name and style; the name is passed along
        // with it.
        auto systems = read_layout_system_count(cursor, layout.name);
        if (!systems) return unexpected(std::string(systems.error().text()));
        layout.systems = std::move(*systems);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

Result<EditModeAccountCache, std::string> read_edit_mode_account_cache(std::string_view text) {
    ShareStringCursor cursor = SKV_TRY(open_cache(text));
    EditModeAccountCache cache;
    cache.version = SKV_TRY(read_version(cursor));
    const std::uint64_t count = SKV_TRY(next_unsigned(cursor, "the account setting count"));
    // Nothing is reserved from the count: every setting takes a token, so a
    // false count ends when the tokens do.
    for (std::uint64_t i = 0; i < count; ++i) {
        cache.account_settings.push_back(SKV_TRY(next_signed(cursor, "an account setting")));
    }
    // Takes the version because the layouts' own tokens depend on it.
    cache.layouts = SKV_TRY(read_edit_mode_layouts(cursor, cache.version));
    return cache;
}

Result<EditModeCharacterCache, std::string> read_edit_mode_character_cache(std::string_view text) {
    ShareStringCursor cursor = SKV_TRY(open_cache(text));
    EditModeCharacterCache cache;
    cache.version = SKV_TRY(read_version(cursor));
    // Five numbers in either version, kept in file order.
    for (int i = 0; i < 5; ++i) cache.active_layouts.push_back(SKV_TRY(next_signed(cursor, "an active layout")));
    if (cache.version == 5) {
        // Version 5 has five more, which are read but not kept. They must be consumed, or the
        // first would be taken for a layout name's length; one that isn't a number still fails the
        // file.
        for (int i = 0; i < 5; ++i) SKV_TRY(next_signed(cursor, "an active layout"));
    }
    cache.layouts = SKV_TRY(read_edit_mode_layouts(cursor, cache.version));
    return cache;
}

}  // namespace skv
