/*
 * Keeps credentials in the desktop's keyring through libsecret, each found by a single "target"
 * attribute. Opening first looks for a session bus, then makes the Secret Service answer once, and
 * only then hands out a vault. Every blocking libsecret call, the opening one included, runs under
 * the same deadline, so a silent service can't hold the caller forever. Errors come back as text
 * that joins what failed with the reason.
 */
#include "platform/credential_vault.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace skv::platform {

namespace {

// Long enough for a Secret Service that D-Bus starts on the first call.
constexpr std::chrono::seconds kKeyringDeadline{5};

// Lookups match on the schema name as well as on the attribute, so changing either would leave
// credentials already saved out of reach. The null entry ends the attribute list.
const SecretSchema kSchema = {
    "org.skarvel.Credential",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// Takes the GError's message and frees it.
std::string message_of(GError* error) {
    // Some failures come without a GError, so null is accepted here.
    if (error == nullptr) return "it gave no reason";
    std::string text = error->message != nullptr ? error->message : "it gave no reason";
    g_error_free(error);
    return text;
}

// Runs a blocking libsecret call with a cancellable that a watchdog thread
// cancels at the deadline; libsecret then gives up with a "cancelled" error.
template <class Call>
auto with_deadline(Call&& call) {
    // The call runs on the caller's thread and only the waiting happens on the watchdog. The
    // result pairs the call's own outcome with whether the deadline passed; both can be set when
    // the call finishes just as time runs out, so callers must still release what they got.
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool timed_out = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, kKeyringDeadline, [&] { return done; })) {
            timed_out = true;
            g_cancellable_cancel(cancellable);
        }
    });
    auto outcome = call(cancellable);
    {
        // Setting the flag under the lock keeps the watchdog from missing it between its test and
        // its sleep. A lost wake-up would make the join below last until the deadline.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    // Joining comes before the unref and the read of timed_out, because the watchdog may still be
    // using both.
    watchdog.join();
    g_object_unref(cancellable);
    return std::make_pair(std::move(outcome), timed_out);
}

// Takes ownership of the error on both paths. After a timeout its text would only speak of a
// cancelled call, so the deadline is named instead.
std::string failure(std::string_view what, GError* error, bool timed_out) {
    if (timed_out) {
        if (error != nullptr) g_error_free(error);
        return std::string(what) + " (no answer within " + std::to_string(kKeyringDeadline.count()) + " seconds)";
    }
    return std::string(what) + " (" + message_of(error) + ")";
}

// An address in the environment is taken at its word; without one, the usual "bus" socket in the
// runtime folder must exist. An error while looking counts as no bus.
bool has_session_bus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

class SystemKeyring final : public CredentialVault {
public:
    Result<std::optional<std::string>, std::string> read(const std::string& target) override {
        auto [value, timed_out] = with_deadline([&](GCancellable* cancellable) {
            GError* error = nullptr;
            SecretValue* found =
                secret_password_lookup_binary_sync(&kSchema, cancellable, &error, "target", target.c_str(), nullptr);
            return std::make_pair(found, error);
        });
        auto [found, error] = value;
        if (error != nullptr || timed_out) {
            // A value can arrive together with a timeout and still has to be released.
            if (found != nullptr) secret_value_unref(found);
            return unexpected(failure("the system keyring couldn't read it", error, timed_out));
        }
        // Null without an error means that no item matches, which is an answer and not a failure.
        if (found == nullptr) return std::optional<std::string>();
        gsize length = 0;
        const gchar* bytes = secret_value_get(found, &length);
        // The explicit length keeps zero bytes inside the blob. The copy must be made before the
        // unref, which may free the bytes.
        std::string blob(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
        secret_value_unref(found);
        return std::optional<std::string>(std::move(blob));
    }

    Result<void, std::string> write(const std::string& target, std::string_view blob) override {
        // libsecret copies the bytes into its own memory, which it clears
        // when the value goes.
        SecretValue* value = secret_value_new(blob.data(), static_cast<gssize>(blob.size()), "text/plain");
        auto [outcome, timed_out] = with_deadline([&](GCancellable* cancellable) {
            GError* error = nullptr;
            // The target serves both as the item's visible label and as the attribute it is found
            // by. An item with the same attribute is overwritten. The final null ends the
            // attribute arguments.
            const gboolean stored = secret_password_store_binary_sync(&kSchema, SECRET_COLLECTION_DEFAULT,
                                                                      target.c_str(), value, cancellable, &error,
                                                                      "target", target.c_str(), nullptr);
            return std::make_pair(stored, error);
        });
        secret_value_unref(value);
        auto [stored, error] = outcome;
        if (!stored || error != nullptr || timed_out)
            return unexpected(failure("the system keyring couldn't save it", error, timed_out));
        return {};
    }

    Result<void, std::string> remove(const std::string& target) override {
        auto [outcome, timed_out] = with_deadline([&](GCancellable* cancellable) {
            GError* error = nullptr;
            // The returned flag says only whether something was removed, so it is dropped:
            // removing an absent target succeeds.
            secret_password_clear_sync(&kSchema, cancellable, &error, "target", target.c_str(), nullptr);
            return error;
        });
        if (outcome != nullptr || timed_out)
            return unexpected(failure("the system keyring couldn't remove it", outcome, timed_out));
        return {};
    }
};

}  // namespace

Result<std::shared_ptr<CredentialVault>, std::string> open_system_keyring() {
    if (!has_session_bus()) return unexpected(std::string("there's no D-Bus session bus"));
    // Opening a session makes the Secret Service answer (D-Bus starts one
    // that is installed but not running); a bare proxy would not notice
    // that nobody owns the name.
    auto [outcome, timed_out] = with_deadline([](GCancellable* cancellable) {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
        return std::make_pair(service, error);
    });
    auto [service, error] = outcome;
    // The service was needed only as proof of an answer; the vault keeps no handle to it.
    if (service != nullptr) g_object_unref(service);
    if (service == nullptr || error != nullptr || timed_out)
        return unexpected(failure("no Secret Service answered", error, timed_out));
    return std::shared_ptr<CredentialVault>(std::make_shared<SystemKeyring>());
}

}  // namespace skv::platform
