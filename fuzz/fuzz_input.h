#pragma once
// The bytes libFuzzer hands a harness, as the text and byte views the
// readers take.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace skv::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> as_bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

}  // namespace skv::fuzz
