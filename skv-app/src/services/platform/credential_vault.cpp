#include "platform/credential_vault.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <wincred.h>

#include <vector>

#include "skv/core/utf8_path.h"

namespace skv::platform {

namespace {

std::string credential_failure(std::string_view what, DWORD code) {
    return "Credential Manager couldn't " + std::string(what) + " (error " + std::to_string(code) + ")";
}

// Generic credentials of the Credential Manager, kept on this machine for
// this user. The blob holds the secret's bytes as they are.
class CredentialManagerVault final : public CredentialVault {
public:
    Result<std::optional<std::string>, std::string> read(const std::string& target) override {
        const std::wstring name = wide_of_utf8(target);
        PCREDENTIALW found = nullptr;
        if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
            const DWORD code = GetLastError();
            if (code == ERROR_NOT_FOUND) return std::optional<std::string>();
            return unexpected(credential_failure("read it", code));
        }
        std::string blob;
        if (found->CredentialBlob != nullptr && found->CredentialBlobSize > 0) {
            blob.assign(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize);
        }
        CredFree(found);
        return std::optional<std::string>(std::move(blob));
    }

    Result<void, std::string> write(const std::string& target, std::string_view blob) override {
        std::wstring name = wide_of_utf8(target);
        std::wstring user = L"Skarvel";
        // The system takes the bytes from a buffer of our own, cleared as
        // soon as the call returns.
        std::vector<unsigned char> bytes(blob.begin(), blob.end());
        CREDENTIALW credential{};
        credential.Flags = 0;
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = name.data();
        credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
        credential.CredentialBlob = bytes.empty() ? nullptr : bytes.data();
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        credential.UserName = user.data();
        const BOOL written = CredWriteW(&credential, 0);
        const DWORD code = GetLastError();
        SecureZeroMemory(bytes.data(), bytes.size());
        if (!written) return unexpected(credential_failure("save it", code));
        return {};
    }

    Result<void, std::string> remove(const std::string& target) override {
        const std::wstring name = wide_of_utf8(target);
        if (!CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0)) {
            const DWORD code = GetLastError();
            if (code != ERROR_NOT_FOUND) return unexpected(credential_failure("remove it", code));
        }
        return {};
    }
};

}  // namespace

// The Credential Manager is always there; each call asks it afresh.
Result<std::shared_ptr<CredentialVault>, std::string> open_system_keyring() {
    return std::shared_ptr<CredentialVault>(std::make_shared<CredentialManagerVault>());
}

}  // namespace skv::platform

#else

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/shared_library.h"
#include "platform/user_data_folder.h"

namespace skv::platform {

namespace {

constexpr const char* kLibsecretFileName = "libsecret-1.so.0";

// The libsecret functions the keyring calls, with the GLib ones that come
// along with it. libsecret and GLib are opened at the first keyring call,
// since most runs (every headless one) never ask the keyring anything and
// would otherwise load a dozen libraries at every start.
struct SecretFunctions {
    decltype(&::secret_password_lookup_binary_sync) lookup = nullptr;
    decltype(&::secret_password_store_binary_sync) store = nullptr;
    decltype(&::secret_password_clear_sync) clear = nullptr;
    decltype(&::secret_service_get_sync) service_get = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
    decltype(&::g_cancellable_new) cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) cancellable_cancel = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
};

Result<SecretFunctions, std::string> find_secret_functions() {
    auto library = open_shared_library(kLibsecretFileName);
    if (!library) return unexpected(std::string(kLibsecretFileName) + " couldn't be opened (" + library.error() + ")");
    SecretFunctions functions;
    std::string missing;
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(find_library_function(*library, name));
        if (function == nullptr && missing.empty()) missing = name;
    };
    find(functions.lookup, "secret_password_lookup_binary_sync");
    find(functions.store, "secret_password_store_binary_sync");
    find(functions.clear, "secret_password_clear_sync");
    find(functions.service_get, "secret_service_get_sync");
    find(functions.value_new, "secret_value_new");
    find(functions.value_get, "secret_value_get");
    find(functions.value_unref, "secret_value_unref");
    find(functions.error_free, "g_error_free");
    find(functions.cancellable_new, "g_cancellable_new");
    find(functions.cancellable_cancel, "g_cancellable_cancel");
    find(functions.object_unref, "g_object_unref");
    if (!missing.empty()) return unexpected(std::string(kLibsecretFileName) + " has no function " + missing);
    return functions;
}

// Opened once: the functions stay valid while the program runs.
const Result<SecretFunctions, std::string>& secret_functions() {
    static const Result<SecretFunctions, std::string> functions = find_secret_functions();
    return functions;
}

// Long enough for a Secret Service that D-Bus starts on the first call.
constexpr std::chrono::seconds kKeyringDeadline{5};

const SecretSchema kSchema = {
    "org.skarvel.Credential",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// Takes the GError's message and frees it.
std::string message_of(const SecretFunctions& secret, GError* error) {
    if (error == nullptr) return "it gave no reason";
    std::string text = error->message != nullptr ? error->message : "it gave no reason";
    secret.error_free(error);
    return text;
}

// Runs a blocking libsecret call with a cancellable that a watchdog thread
// cancels at the deadline; libsecret then gives up with a "cancelled" error.
template <class Call>
auto with_deadline(const SecretFunctions& secret, Call&& call) {
    GCancellable* cancellable = secret.cancellable_new();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool timed_out = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, kKeyringDeadline, [&] { return done; })) {
            timed_out = true;
            secret.cancellable_cancel(cancellable);
        }
    });
    auto outcome = call(cancellable);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    secret.object_unref(cancellable);
    return std::make_pair(std::move(outcome), timed_out);
}

std::string failure(const SecretFunctions& secret, std::string_view what, GError* error, bool timed_out) {
    if (timed_out) {
        if (error != nullptr) secret.error_free(error);
        return std::string(what) + " (no answer within " + std::to_string(kKeyringDeadline.count()) + " seconds)";
    }
    return std::string(what) + " (" + message_of(secret, error) + ")";
}

bool has_session_bus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const std::optional<std::filesystem::path> runtime = user_folder_from_environment("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    std::error_code ignored;
    return std::filesystem::exists(*runtime / "bus", ignored);
}

class SystemKeyring final : public CredentialVault {
public:
    explicit SystemKeyring(const SecretFunctions& secret) : secret_(secret) {}

    Result<std::optional<std::string>, std::string> read(const std::string& target) override {
        auto [value, timed_out] = with_deadline(secret_, [&](GCancellable* cancellable) {
            GError* error = nullptr;
            SecretValue* found =
                secret_.lookup(&kSchema, cancellable, &error, "target", target.c_str(), nullptr);
            return std::make_pair(found, error);
        });
        auto [found, error] = value;
        if (error != nullptr || timed_out) {
            if (found != nullptr) secret_.value_unref(found);
            return unexpected(failure(secret_, "the system keyring couldn't read it", error, timed_out));
        }
        if (found == nullptr) return std::optional<std::string>();
        gsize length = 0;
        const gchar* bytes = secret_.value_get(found, &length);
        std::string blob(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
        secret_.value_unref(found);
        return std::optional<std::string>(std::move(blob));
    }

    Result<void, std::string> write(const std::string& target, std::string_view blob) override {
        // libsecret copies the bytes into its own memory, which it clears
        // when the value goes.
        SecretValue* value = secret_.value_new(blob.data(), static_cast<gssize>(blob.size()), "text/plain");
        auto [outcome, timed_out] = with_deadline(secret_, [&](GCancellable* cancellable) {
            GError* error = nullptr;
            const gboolean stored = secret_.store(&kSchema, SECRET_COLLECTION_DEFAULT,
                                                                      target.c_str(), value, cancellable, &error,
                                                                      "target", target.c_str(), nullptr);
            return std::make_pair(stored, error);
        });
        secret_.value_unref(value);
        auto [stored, error] = outcome;
        if (!stored || error != nullptr || timed_out)
            return unexpected(failure(secret_, "the system keyring couldn't save it", error, timed_out));
        return {};
    }

    Result<void, std::string> remove(const std::string& target) override {
        auto [outcome, timed_out] = with_deadline(secret_, [&](GCancellable* cancellable) {
            GError* error = nullptr;
            secret_.clear(&kSchema, cancellable, &error, "target", target.c_str(), nullptr);
            return error;
        });
        if (outcome != nullptr || timed_out)
            return unexpected(failure(secret_, "the system keyring couldn't remove it", outcome, timed_out));
        return {};
    }

private:
    const SecretFunctions& secret_;
};

}  // namespace

Result<std::shared_ptr<CredentialVault>, std::string> open_system_keyring() {
    if (!has_session_bus()) return unexpected(std::string("there's no D-Bus session bus"));
    const Result<SecretFunctions, std::string>& found = secret_functions();
    if (!found) return unexpected(found.error());
    const SecretFunctions& secret = *found;
    // Opening a session makes the Secret Service answer (D-Bus starts one
    // that is installed but not running); a bare proxy would not notice
    // that nobody owns the name.
    auto [outcome, timed_out] = with_deadline(secret, [&](GCancellable* cancellable) {
        GError* error = nullptr;
        SecretService* service = secret.service_get(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
        return std::make_pair(service, error);
    });
    auto [service, error] = outcome;
    if (service != nullptr) secret.object_unref(service);
    if (service == nullptr || error != nullptr || timed_out)
        return unexpected(failure(secret, "no Secret Service answered", error, timed_out));
    return std::shared_ptr<CredentialVault>(std::make_shared<SystemKeyring>(secret));
}

}  // namespace skv::platform

#endif
