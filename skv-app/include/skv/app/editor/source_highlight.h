#pragma once
// The colours of an open file's text by its language (Lua, XML, .toc), and
// the file references in an error text that point the code view's gutter at
// a line. Both are pure functions of the text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/palette.h"

namespace skv {

enum class SourceLanguage : std::uint8_t { Lua, Xml, Toc, Plain };

// By the file name's extension, ASCII letters in any case; any other
// extension, or none, is plain text.
SourceLanguage source_language_of(const std::filesystem::path& path);
// "Lua", "XML", "TOC" or "Plain text".
std::string_view source_language_name(SourceLanguage language);

// The colour classes of the palette below.
namespace source_colours {
inline constexpr Rgba kComment = rgb(0x6E675D);
inline constexpr Rgba kKeyword = rgb(0xF08A55);
inline constexpr Rgba kString = rgb(0xE2B04A);
inline constexpr Rgba kNumber = rgb(0x7DBE7F);
inline constexpr Rgba kCall = rgb(0x6FB3D2);
inline constexpr Rgba kCapitalised = rgb(0xB7A0E0);
inline constexpr Rgba kSelf = rgb(0xE59AC4);
inline constexpr Rgba kPunctuation = rgb(0xA39B8D);
inline constexpr Rgba kPlain = rgb(0xECE6DA);
}  // namespace source_colours

// A byte range of the text in one colour.
struct ColourRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    Rgba colour;

    bool operator==(const ColourRun&) const = default;
};

// The text with runs that cover it in order without gaps; two neighbouring
// runs never share a colour.
struct ColouredText {
    std::string text;
    std::vector<ColourRun> runs;
};

ColouredText highlight_source(std::string_view text, SourceLanguage language);

// The level (the number of "=") of the Lua long-bracket opener the text
// begins with, when it begins with one.
std::optional<std::size_t> long_bracket_level(std::string_view text);

// A file and line that an error text names, as "path.lua:12".
struct ErrorLocation {
    std::string path;
    std::uint64_t line = 0;

    bool operator==(const ErrorLocation&) const = default;
};

// Every ".lua:<digits>" reference in text order, then every ".xml:<digits>"
// one. Paths lose leading "@" and "..." and use "/".
std::vector<ErrorLocation> find_error_locations(std::string_view text);

}  // namespace skv
