#pragma once
// Small secrets by name (the agent providers' API keys). The memory store
// lives as long as the process; the Credential Manager store keeps them in
// the operating system's credential vault (here the system keyring), so
// they outlive it. Failures are short phrases without a final full stop,
// which callers embed in their own sentence.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv {

namespace platform {
class CredentialVault;
}

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // No value when the name is not stored.
    virtual Result<std::optional<std::string>, std::string> read(std::string_view name) = 0;
    // Replaces any value stored before.
    virtual Result<void, std::string> write(std::string_view name, std::string_view value) = 0;
    // The store's `delete`; a name that is not stored counts as success.
    virtual Result<void, std::string> remove(std::string_view name) = 0;
};

class MemorySecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>, std::string> read(std::string_view name) override;
    Result<void, std::string> write(std::string_view name, std::string_view value) override;
    Result<void, std::string> remove(std::string_view name) override;

private:
    std::mutex secrets_mutex_;
    std::map<std::string, std::string, std::less<>> secrets_;
    // Set when an operation failed half-way while holding the mutex.
    bool poisoned_ = false;
};

// The largest value the store keeps, in bytes: what the Windows vault
// holds, so that a key saved on one system fits on the other.
inline constexpr std::size_t kCredentialBlobLimit = 2560;

class CredentialManagerStore final : public SecretStore {
public:
    explicit CredentialManagerStore(std::shared_ptr<platform::CredentialVault> vault);
    Result<std::optional<std::string>, std::string> read(std::string_view name) override;
    Result<void, std::string> write(std::string_view name, std::string_view value) override;
    Result<void, std::string> remove(std::string_view name) override;

private:
    std::shared_ptr<platform::CredentialVault> vault_;
};

// "Skarvel/" and the name, run together with nothing escaped.
std::string credential_target_name(std::string_view name);

using SecretStoreHandle = std::shared_ptr<SecretStore>;

}  // namespace skv
