#pragma once
// The updater tests' signing key and signer: a fixed Ed25519 key pair made
// from a seed, written and used in minisign's text forms, so that a test can
// sign a manifest as the release pipeline would.

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "skv/app/update/update_check.h"

namespace skv::test {

class TestSigner {
public:
    explicit TestSigner(unsigned char seed_byte = 7, unsigned char id_byte = 0x42) {
        if (sodium_init() < 0) ADD_FAILURE() << "libsodium didn't start";
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed;
        seed.fill(seed_byte);
        crypto_sign_seed_keypair(public_key_.data(), secret_key_.data(), seed.data());
        key_id_.fill(id_byte);
    }

    // The 56-character key line of minisign's public key file.
    std::string public_key_text() const {
        std::string bytes = "Ed";
        bytes.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
        bytes.append(reinterpret_cast<const char*>(public_key_.data()), public_key_.size());
        return base64(bytes);
    }

    // A signature file over `data`: prehashed ("ED") unless `legacy`.
    std::string sign(std::string_view data, bool legacy = false,
                     std::string_view trusted_comment = "timestamp:1700000000") const {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
        const auto* message = reinterpret_cast<const unsigned char*>(data.data());
        std::size_t length = data.size();
        if (!legacy) {
            crypto_generichash(digest.data(), digest.size(), message, length, nullptr, 0);
            message = digest.data();
            length = digest.size();
        }
        std::array<unsigned char, crypto_sign_BYTES> signature;
        crypto_sign_detached(signature.data(), nullptr, message, length, secret_key_.data());
        std::string line = legacy ? "Ed" : "ED";
        line.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
        line.append(reinterpret_cast<const char*>(signature.data()), signature.size());
        std::string global_input(reinterpret_cast<const char*>(signature.data()), signature.size());
        global_input += trusted_comment;
        std::array<unsigned char, crypto_sign_BYTES> global;
        crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                             global_input.size(), secret_key_.data());
        return "untrusted comment: signature from a test key\n" + base64(line) + "\ntrusted comment: " +
               std::string(trusted_comment) + "\n" +
               base64(std::string(reinterpret_cast<const char*>(global.data()), global.size())) + "\n";
    }

    // Settings for a server on 127.0.0.1 at `base` ("http://127.0.0.1:port").
    UpdateSettings loopback_settings(const std::string& base) const {
        UpdateSettings settings;
        settings.host = base;
        settings.public_key = *decode_minisign_public_key(public_key_text());
        settings.loopback_http = true;
        return settings;
    }

    static std::string base64(std::string_view bytes) {
        std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.size() - 1);
        return text;
    }

private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
    std::array<unsigned char, 8> key_id_{};
};

// The SHA-256 of `data` as 64 lower-case hexadecimal digits.
inline std::string sha256_hex(std::string_view data) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> hash;
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string text;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : hash) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace skv::test
