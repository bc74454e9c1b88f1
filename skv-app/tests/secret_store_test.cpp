/*
 * Runs one set of expectations against both secret stores, in memory and in Windows Credential
 * Manager, and then checks what applies to the latter alone. Those extra tests cover the size
 * limit, a stored blob that isn't text, and the form of target names. Results have two layers: the
 * outer one tells whether the call worked, and the inner optional whether a value exists.
 */
#include "skv/app/settings/secret_store.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/credential_vault.h"

namespace skv {
namespace {

class SecretStoreTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the store: true for Credential Manager, false for memory.
    std::unique_ptr<SecretStore> make() {
        if (GetParam()) return std::make_unique<CredentialManagerStore>();
        return std::make_unique<MemorySecretStore>();
    }
};

TEST_P(SecretStoreTest, ReadsWritesAndDeletes) {
    auto store = make();
    const std::string name = std::string("test/") + (GetParam() ? "vault" : "memory");
    ASSERT_TRUE(store->read(name).has_value());
    // A missing name is a successful read of nothing. This first check also needs the name to be
    // unused, and Credential Manager keeps entries after the process ends, so the removal at the
    // end lets the next run start the same way.
    EXPECT_EQ(*store->read(name), std::nullopt);
    EXPECT_TRUE(store->remove(name).has_value());
    ASSERT_TRUE(store->write(name, "first").has_value());
    ASSERT_TRUE(store->write(name, "second").has_value());
    EXPECT_EQ(*store->read(name), std::optional<std::string>("second"));
    ASSERT_TRUE(store->write(name, "").has_value());
    // An empty value is kept as a value and doesn't read back as a missing one.
    EXPECT_EQ(*store->read(name), std::optional<std::string>(""));
    EXPECT_TRUE(store->remove(name).has_value());
    // Removing a name that is already gone succeeds, so callers needn't check first.
    EXPECT_TRUE(store->remove(name).has_value());
    EXPECT_EQ(*store->read(name), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(BothStores, SecretStoreTest, ::testing::Values(false, true));

TEST(CredentialManagerStore, RefusesValuesPastTheLimitAndKeepsTheOldOne) {
    CredentialManagerStore store;
    const std::string name = "test/limit";
    ASSERT_TRUE(store.write(name, std::string(2560, 'k')).has_value());
    const auto refused = store.write(name, std::string(2561, 'x'));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "it's longer than Credential Manager keeps (2560 bytes)");
    // A refused write must leave the stored value as it was: still 2560 times k.
    EXPECT_EQ(*store.read(name), std::optional<std::string>(std::string(2560, 'k')));

    std::string two_byte;
    // The limit counts UTF-8 bytes and not characters. This letter takes two, so 1280 of them fill
    // the 2560 bytes exactly, and one more makes 2562.
    for (int i = 0; i < 1280; ++i) two_byte += "é";
    EXPECT_TRUE(store.write(name, two_byte).has_value());
    EXPECT_FALSE(store.write(name, two_byte + "é").has_value());
    EXPECT_TRUE(store.remove(name).has_value());
}

TEST(CredentialManagerStore, ABlobThatIsNotTextIsAFailure) {
    const std::u16string target = credential_target_name("test/binary");
    // Written past the store, since the byte 0xFF can't occur in UTF-8 and the test needs a blob
    // that isn't text.
    ASSERT_TRUE(platform::write_generic_credential(target, u"Other", "\xFF").has_value());
    CredentialManagerStore store;
    const auto read = store.read("test/binary");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "the saved credential isn't text");
    ASSERT_TRUE(platform::write_generic_credential(target, u"Other", "plain").has_value());
    // The same target with valid text reads back, which shows that the failure came from the
    // content and not from the target or the differing user name.
    EXPECT_EQ(*store.read("test/binary"), std::optional<std::string>("plain"));
}

TEST(CredentialManagerStore, TargetNamesAreNotEscaped) {
    // The target is a fixed prefix plus the name, with slashes kept and other characters converted
    // to UTF-16. A change in this form would leave saved entries under targets that are no longer
    // looked up.
    EXPECT_EQ(credential_target_name("claude-code/anthropic-api-key"), u"Skarvel/claude-code/anthropic-api-key");
    EXPECT_EQ(credential_target_name("é"), u"Skarvel/é");
}

}  // namespace
}  // namespace skv
