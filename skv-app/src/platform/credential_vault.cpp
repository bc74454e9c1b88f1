#include "platform/credential_vault.h"

#include <map>
#include <mutex>

namespace skv::platform {

namespace {

struct Vault {
    std::mutex mutex;
    std::map<std::u16string, std::string> blobs;
};

Vault& vault() {
    static Vault instance;
    return instance;
}

}  // namespace

Result<std::string, std::uint32_t> read_generic_credential(const std::u16string& target) {
    Vault& v = vault();
    std::lock_guard lock(v.mutex);
    auto found = v.blobs.find(target);
    if (found == v.blobs.end()) return unexpected(kCredentialNotFound);
    return found->second;
}

Result<void, std::uint32_t> write_generic_credential(const std::u16string& target, const std::u16string&,
                                                     std::string_view blob) {
    Vault& v = vault();
    std::lock_guard lock(v.mutex);
    v.blobs[target] = std::string(blob);
    return {};
}

Result<void, std::uint32_t> delete_generic_credential(const std::u16string& target) {
    Vault& v = vault();
    std::lock_guard lock(v.mutex);
    if (v.blobs.erase(target) == 0) return unexpected(kCredentialNotFound);
    return {};
}

}  // namespace skv::platform
