/*
 * Downloads an installer into a part file, checks it against the manifest and gives it its final
 * name. open_download_stream makes the transfer function, which hands each chunk to a sink;
 * download_installer supplies a sink that counts, hashes and writes. Either side can end the
 * transfer: the sink by returning false, the user through the cancel flag, which is read both per
 * chunk and by libcurl's progress callback. The remaining functions name installers, clear old
 * ones out and word the size for the offer.
 */
#include "skv/app/update/update_download.h"

#include <sodium.h>

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "platform/curl_library.h"
#include "platform/download_file.h"
#include "skv/app/common/app_version.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr long kDownloadChunkBytes = 65536;

// What the two libcurl callbacks share during one transfer. The pointers are borrowed from the
// caller of the stream function and need to last only until easy_perform returns.
struct StreamContext {
    const ChunkSink* take = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    bool stopped_by_sink = false;
};

// Returning 0 for a chunk makes libcurl end the transfer with a write error. The flag records that
// the sink wanted this, so the error can be worded accordingly.
std::size_t pass_chunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* context = static_cast<StreamContext*>(user);
    const std::size_t length = size * count;
    if (!(*context->take)(std::string_view(data, length))) {
        context->stopped_by_sink = true;
        return 0;
    }
    return length;
}

// A result other than 0 aborts the transfer. libcurl calls this also while no data arrives, so a
// cancel takes effect during connecting or a stall, when pass_chunk isn't called.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<StreamContext*>(user)->cancel->load() ? 1 : 0;
}

std::string hex_digits(const unsigned char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("{:02x}", bytes[i]);
    return text;
}

}  // namespace

// The returned function captures just the flag by value, so it can be kept and run later on
// another thread. It blocks until the transfer ends.
StreamDownload open_download_stream(bool loopback_http) {
    return [loopback_http](const std::string& url, const ChunkSink& take,
                           const std::atomic<bool>& cancel) -> Result<void, std::string> {
        const Result<CurlLibrary, std::string>& library = curl_library();
        if (!library) return unexpected(library.error());
        const CurlLibrary& api = *library;
        CURL* curl = api.easy_init();
        if (!curl) return unexpected(std::string("SKV couldn't start an HTTP request"));
        StreamContext context{&take, &cancel, false};
        const char* protocols = loopback_http ? "http,https" : "https";
        api.easy_setopt(curl, CURLOPT_URL, url.c_str());
        api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        api.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
        // Redirects are followed here, so the protocol limit has to be set for them as well;
        // otherwise an HTTPS address could lead to a plain HTTP one.
        api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
        // A read time-out rather than one for the whole download, which may
        // rightly take long: no byte for 60 seconds ends it.
        api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        // Makes libcurl fail on a status of 400 or above without passing the body on, so that an
        // error page doesn't reach the sink as installer bytes.
        api.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        api.easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadChunkBytes);
        api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, pass_chunk);
        api.easy_setopt(curl, CURLOPT_WRITEDATA, &context);
        // libcurl leaves the progress callback out unless this is set to 0, and cancelling between
        // chunks would stop working.
        api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
        api.easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
        const CURLcode code = api.easy_perform(curl);
        long status = 0;
        api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        api.easy_cleanup(curl);
        if (context.stopped_by_sink) return unexpected(std::string("the receiver stopped the transfer"));
        if (code != CURLE_OK) return unexpected(std::string(api.easy_strerror(code)));
        if (status < 200 || status >= 300) return unexpected(fmt::format("{} answered HTTP {}", url, status));
        return {};
    };
}

Result<void, std::string> download_installer(const StreamDownload& stream, const UpdateManifest& manifest,
                                             const fs::path& installer_path, std::atomic<std::uint64_t>& counter,
                                             const std::atomic<bool>& cancel) {
    fs::path part_path = installer_path;
    part_path += ".part";
    std::unique_ptr<platform::DownloadFile> part;
    // The sink can answer only yes or no, so it leaves its reason here for the code after the
    // transfer.
    std::optional<std::string> failure;
    std::uint64_t total = 0;
    bool received = false;
    crypto_hash_sha256_state digest;
    crypto_hash_sha256_init(&digest);

    // The part file is closed before it is removed, because Windows commonly refuses to delete a
    // file that is still open. Errors of the removal are dropped in favour of the message that led
    // here.
    auto fail = [&](std::string message) -> Result<void, std::string> {
        if (part) part->close();
        std::error_code ec;
        fs::remove(part_path, ec);
        return unexpected(std::move(message));
    };

    // The part file is made with the first chunk, so that a host that can't
    // be reached leaves nothing behind.
    const ChunkSink take = [&](std::string_view chunk) {
        if (cancel.load()) {
            failure = std::string(kDownloadCancelled);
            return false;
        }
        received = true;
        if (!part) {
            std::error_code ec;
            fs::create_directories(part_path.parent_path(), ec);
            if (ec) {
                failure = fmt::format("can't create {}: {}", utf8_of_path(part_path.parent_path()), ec.message());
                return false;
            }
            auto created = platform::DownloadFile::create(part_path);
            if (!created) {
                failure = fmt::format("can't write {}: {}", utf8_of_path(part_path), created.error());
                return false;
            }
            part = std::move(*created);
        }
        total += chunk.size();
        // Tested before hashing and writing, so the part file never grows past the manifest's
        // size. With a size of 100000 and two chunks of 65536, the second makes 131072 and is
        // refused, and the file stays at 65536.
        if (total > manifest.size) {
            failure = fmt::format("the installer is larger than the {} bytes the manifest says", manifest.size);
            return false;
        }
        crypto_hash_sha256_update(&digest, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
        if (auto written = part->write(chunk); !written) {
            failure = fmt::format("can't write {}: {}", utf8_of_path(part_path), written.error());
            return false;
        }
        // Stored after the write, so the progress others read from the counter covers bytes
        // already handed to the file.
        counter.store(total);
        return true;
    };

    if (sodium_init() < 0) return fail("the crypto library didn't start");
    auto streamed = stream(manifest.url, take, cancel);
    // The sink's own reason comes first: the stream's error would say no more than that the
    // receiver stopped the transfer.
    if (failure) return fail(std::move(*failure));
    if (!streamed) {
        // A cancel caught by check_cancel arrives as a libcurl error, and is turned into the same
        // text as one caught in the sink.
        if (cancel.load()) return fail(std::string(kDownloadCancelled));
        if (!received) return fail(std::move(streamed.error()));
        return fail(fmt::format("the download stopped: {}", streamed.error()));
    }
    // The sink has refused anything larger, so this catches a transfer that ended early without an
    // error.
    if (total != manifest.size) {
        return fail(fmt::format("the installer is {} bytes, but the manifest says {}", total, manifest.size));
    }
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&digest, hash);
    const std::string computed = hex_digits(hash, sizeof hash);
    // hex_digits writes small letters, so the manifest's hash is lowered to match whichever case
    // it uses.
    const std::string expected = ascii::lowered(manifest.sha256);
    if (computed != expected) {
        return fail(fmt::format("the installer's SHA-256 is {}, but the manifest says {}", computed, expected));
    }
    // Sync, close and rename run in this order so that a failed sync still ends in fail, with the
    // part file removed and the final name not yet used.
    if (auto synced = part->sync(); !synced) {
        return fail(fmt::format("can't write {}: {}", utf8_of_path(part_path), synced.error()));
    }
    part->close();
    std::error_code ec;
    // The final name appears only after size and hash have matched, so a file found there from
    // this function is a complete one.
    fs::rename(part_path, installer_path, ec);
    if (ec) return fail(fmt::format("can't move the installer to {}: {}", utf8_of_path(installer_path), ec.message()));
    return {};
}

// Leading v's are dropped: "v1.2.3" gives SKV-1.2.3-setup.exe. remove_earlier_installers looks for
// this prefix and ending, so the two must change together.
fs::path installer_path_for(const fs::path& updates_folder, std::string_view version) {
    while (!version.empty() && (version.front() == 'v' || version.front() == 'V')) version.remove_prefix(1);
    return updates_folder / fmt::format("SKV-{}-setup.exe", version);
}

// Clears the folder as far as it can: a missing folder ends it quietly, and a file that can't be
// removed is passed over. It takes any name ending in .part, so it mustn't run while a download
// writes to this folder.
void remove_earlier_installers(const fs::path& updates_folder) {
    std::error_code ec;
    fs::directory_iterator it(updates_folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const std::string name = utf8_of_path(it->path().filename());
        const bool installer = name.size() >= 10 && name.rfind("SKV-", 0) == 0 && name.ends_with("-setup.exe");
        if (installer || name.ends_with(".part")) {
            std::error_code remove_ec;
            fs::remove(it->path(), remove_ec);
        }
    }
}

// Sizes below one mebibyte round up to whole KB, so 1 byte shows as 1 KB and 1500 as 2 KB. From
// 1048576 on there is one decimal: 1572864 gives 1.5 MB.
std::string update_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMebibyte = 1048576;
    if (bytes >= kMebibyte) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(kMebibyte));
    return fmt::format("{} KB", (bytes + 1023) / 1024);
}

// The escaped bytes are the UTF-8 form of a middle dot. Without a release date the text starts at
// the size, with no separator in front.
std::string update_offer_detail(std::string_view release_date, std::uint64_t bytes) {
    std::string detail;
    if (!release_date.empty()) detail = fmt::format("Released {} \xC2\xB7 ", release_date);
    detail += fmt::format("{} \xC2\xB7 You have {}", update_size_text(bytes), kSkvVersion);
    return detail;
}

}  // namespace skv
