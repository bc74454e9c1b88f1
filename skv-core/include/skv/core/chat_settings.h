#pragma once
// The character's chat settings: the colour of each chat type and the chat
// windows. Read from the client's chat cache when an install is applied,
// kept by the World's chat store across reloads, and changed by the Lua side
// one window or one colour at a time. Never written to disk.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// The colour of one chat type.
struct ChatTypeColor {
    std::string chat_type;
    // Red, green, blue.
    std::array<std::uint8_t, 3> rgb{};
    // Names in this chat type are coloured by their class.
    bool color_name_by_class = false;

    bool operator==(const ChatTypeColor&) const = default;
};

// Where the UI placed a chat window since the program started.
struct ChatWindowPosition {
    std::string point;
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const ChatWindowPosition&) const = default;
};

struct ChatWindowDimensions {
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const ChatWindowDimensions&) const = default;
};

// One chat window.
struct ChatWindowSettings {
    // The window's number, from 1.
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t font_size = 0;
    // Background red, green, blue, alpha.
    std::array<std::uint8_t, 4> color{};
    bool locked = false;
    bool uninteractable = false;
    // 0 when not docked, else the dock position.
    std::uint32_t docked = 0;
    bool shown = false;
    // The message groups the window shows, in order.
    std::vector<std::string> messages;
    // The channel names the window shows, in order.
    std::vector<std::string> channels;
    std::uint64_t zone_channels = 0;
    std::optional<ChatWindowPosition> saved_position;
    std::optional<ChatWindowDimensions> saved_dimensions;

    bool operator==(const ChatWindowSettings&) const = default;
};

struct ChatSettings {
    std::vector<ChatTypeColor> colors;
    std::vector<ChatWindowSettings> windows;

    bool operator==(const ChatSettings&) const = default;
};

}  // namespace skv
