#pragma once
// The system's vault of secrets that outlive the process: on Windows the
// Credential Manager, here the freedesktop Secret Service (the system
// keyring, gnome-keyring or KWallet) through libsecret. A secret is found
// by its target name and kept in the keyring's default collection, so it
// never reaches a file of ours. Failures are short phrases without a final
// full stop. No call waits on the keyring longer than a few seconds: a
// keyring that asks to be unlocked with nobody to answer, or a bus that
// stopped answering, becomes a failure rather than a frozen window.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

class CredentialVault {
public:
    virtual ~CredentialVault() = default;
    // The secret's bytes; none when nothing is kept under the target.
    virtual Result<std::optional<std::string>, std::string> read(const std::string& target) = 0;
    // Creates the secret or overwrites the one of the same target.
    virtual Result<void, std::string> write(const std::string& target, std::string_view blob) = 0;
    // A target that holds nothing counts as removed.
    virtual Result<void, std::string> remove(const std::string& target) = 0;
};

// The system keyring when a Secret Service answers on the session bus;
// else why none did. Without a session bus this asks nobody: starting one
// for the X display would leave a bus behind that no one ends.
Result<std::shared_ptr<CredentialVault>, std::string> open_system_keyring();

}  // namespace skv::platform
