#pragma once

#include <cstddef>
#include <cstdint>

// What the reader and the builder of a root manifest agree on.
namespace skv::root_manifest_format {

// A block's header: file count, content flags and locale flags.
inline constexpr std::size_t kBlockHeaderBytes = 30;
// The content flag of a block whose files carry no name hashes.
inline constexpr std::uint32_t kRootNoNameHashes = 0x10000000;

}  // namespace skv::root_manifest_format
