#include "skv/app/update/minisign.h"

#include <gtest/gtest.h>

#include "update_test_support.h"

namespace skv {
namespace {

// Made by the minisign tool itself (0.11): a key, and one prehashed and one
// legacy signature of the same message.
constexpr std::string_view kToolPublicKey =
    "untrusted comment: minisign public key CF914EC3CE6A98D0\n"
    "RWTQmGrOw06RzxM9LDOGCfJTytf8WYzsZ7BINiA50EFJfSUdQH0UzxMV\n";
constexpr std::string_view kToolMessage = "{\"version\":\"0.15.1\"}\n";
constexpr std::string_view kToolPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RUTQmGrOw06Rz9TZYwwj/PPXe0/9ADaX94QSdxNA75YX1rOuSl1Sd8gQy7CRpZN4P2eqFLk9EyxwykayKqX4JkS87Fq8TS7i3Qo=\n"
    "trusted comment: fixture prehashed\n"
    "6eJQ8jKKgV+rDau8Z1nDCyGFgALn6ilSffEwWsRWoKEwMtrG2bQ3snWVh2X33QYMDfeS/+KAIsWMMUJfipI6DQ==\n";
constexpr std::string_view kToolLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWTQmGrOw06Rz5DYs1v0qJ3egcS6EhtFtkiOYDlNbsnigVEeko3W8Ayrc828/+rsgoLnDv3vKZ7OrUaZRl6Wzsp93g3T1B0TYgU=\n"
    "trusted comment: fixture legacy\n"
    "lnFMEvwqxBLUW+t7+ILg2q9cP7WXS0kVBa4RaZwVRLBnIdV6h6bAhjgI6rdMeojPIwoHBRcpPu9H1KSdMrCxCA==\n";

TEST(Minisign, VerifiesWhatTheMinisignToolSigned) {
    auto key = decode_minisign_public_key(kToolPublicKey);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(minisign_key_id_text(key->key_id), "CF914EC3CE6A98D0");
    EXPECT_EQ(key->comment, "minisign public key CF914EC3CE6A98D0");
    // The key line alone reads the same.
    EXPECT_TRUE(decode_minisign_public_key("RWTQmGrOw06RzxM9LDOGCfJTytf8WYzsZ7BINiA50EFJfSUdQH0UzxMV"));
    for (std::string_view text : {kToolPrehashed, kToolLegacy}) {
        auto signature = decode_minisign_signature(text);
        ASSERT_TRUE(signature) << signature.error();
        EXPECT_EQ(signature->prehashed, text == kToolPrehashed);
        EXPECT_TRUE(verify_minisign(*key, *signature, kToolMessage)) << text;
        std::string changed(kToolMessage);
        changed[12] ^= 1;
        EXPECT_EQ(verify_minisign(*key, *signature, changed).error(), "the signature doesn't match the signed bytes");
        signature->trusted_comment += "!";
        EXPECT_EQ(verify_minisign(*key, *signature, kToolMessage).error(),
                  "the trusted comment's signature doesn't match");
    }
}

TEST(Minisign, RefusesASignatureOfAnotherKeyByItsId) {
    const test::TestSigner other(9, 0x17);
    auto key = decode_minisign_public_key(kToolPublicKey);
    auto signature = decode_minisign_signature(other.sign(kToolMessage));
    ASSERT_TRUE(key && signature);
    EXPECT_EQ(verify_minisign(*key, *signature, kToolMessage).error(),
              "it was made with key 1717171717171717, not with key CF914EC3CE6A98D0");
}

TEST(Minisign, NamesWhatDoesntDecode) {
    const std::string line = "RUTQmGrOw06Rz9TZYwwj/PPXe0/9ADaX94QSdxNA75YX1rOuSl1Sd8gQy7CRpZN4P2eqFLk9EyxwykayKqX4JkS87Fq8TS7i3Qo=";
    const std::string global =
        "6eJQ8jKKgV+rDau8Z1nDCyGFgALn6ilSffEwWsRWoKEwMtrG2bQ3snWVh2X33QYMDfeS/+KAIsWMMUJfipI6DQ==";
    const std::pair<std::string, std::string> signatures[] = {
        {"", "a signature has 4 lines, this one 0"},
        {"comment\n" + line + "\ntrusted comment: x\n" + global, "the first line isn't an untrusted comment"},
        {"untrusted comment: x\n" + line + "\ncomment: x\n" + global, "the third line isn't a trusted comment"},
        {"untrusted comment: x\n" + line.substr(4) + "\ntrusted comment: x\n" + global,
         "the signature line isn't base64 of a minisign signature"},
        {"untrusted comment: x\n" + line + "\ntrusted comment: x\n" + global.substr(0, 40),
         "the global signature isn't base64 of 64 bytes"},
        // "Xd" in place of "ED" before the key id.
        {"untrusted comment: x\nXd" + line.substr(2) + "\ntrusted comment: x\n" + global,
         "the signature's algorithm isn't Ed25519"},
    };
    for (const auto& [text, message] : signatures) {
        auto decoded = decode_minisign_signature(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error(), message) << text;
    }
    // Windows line ends read the same.
    std::string crlf;
    for (char c : kToolPrehashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(decode_minisign_signature(crlf));

    const std::pair<std::string, std::string> keys[] = {
        {"RWTQmGrOw06RzxM9LDOGCfJTytf8WYzsZ7BINiA50EFJfSUdQH0Uzx",
         "the key isn't 56 base64 characters of a minisign public key"},
        {"a\nb\nc", "a public key is one line of base64, after an optional untrusted comment"},
        {test::TestSigner::base64(std::string("Xx") + std::string(40, 'k')), "the key's algorithm isn't Ed25519"},
    };
    for (const auto& [text, message] : keys) EXPECT_EQ(decode_minisign_public_key(text).error(), message) << text;
}

}  // namespace
}  // namespace skv
