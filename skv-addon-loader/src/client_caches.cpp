/*
 * Reads the text files the game client keeps per character: chat windows, addon on/off states, key
 * bindings and config settings. The read functions find a file through find_character_file and
 * give nullopt, or an empty map, when there is none to use. For chat the caller gets just the path
 * and hands the text to parse_chat_cache itself. parse_chat_cache and parse_bindings_cache work on
 * text alone, and a line that doesn't fit is left out instead of failing the whole file.
 */
#include "skv/addon_loader/client_caches.h"

#include <cstdint>
#include <limits>

#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/addon_loader/wtf_folder.h"
#include "wtf_lines.h"
#include "wtf_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Decimal digits with one optional leading "+", at most max.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
    const std::optional<std::uint64_t> value = ascii::parse_u64(text);
    if (!value || *value > max) return std::nullopt;
    return value;
}

// The range check has to come before the cast, which would otherwise wrap: "255" gives 255, while
// "256" gives nullopt and not 0.
std::optional<std::uint8_t> parse_u8(std::string_view text) {
    auto value = parse_unsigned(text, std::numeric_limits<std::uint8_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// Unreadable, missing and too large values all become 0, so a caller can't tell them from a
// written "0"; "4294967296" is one past the limit and gives 0.
std::uint32_t u32_or_zero(std::string_view text) {
    return static_cast<std::uint32_t>(parse_unsigned(text, std::numeric_limits<std::uint32_t>::max()).value_or(0));
}

// Which block the current line belongs to. None means the line is a key with a value; in the other
// states it is data until a line that is just END.
enum class ChatSection { None, Colors, Channels, Messages };

// The key up to the first white-space character and the trimmed rest.
std::pair<std::string_view, std::string_view> split_key(std::string_view line) {
    // The line must come in trimmed: the key's length is used below as its end offset, which holds
    // only if the key starts at offset 0. "NAME My Chat" gives "NAME" and "My Chat".
    std::vector<std::string_view> words = wtf_text::split_white_space(line);
    if (words.empty()) return {line, {}};
    std::string_view key = words.front();
    if (key.size() == line.size()) return {line, {}};
    // The key ends where the first white space begins; the value is the rest
    // after that one character, trimmed.
    std::string_view after = line.substr(key.size());
    // Steps over one whole character, not one byte, because white space outside ASCII takes
    // several bytes in UTF-8 and cutting inside it would leave a broken sequence.
    std::size_t next = unicode::next_char_offset(after, 0);
    return {key, unicode::trim(after.substr(next))};
}

// Character folder first, then the realm folder above it, joined by "-". The file must sit
// directly in the character's folder for the two names to come out right.
std::string folder_pair_name(const fs::path& character_file) {
    const fs::path character = character_file.parent_path();
    return wtf_name_text(character) + "-" + wtf_name_text(character.parent_path());
}

}  // namespace

std::optional<fs::path> chat_cache_path(const fs::path& client_folder, std::string_view realm,
                                        std::string_view character) {
    return find_character_file(client_folder, realm, character, "chat-cache.txt");
}

ChatSettings parse_chat_cache(std::string_view text) {
    ChatSettings settings;
    // The window being filled, not yet part of settings.windows. It is empty before the first
    // WINDOW line, after a window's END and after a WINDOW line with an unreadable id.
    std::optional<ChatWindowSettings> window;
    ChatSection section = ChatSection::None;

    for (std::string_view raw : split_wtf_lines(text)) {
        std::string_view line = unicode::trim(raw);
        if (line.empty()) continue;

        // Sections are handled before keys, so a line such as "NAME x" inside one is stored as
        // data. END here closes just the section and leaves the window open for further keys.
        if (section != ChatSection::None) {
            if (line == "END") {
                section = ChatSection::None;
                continue;
            }
            if (section == ChatSection::Messages) {
                // The window is set here without a check: MESSAGES is accepted only while one is
                // open, and no line inside a section can reset it.
                window->messages.emplace_back(line);
            } else if (section == ChatSection::Channels) {
                if (window) window->channels.emplace_back(line);
            } else {
                std::vector<std::string_view> tokens = wtf_text::split_white_space(line);
                // A colour line is a name, three numbers from 0 to 255 and a flag: "SAY 255 128 0
                // Y" is kept with the flag true. Any other token count or a bad number drops the
                // line.
                if (tokens.size() != 5) continue;
                auto red = parse_u8(tokens[1]);
                auto green = parse_u8(tokens[2]);
                auto blue = parse_u8(tokens[3]);
                if (!red || !green || !blue) continue;
                settings.colors.push_back(
                    ChatTypeColor{std::string(tokens[0]), {*red, *green, *blue}, tokens[4] == "Y"});
            }
            continue;
        }

        auto [key, value] = split_key(line);
        if (key == "WINDOW") {
            // A WINDOW line also ends the window before it, so one without its own END is still
            // kept.
            if (window) settings.windows.push_back(std::move(*window));
            window.reset();
            // With an unreadable id no window is opened, and the keys that follow are passed over
            // until a WINDOW line with a good id.
            if (auto id = parse_unsigned(value, std::numeric_limits<std::uint32_t>::max())) {
                window.emplace();
                window->id = static_cast<std::uint32_t>(*id);
            }
        } else if (key == "END") {
            if (window) settings.windows.push_back(std::move(*window));
            window.reset();
        } else if (key == "COLORS") {
            // The colour list belongs to the whole file and not to a window, so it is taken only
            // while no window is open.
            if (!window) section = ChatSection::Colors;
        } else if (key == "CHANNELS") {
            // Entered even with no window open, so that the channel names are consumed as data and
            // dropped; otherwise a channel named like a key would be read as that key.
            section = ChatSection::Channels;
        } else if (!window) {
            continue;
        } else if (key == "MESSAGES") {
            section = ChatSection::Messages;
        } else if (key == "NAME") {
            window->name = std::string(value);
        } else if (key == "SIZE") {
            window->font_size = u32_or_zero(value);
        } else if (key == "DOCKED") {
            window->docked = u32_or_zero(value);
        } else if (key == "ZONECHANNELS") {
            window->zone_channels = parse_unsigned(value, std::numeric_limits<std::uint64_t>::max()).value_or(0);
        } else if (key == "COLOR") {
            // Tokens that aren't numbers from 0 to 255 are passed over, and the colour is set only
            // if exactly four numbers remain; otherwise the window keeps the colour it had.
            std::vector<std::uint8_t> numbers;
            for (std::string_view token : wtf_text::split_white_space(value)) {
                if (auto number = parse_u8(token)) numbers.push_back(*number);
            }
            if (numbers.size() == 4) window->color = {numbers[0], numbers[1], numbers[2], numbers[3]};
        } else if (key == "LOCKED") {
            // Only the exact text "1" means true; a missing value or "01" reads as false. The same
            // goes for the two flags below.
            window->locked = value == "1";
        } else if (key == "UNINTERACTABLE") {
            window->uninteractable = value == "1";
        } else if (key == "SHOWN") {
            window->shown = value == "1";
        }
    }
    // Keeps the last window when the text stops before its END.
    if (window) settings.windows.push_back(std::move(*window));
    return settings;
}

std::optional<AddonsTxt> read_addons_txt(const fs::path& client_folder, std::string_view realm,
                                         std::string_view character) {
    std::optional<fs::path> path = find_character_file(client_folder, realm, character, "AddOns.txt");
    if (!path) return std::nullopt;
    const fs::path character_folder = path->parent_path();
    // The path found counts only if its folder and the one above carry the requested names, so
    // that another character's addon states are never returned as this one's.
    if (!names_match(wtf_name_text(character_folder), character) ||
        !names_match(wtf_name_text(character_folder.parent_path()), realm)) {
        return std::nullopt;
    }
    std::optional<std::string> text = read_wtf_text(*path);
    if (!text) return std::nullopt;

    AddonsTxt addons{*path, {}};
    for (std::string_view line : split_wtf_lines(*text)) {
        // Splits at the last colon because an addon name may hold colons itself: "Foo: Bar:
        // enabled" gives the name "Foo: Bar" and the state "enabled".
        std::size_t colon = line.rfind(':');
        if (colon == std::string_view::npos) continue;
        std::string_view state = unicode::trim(line.substr(colon + 1));
        bool enabled = false;
        if (ascii::equals_ignoring_case(state, "enabled")) {
            enabled = true;
        } else if (!ascii::equals_ignoring_case(state, "disabled")) {
            continue;
        }
        std::string_view name = unicode::trim(line.substr(0, colon));
        if (name.empty()) continue;
        // Keys are lower-cased, so lookups must lower-case the name the same way. When a name
        // occurs twice, also in different case, the later line wins.
        addons.enabled.insert_or_assign(unicode::to_lower_full(name), enabled);
    }
    return addons;
}

// Rows keep the file's order, and a key bound twice gives two rows. Lines that don't start with
// "bind" or have fewer than three tokens are dropped without being counted in skipped.
ParsedBindings parse_bindings_cache(std::string_view text) {
    ParsedBindings parsed;
    for (std::string_view line : split_wtf_lines(text)) {
        std::vector<std::string_view> tokens = wtf_text::split_white_space(line);
        if (tokens.size() < 3 || tokens[0] != "bind") continue;
        std::string action(tokens[2]);
        if (tokens.size() > 3) {
            // Only these four kinds of action take an argument, so extra tokens after any other
            // action make the line unusable, and it is counted.
            if (action != "ITEM" && action != "CLICK" && action != "SPELL" && action != "MACRO") {
                ++parsed.skipped;
                continue;
            }
            // Joins the argument again with single spaces: "bind F SPELL Frost Bolt" gives the
            // action "SPELL Frost Bolt". A run of white space in the file becomes one space.
            for (std::size_t i = 3; i < tokens.size(); ++i) action.append(" ").append(tokens[i]);
        }
        KeyBindingRow row{wtf_text::to_upper_full(tokens[1]), std::nullopt};
        // NONE keeps its row but with no action, so a key that was explicitly unbound can be told
        // from one the file doesn't mention.
        if (action != "NONE") row.action = std::move(action);
        parsed.bindings.push_back(std::move(row));
    }
    return parsed;
}

std::optional<BindingsCache> read_bindings_cache(const fs::path& client_folder, std::string_view realm,
                                                 std::string_view character) {
    constexpr std::string_view kFileName = "bindings-cache.wtf";
    // The owner is passed in apart from per_character because an account's file can be used on
    // behalf of a known character.
    auto from_file = [](const fs::path& path, std::string_view text, std::optional<std::string> owner,
                        bool per_character) {
        ParsedBindings parsed = parse_bindings_cache(text);
        return BindingsCache{path, std::move(owner), std::move(parsed.bindings), parsed.skipped, per_character};
    };

    std::optional<fs::path> character_file = find_character_file(client_folder, realm, character, kFileName);
    if (!character_file) {
        // With no character file, the first account folder that has a bindings file decides. If
        // that file can't be read the result is nullopt; later accounts aren't tried. No owner is
        // known on this path.
        for (const fs::path& account : wtf_account_folders(client_folder)) {
            fs::path account_file = account / std::string(kFileName);
            if (!wtf_file_present(account_file)) continue;
            std::optional<std::string> text = read_wtf_text(account_file);
            if (!text) return std::nullopt;
            return from_file(account_file, *text, std::nullopt, false);
        }
        return std::nullopt;
    }

    std::string owner = folder_pair_name(*character_file);
    // An unreadable character file is treated like an empty one: both fall through to the
    // account's file below, with the character still named as the owner.
    std::string text = read_wtf_text(*character_file).value_or(std::string());
    if (!unicode::trim(text).empty()) return from_file(*character_file, text, std::move(owner), true);

    // Character, realm, account: the account's own file sits three levels up.
    fs::path account_file = character_file->parent_path().parent_path().parent_path() / std::string(kFileName);
    if (!wtf_file_present(account_file)) return std::nullopt;
    std::optional<std::string> account_text = read_wtf_text(account_file);
    if (!account_text) return std::nullopt;
    return from_file(account_file, *account_text, std::move(owner), false);
}

std::map<std::string, std::string> read_config_cache(const fs::path& client_folder, std::string_view realm,
                                                     std::string_view character) {
    std::map<std::string, std::string> cvars;
    // Without a file the map stays empty, so the caller sees no difference between a missing file
    // and one without settings.
    if (auto path = find_character_file(client_folder, realm, character, "config-cache.wtf")) read_set_lines(*path, cvars);
    return cvars;
}

}  // namespace skv
