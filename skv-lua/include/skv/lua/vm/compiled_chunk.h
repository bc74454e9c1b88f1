#pragma once
// A reader of Lua 5.1 compiled chunks (what string.dump writes), enough to
// list where a function stores into globals. Every read checks the bytes
// that remain first, so a malformed chunk fails instead of reading past its
// end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skv::lua {

struct CompiledFunction {
    std::vector<std::uint32_t> instructions;
    // Text constants as their text; nil, boolean and number constants as absent.
    std::vector<std::optional<std::string>> constants;
    std::vector<std::int64_t> line_info;
};

class ChunkCursor {
public:
    ChunkCursor(std::string_view bytes, std::size_t position, int int_size, int size_t_size, int instruction_size,
                int number_size)
        : bytes_(bytes), position_(position), int_size_(int_size), size_t_size_(size_t_size),
          instruction_size_(instruction_size), number_size_(number_size) {}

    std::optional<std::int64_t> read_chunk_int();
    std::optional<std::int64_t> read_chunk_count();
    // The outer optional is failure; the inner is absent for length 0.
    std::optional<std::optional<std::string>> read_chunk_string();
    // With `keep` off the function is read only to get past it (an empty
    // result on success).
    std::optional<CompiledFunction> read_chunk_function(bool keep);

    std::size_t position() const { return position_; }

private:
    bool take(std::size_t count, std::string_view& out);
    // Steps over a string of the chunk without making it, and over `count`
    // items of `size` bytes each.
    bool skip_chunk_string();
    bool skip_items(std::int64_t count, int size);
    std::optional<std::uint64_t> read_unsigned(int width);

    std::string_view bytes_;
    std::size_t position_;
    int int_size_;
    int size_t_size_;
    int instruction_size_;
    int number_size_;
};

// The SETGLOBAL sites of a dumped function's own code, in instruction
// order, as (line, global name); nothing when the chunk is not a Lua 5.1
// little-endian chunk or does not read cleanly.
std::optional<std::vector<std::pair<std::int64_t, std::string>>> setglobal_sites(std::string_view chunk);

}  // namespace skv::lua
