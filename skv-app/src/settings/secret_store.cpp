#include "skv/app/settings/secret_store.h"

#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/credential_vault.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr const char* kPoisoned = "the store is poisoned";

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size() || !unicode::is_valid_utf8(text.substr(i, length))) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

void wipe(std::string& buffer) {
    volatile char* bytes = buffer.data();
    for (std::size_t i = 0; i < buffer.size(); ++i) bytes[i] = 0;
}

}  // namespace

Result<std::optional<std::string>, std::string> MemorySecretStore::read(std::string_view name) {
    std::lock_guard lock(secrets_mutex_);
    if (poisoned_) return unexpected(std::string(kPoisoned));
    try {
        auto found = secrets_.find(name);
        if (found == secrets_.end()) return std::optional<std::string>();
        return std::optional<std::string>(found->second);
    } catch (...) {
        poisoned_ = true;
        return unexpected(std::string(kPoisoned));
    }
}

Result<void, std::string> MemorySecretStore::write(std::string_view name, std::string_view value) {
    std::lock_guard lock(secrets_mutex_);
    if (poisoned_) return unexpected(std::string(kPoisoned));
    try {
        secrets_.insert_or_assign(std::string(name), std::string(value));
    } catch (...) {
        poisoned_ = true;
        return unexpected(std::string(kPoisoned));
    }
    return {};
}

Result<void, std::string> MemorySecretStore::remove(std::string_view name) {
    std::lock_guard lock(secrets_mutex_);
    if (poisoned_) return unexpected(std::string(kPoisoned));
    if (auto found = secrets_.find(name); found != secrets_.end()) secrets_.erase(found);
    return {};
}

std::u16string credential_target_name(std::string_view name) { return to_utf16("Skarvel/") + to_utf16(name); }

Result<std::optional<std::string>, std::string> CredentialManagerStore::read(std::string_view name) {
    auto blob = platform::read_generic_credential(credential_target_name(name));
    if (!blob) {
        if (blob.error() == platform::kCredentialNotFound) return std::optional<std::string>();
        return unexpected(fmt::format("Credential Manager couldn't read it (error {})", blob.error()));
    }
    if (!unicode::is_valid_utf8(*blob)) return unexpected(std::string("the saved credential isn't text"));
    return std::optional<std::string>(std::move(blob).value());
}

Result<void, std::string> CredentialManagerStore::write(std::string_view name, std::string_view value) {
    if (value.size() > kCredentialBlobLimit) {
        return unexpected(fmt::format("it's longer than Credential Manager keeps ({} bytes)", kCredentialBlobLimit));
    }
    std::string buffer(value);
    auto written = platform::write_generic_credential(credential_target_name(name), to_utf16("Skarvel"), buffer);
    // The key's only copy of our own: cleared whatever the outcome.
    wipe(buffer);
    if (!written) return unexpected(fmt::format("Credential Manager couldn't save it (error {})", written.error()));
    return {};
}

Result<void, std::string> CredentialManagerStore::remove(std::string_view name) {
    auto removed = platform::delete_generic_credential(credential_target_name(name));
    if (!removed && removed.error() != platform::kCredentialNotFound) {
        return unexpected(fmt::format("Credential Manager couldn't remove it (error {})", removed.error()));
    }
    return {};
}

}  // namespace skv
