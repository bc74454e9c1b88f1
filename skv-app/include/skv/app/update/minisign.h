#pragma once
// Our reader of the minisign format: a public key in its text form, a
// signature file (untrusted comment, signature line, trusted comment, global
// signature), and the check of a signature over some bytes. Both signature
// kinds are accepted: the legacy one over the bytes themselves ("Ed") and the
// prehashed one over their BLAKE2b-512 digest ("ED").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
    // The untrusted comment of a key file; nothing reads it.
    std::string comment;
};

struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key line alone (56 base64 characters) or a key file whose untrusted
// comment comes first. Errors are short phrases without a full stop.
Result<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view text);
Result<MinisignSignature, std::string> decode_minisign_signature(std::string_view text);

// The key ids must match, the signature must hold over `data` and the global
// signature over the signature and its trusted comment.
Result<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                          std::string_view data);

// A key id as minisign prints it: the eight bytes read as a little-endian
// number, in upper-case hexadecimal.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace skv
