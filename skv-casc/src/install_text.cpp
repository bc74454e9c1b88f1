#include "install_text.h"

#include <fstream>
#include <system_error>
#include <type_traits>

namespace skv::install_text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of bytes, or the
// length of its maximal invalid prefix (at least 1) with valid set to false.
std::size_t sequence_length(std::string_view bytes, bool& valid) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    valid = true;
    if (b < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
        need = 2;
    } else if (b == 0xED) {
        need = 2, hi = 0x9F;
    } else if (b == 0xF0) {
        need = 3, lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        need = 3;
    } else if (b == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        valid = false;
        return 1;
    }
    std::size_t j = 1;
    for (std::size_t k = 0; k < need; ++k, ++j) {
        if (j >= bytes.size()) {
            valid = false;
            return j;
        }
        const auto c = static_cast<unsigned char>(bytes[j]);
        if (c < lo || c > hi) {
            valid = false;
            return j;
        }
        lo = 0x80, hi = 0xBF;
    }
    return j;
}

// Decodes one code point of valid UTF-8 starting at text[i].
char32_t decode_at(std::string_view text, std::size_t i, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (len == 1) return b0;
    char32_t cp = b0 & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
}

// The length of the code point that ends at text[end - 1].
std::size_t length_before(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return end - start;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool valid = true;
        const std::size_t len = sequence_length(bytes.substr(i), valid);
        if (valid) {
            out.append(bytes.substr(i, len));
        } else {
            out.append(kReplacement);
        }
        i += len;
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool valid = true;
        i += sequence_length(bytes.substr(i), valid);
        if (!valid) return false;
    }
    return true;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_leading_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        bool valid = true;
        const std::size_t len = sequence_length(text.substr(i), valid);
        if (!valid || !is_white_space(decode_at(text, i, len))) break;
        i += len;
    }
    return text.substr(i);
}

std::string_view trim_white_space(std::string_view text) {
    text = trim_leading_white_space(text);
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t len = length_before(text, end);
        bool valid = true;
        if (sequence_length(text.substr(end - len), valid) != len || !valid) break;
        if (!is_white_space(decode_at(text, end - len, len))) break;
        end -= len;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string path_text(const std::filesystem::path& path) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
        return lossy_utf8(path.native());
    } else {
        const std::u8string text = path.u8string();
        return lossy_utf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::optional<std::string> read_small_text_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > max_bytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The file may grow between the size check and the read; read at most one
    // byte past the limit so that growth is noticed without reading it all.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > max_bytes) return std::nullopt;
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return bytes;
}

}  // namespace skv::install_text
