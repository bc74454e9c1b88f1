/*
 * Lists the global assignments in the outermost function of a precompiled Lua 5.1 chunk by parsing
 * its bytes, without loading it into a Lua state. setglobal_sites checks the header, then has a
 * ChunkCursor decode the function that follows it. The cursor walks the format's fields in their
 * stored order, so a field that is skipped must still be measured exactly, or everything after it
 * is misread. A failed read ends the whole walk with an empty result.
 */
#include "skv/lua/vm/compiled_chunk.h"

namespace skv::lua {

namespace {

// Four signature bytes, then one byte each for version, format, byte order, the sizes of int,
// size_t, instruction and number, and the integral-number flag: 4 + 8 = 12.
constexpr std::size_t kHeaderSize = 12;
// The number of OP_SETGLOBAL in Lua 5.1's instruction set; other Lua releases number their opcodes
// differently.
constexpr std::uint32_t kOpSetGlobal = 7;

}  // namespace

bool ChunkCursor::take(std::size_t count, std::string_view& out) {
    // Compared with what is left, not as position_ + count, which a huge count could wrap. On
    // failure neither the position nor out changes.
    if (count > bytes_.size() - position_) return false;
    out = bytes_.substr(position_, count);
    position_ += count;
    return true;
}

std::optional<std::uint64_t> ChunkCursor::read_unsigned(int width) {
    std::string_view raw;
    if (width <= 0 || width > 8 || !take(static_cast<std::size_t>(width), raw)) return std::nullopt;
    std::uint64_t value = 0;
    // Starts from the last byte because the least significant one is stored first: the bytes 34 12
    // (hex) read with width 2 give 0x1234.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(raw[static_cast<std::size_t>(i)]);
    return value;
}

std::optional<std::int64_t> ChunkCursor::read_chunk_int() {
    auto raw = read_unsigned(int_size_);
    if (!raw) return std::nullopt;
    int bits = int_size_ * 8;
    // For a 4-byte int, FF FF FF FF reads as 0xFFFFFFFF; bit 31 is set, so the upper 32 bits are
    // filled and the result is -1. Eight-byte ints already fill the word, and shifting by 64 would
    // be undefined.
    if (bits < 64 && (*raw >> (bits - 1)) & 1) *raw |= ~std::uint64_t{0} << bits;  // sign-extend
    return static_cast<std::int64_t>(*raw);
}

std::optional<std::int64_t> ChunkCursor::read_chunk_count() {
    auto value = read_chunk_int();
    // A negative count is refused here, so callers may cast the value to an unsigned type.
    if (!value || *value < 0) return std::nullopt;
    return value;
}

// The outer optional is empty when the bytes are malformed; the inner one is empty when the stored
// length is 0, which is how Lua writes an absent string, such as a stripped source name.
std::optional<std::optional<std::string>> ChunkCursor::read_chunk_string() {
    auto length = read_unsigned(size_t_size_);
    if (!length) return std::nullopt;
    if (*length == 0) return std::optional<std::string>();
    std::string_view raw;
    if (*length > bytes_.size() - position_ || !take(static_cast<std::size_t>(*length), raw)) return std::nullopt;
    // The stored length includes the closing zero byte: "print" is kept as length 6, and five
    // characters are returned. An empty string has length 1, which sets it apart from an absent
    // one.
    return std::optional<std::string>(std::string(raw.substr(0, raw.size() - 1)));
}

bool ChunkCursor::skip_items(std::int64_t count, int size) {
    std::string_view skipped;
    const auto width = static_cast<std::size_t>(size);
    // Dividing the remaining bytes by the width avoids a product that could overflow before it is
    // compared.
    if (count < 0 || width == 0 || static_cast<std::uint64_t>(count) > (bytes_.size() - position_) / width) return false;
    return take(static_cast<std::size_t>(count) * width, skipped);
}

bool ChunkCursor::skip_chunk_string() {
    auto length = read_unsigned(size_t_size_);
    std::string_view raw;
    return length && *length <= bytes_.size() - position_ && take(static_cast<std::size_t>(*length), raw);
}

// With keep false the function is parsed just to move the cursor past it, and success is reported
// as an empty CompiledFunction. Callers then use the result only as a yes or no.
std::optional<CompiledFunction> ChunkCursor::read_chunk_function(bool keep) {
    CompiledFunction function;
    std::string_view skipped;
    if (!read_chunk_string()) return std::nullopt;                 // source name
    if (!read_chunk_int() || !read_chunk_int()) return std::nullopt;  // line defined, last line
    if (!take(4, skipped)) return std::nullopt;  // upvalues, parameters, vararg flag, stack size

    auto instruction_count = read_chunk_count();
    if (!instruction_count) return std::nullopt;
    // A count can claim more than the chunk holds: check before reserving.
    if (static_cast<std::uint64_t>(*instruction_count) * static_cast<std::uint64_t>(instruction_size_) >
        bytes_.size() - position_) {
        return std::nullopt;
    }
    // A function read only to get past it is stepped over whole: the
    // nested functions of an addon's file hold nearly all its code.
    if (!keep) {
        if (!skip_items(*instruction_count, instruction_size_)) return std::nullopt;
    } else {
        function.instructions.reserve(static_cast<std::size_t>(*instruction_count));
        for (std::int64_t i = 0; i < *instruction_count; ++i) {
            auto instruction = read_unsigned(instruction_size_);
            if (!instruction) return std::nullopt;
            function.instructions.push_back(static_cast<std::uint32_t>(*instruction));
        }
    }

    auto constant_count = read_chunk_count();
    if (!constant_count) return std::nullopt;
    for (std::int64_t i = 0; i < *constant_count; ++i) {
        std::string_view type;
        if (!take(1, type)) return std::nullopt;
        std::optional<std::string> text;
        // The tags are Lua's type numbers: 0 nil, 1 boolean, 3 number, 4 string. An unknown tag
        // has an unknown length, so nothing after it could be located.
        switch (static_cast<unsigned char>(type[0])) {
            case 0: break;
            case 1: if (!take(1, skipped)) return std::nullopt; break;
            case 3: if (!take(static_cast<std::size_t>(number_size_), skipped)) return std::nullopt; break;
            case 4: {
                if (!keep) {
                    if (!skip_chunk_string()) return std::nullopt;
                    break;
                }
                auto value = read_chunk_string();
                if (!value) return std::nullopt;
                text = std::move(*value);
                break;
            }
            default: return std::nullopt;
        }
        // Constants that are not strings are stored as empty entries, since instructions refer to
        // constants by position.
        if (keep) function.constants.push_back(std::move(text));
    }

    auto nested_count = read_chunk_count();
    if (!nested_count) return std::nullopt;
    for (std::int64_t i = 0; i < *nested_count; ++i) {
        // Nested functions sit between the constants and the line numbers, so they must be crossed
        // to reach the latter. Their own global assignments are therefore not reported.
        if (!read_chunk_function(false)) return std::nullopt;
    }

    auto line_count = read_chunk_count();
    if (!line_count) return std::nullopt;
    if (static_cast<std::uint64_t>(*line_count) * static_cast<std::uint64_t>(int_size_) > bytes_.size() - position_) {
        return std::nullopt;
    }
    if (!keep) {
        if (!skip_items(*line_count, int_size_)) return std::nullopt;
    } else {
        for (std::int64_t i = 0; i < *line_count; ++i) {
            auto line = read_chunk_int();
            if (!line) return std::nullopt;
            function.line_info.push_back(*line);
        }
    }

    auto local_count = read_chunk_count();
    if (!local_count) return std::nullopt;
    for (std::int64_t i = 0; i < *local_count; ++i) {
        // A local variable is its name followed by two ints, the first and last instruction of its
        // scope.
        if (!skip_chunk_string() || !skip_items(2, int_size_)) return std::nullopt;
    }
    auto upvalue_count = read_chunk_count();
    if (!upvalue_count) return std::nullopt;
    for (std::int64_t i = 0; i < *upvalue_count; ++i) {
        if (!skip_chunk_string()) return std::nullopt;
    }
    if (!keep) return CompiledFunction{};
    return function;
}

// Gives line and name pairs in instruction order, with repeated assignments kept. An empty list
// means a readable chunk without such assignments; nullopt means the chunk could not be used.
std::optional<std::vector<std::pair<std::int64_t, std::string>>> setglobal_sites(std::string_view chunk) {
    if (chunk.size() < kHeaderSize) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(chunk[i]); };
    if (chunk.substr(0, 4) != std::string_view("\x1BLua", 4)) return std::nullopt;
    // Version 5.1, the official format, and least significant byte first, which is the order
    // read_unsigned assumes.
    if (byte(4) != 0x51 || byte(5) != 0 || byte(6) != 1) return std::nullopt;
    // Instructions must be 4 bytes because they are decoded as 32-bit words below, and the last
    // byte must say that numbers are floating point.
    if ((byte(7) != 4 && byte(7) != 8) || (byte(8) != 4 && byte(8) != 8) || byte(9) != 4 || byte(11) != 0) {
        return std::nullopt;
    }
    ChunkCursor cursor(chunk, kHeaderSize, byte(7), byte(8), byte(9), byte(10));
    auto function = cursor.read_chunk_function(true);
    // A stripped chunk carries no line numbers and is refused here, which also makes line_info[i]
    // valid for each instruction in the loop.
    if (!function || function->line_info.size() != function->instructions.size()) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::string>> sites;
    for (std::size_t i = 0; i < function->instructions.size(); ++i) {
        std::uint32_t instruction = function->instructions[i];
        if ((instruction & 0x3F) != kOpSetGlobal) continue;
        // The low 6 bits hold the opcode, the next 8 a register and the top 18 the constant's
        // index: 0x0000C007 is opcode 7 with index 3.
        std::uint32_t index = instruction >> 14;
        // The name of a global must be a string constant, so an index out of range or an empty
        // entry means a malformed chunk.
        if (index >= function->constants.size() || !function->constants[index]) return std::nullopt;
        sites.emplace_back(function->line_info[i], *function->constants[index]);
    }
    return sites;
}

}  // namespace skv::lua
