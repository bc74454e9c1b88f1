/*
 * Decodes minisign public keys and signatures from text and verifies data against them with
 * libsodium. Both decoders split the text into lines, turn base64 into bytes of one exact length
 * and cut those into fixed fields, so verify_minisign works on arrays whose sizes are settled.
 * Verification compares the key ids, then checks the signature over the data or its digest, then a
 * second signature over the first one and the trusted comment.
 */
#include "skv/app/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace skv {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init gives 0 on the first start, 1 when the library already runs and -1 on failure, so 1
// counts as ready too. The static keeps the first answer: a failed start isn't tried again.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The views point into the caller's text, which must outlive them. A final newline adds no empty
// line, but a blank line does: "a\r\n\n" gives "a" and an empty view.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Base64 (with padding) of exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::size_t size) {
    std::vector<std::uint8_t> bytes(size + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Because an end pointer is passed, libsodium stops at the first character that isn't base64
    // and can still report success. Comparing end with the end of the text is what refuses
    // trailing characters.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::uint8_t* source) {
    std::copy(source, source + N, target.begin());
}

}  // namespace

// The id's bytes are printed last first, as a little-endian number reads: 01 02 03 04 05 06 07 08
// becomes 0807060504030201.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
    std::string text;
    for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) text += fmt::format("{:02X}", *it);
    return text;
}

Result<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view text) {
    if (!sodium_ready()) return unexpected(std::string("the crypto library didn't start"));
    std::vector<std::string_view> lines = split_lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    MinisignPublicKey key;
    std::string_view line;
    if (lines.size() == 1) {
        line = lines[0];
    } else if (lines.size() == 2 && lines[0].rfind(kUntrustedPrefix, 0) == 0) {
        key.comment = std::string(lines[0].substr(kUntrustedPrefix.size()));
        line = lines[1];
    } else {
        return unexpected(std::string("a public key is one line of base64, after an optional untrusted comment"));
    }
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. As 42 divides by 3, they take
    // exactly 56 characters without padding.
    const auto bytes = decode_base64(line, 42);
    if (!bytes) return unexpected(std::string("the key isn't 56 base64 characters of a minisign public key"));
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return unexpected(std::string("the key's algorithm isn't Ed25519"));
    }
    copy_into(key.key_id, bytes->data() + 2);
    copy_into(key.key, bytes->data() + 10);
    return key;
}

Result<MinisignSignature, std::string> decode_minisign_signature(std::string_view text) {
    if (!sodium_ready()) return unexpected(std::string("the crypto library didn't start"));
    std::vector<std::string_view> lines = split_lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() != 4) {
        return unexpected(fmt::format("a signature has 4 lines, this one {}", lines.size()));
    }
    if (lines[0].rfind(kUntrustedPrefix, 0) != 0) {
        return unexpected(std::string("the first line isn't an untrusted comment"));
    }
    if (lines[2].rfind(kTrustedPrefix, 0) != 0) {
        return unexpected(std::string("the third line isn't a trusted comment"));
    }
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature, hence the offsets 2 and 10
    // below.
    const auto signature = decode_base64(lines[1], 74);
    if (!signature) return unexpected(std::string("the signature line isn't base64 of a minisign signature"));
    MinisignSignature decoded;
    const std::uint8_t first = (*signature)[0];
    const std::uint8_t second = (*signature)[1];
    if (first != 'E' || (second != 'd' && second != 'D')) {
        return unexpected(std::string("the signature's algorithm isn't Ed25519"));
    }
    // A capital D marks a signature over the BLAKE2b digest of the data, a small d one over the
    // data itself. verify_minisign must hash in the first case alone.
    decoded.prehashed = second == 'D';
    copy_into(decoded.key_id, signature->data() + 2);
    copy_into(decoded.signature, signature->data() + 10);
    decoded.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    const auto global = decode_base64(lines[3], 64);
    if (!global) return unexpected(std::string("the global signature isn't base64 of 64 bytes"));
    copy_into(decoded.global_signature, global->data());
    return decoded;
}

Result<void, std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                          std::string_view data) {
    if (!sodium_ready()) return unexpected(std::string("the crypto library didn't start"));
    // This comparison gives a clearer error for the wrong key. It proves nothing by itself, since
    // the id is plain data in the signature; the checks below do.
    if (signature.key_id != key.key_id) {
        return unexpected(fmt::format("it was made with key {}, not with key {}",
                                      minisign_key_id_text(signature.key_id), minisign_key_id_text(key.key_id)));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t length = data.size();
    // Declared outside the branch because bytes points into it until the signature check is done.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    if (signature.prehashed) {
        // Streamed, so that the digest of a large file costs no copy.
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, digest.size());
        crypto_generichash_update(&state, bytes, length);
        crypto_generichash_final(&state, digest.data(), digest.size());
        bytes = digest.data();
        length = digest.size();
    }
    if (crypto_sign_verify_detached(signature.signature.data(), bytes, length, key.key.data()) != 0) {
        return unexpected(std::string("the signature doesn't match the signed bytes"));
    }
    // The second signature covers the 64 signature bytes followed directly by the comment without
    // its prefix. This ties the comment to this signature, so a changed comment fails here.
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                    key.key.data()) != 0) {
        return unexpected(std::string("the trusted comment's signature doesn't match"));
    }
    return {};
}

}  // namespace skv
