/*
 * Builds the update settings from a host and a key, and checks a channel's manifest for a newer
 * version. verify_update_manifest gets the manifest and its signature through the fetch function
 * it is given, verifies the raw bytes, and parses them only after that. fetch_url_limited is a
 * blocking libcurl download with a size limit. Failures travel as text, which ends up in a Failed
 * outcome.
 */
#include "skv/app/update/update_check.h"

#include <fmt/format.h>

#include "platform/curl_library.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

struct LimitedBody {
    std::string body;
    std::uint64_t limit = 0;
    bool over_limit = false;
};

// Write callback for libcurl. Returning fewer bytes than it was given makes libcurl end the
// transfer with a write error; over_limit lets fetch_url_limited tell that case from a real one.
std::size_t collect_limited(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<LimitedBody*>(user);
    const std::size_t length = size * count;
    // Until the limit is passed the body is never longer than it, so the subtraction below can't
    // wrap. With a limit of 10, a body of 8 and a chunk of 5, 3 bytes are added and the transfer
    // ends at 11.
    if (sink->body.size() + length > sink->limit) {
        // One byte past the limit is enough to refuse the body.
        sink->body.append(data, static_cast<std::size_t>(sink->limit + 1 - sink->body.size()));
        sink->over_limit = true;
        return 0;
    }
    sink->body.append(data, length);
    return length;
}

}  // namespace

UpdateSettingsOrReason load_update_settings_from(std::string_view host, std::string_view public_key) {
    if (host.empty() || public_key.empty()) {
        return unexpected(std::string("this build has no update host (only release builds from CI have one)"));
    }
    while (!host.empty() && host.back() == '/') host.remove_suffix(1);
    if (host.size() <= 8 || host.rfind("https://", 0) != 0) {
        return unexpected(fmt::format("the update host '{}' isn't an HTTPS URL", host));
    }
    auto key = decode_minisign_public_key(public_key);
    if (!key) return unexpected(fmt::format("the update signing key doesn't decode ({})", key.error()));
    return UpdateSettings{std::string(host), std::move(*key), false};
}

// The result is a part of the manifest's URL, so changing a key changes the address that is asked.
// The display name is separate for that reason.
std::string_view update_channel_key(UpdateChannel channel) {
    return channel == UpdateChannel::Preview ? "preview" : "stable";
}

std::string_view update_channel_display_name(UpdateChannel channel) {
    return channel == UpdateChannel::Preview ? "Preview" : "Stable";
}

// Drops the scheme and everything from the first slash on; a port stays. Without a slash, find
// gives npos and substr keeps the whole rest.
std::string update_host_name(std::string_view host) {
    while (host.rfind("https://", 0) == 0) host.remove_prefix(8);
    return std::string(host.substr(0, host.find('/')));
}

Result<std::string, std::string> fetch_url_limited(const std::string& url, std::uint64_t limit) {
    const Result<CurlLibrary, std::string>& library = curl_library();
    if (!library) return unexpected(library.error());
    const CurlLibrary& api = *library;
    CURL* curl = api.easy_init();
    if (!curl) return unexpected(std::string("SKV couldn't start an HTTP request"));
    // libcurl gets a pointer to this local. That works because easy_perform blocks until the
    // transfer has ended.
    LimitedBody sink{{}, limit, false};
    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // This limit of 20 seconds covers the whole transfer, connecting included, which suits small
    // files but not an installer.
    api.easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The URL is the vetted update host's; a redirect would leave it, so
    // none is followed and a 3xx answer counts as a failure.
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_limited);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = api.easy_perform(curl);
    long status = 0;
    // The status must be read before easy_cleanup frees the handle. It stays 0 when no answer
    // came.
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api.easy_cleanup(curl);
    // Tested before the curl code, because the callback's refusal also shows up there, as a write
    // error that would hide the real reason.
    if (sink.over_limit) return unexpected(fmt::format("{} is larger than {} bytes", url, limit));
    if (code != CURLE_OK) {
        // An error after the answer began is a read error of that URL.
        if (status >= 200 && status < 300) return unexpected(fmt::format("{}: {}", url, api.easy_strerror(code)));
        return unexpected(std::string(api.easy_strerror(code)));
    }
    if (status < 200 || status >= 300) return unexpected(fmt::format("{} answered HTTP {}", url, status));
    // A member of a local isn't moved on return by itself; without std::move the body would be
    // copied.
    return std::move(sink.body);
}

CheckOutcome verify_update_manifest(const UpdateSettings& settings, UpdateChannel channel, std::string_view current,
                                    const FetchUrl& fetch) {
    auto failed = [](std::string text) { return CheckOutcome{CheckOutcome::Kind::Failed, std::move(text), {}}; };
    std::string_view host = settings.host;
    while (!host.empty() && host.back() == '/') host.remove_suffix(1);
    const std::string manifest_url = fmt::format("{}/{}.json", host, update_channel_key(channel));
    auto manifest_bytes = fetch(manifest_url, kManifestDownloadLimit);
    if (!manifest_bytes) return failed(manifest_bytes.error());
    auto signature_bytes = fetch(manifest_url + ".sig", kManifestDownloadLimit);
    if (!signature_bytes) return failed(signature_bytes.error());
    if (!unicode::is_valid_utf8(*signature_bytes)) return failed("the manifest's signature isn't text");
    auto signature = decode_minisign_signature(*signature_bytes);
    if (!signature) return failed(fmt::format("the manifest's signature doesn't decode ({})", signature.error()));
    // The signature covers the bytes as they were fetched, so they are verified unparsed and
    // unchanged. Nothing in the manifest is read before this has passed.
    if (auto verified = verify_minisign(settings.public_key, *signature, *manifest_bytes); !verified) {
        return failed(
            fmt::format("the manifest's signature doesn't verify against SKV's update key ({})", verified.error()));
    }
    auto manifest = deserialize_update_manifest(*manifest_bytes);
    if (!manifest) return failed(fmt::format("the manifest isn't valid ({})", manifest.error().text()));
    if (std::string problem = check_update_manifest(*manifest, settings.loopback_http); !problem.empty()) {
        return failed(std::move(problem));
    }
    // An equal or older manifest version counts as up to date, so a channel that goes back to an
    // earlier release offers no downgrade.
    if (is_newer_version(manifest->version, current)) {
        return CheckOutcome{CheckOutcome::Kind::Available, {}, std::move(*manifest)};
    }
    return CheckOutcome{CheckOutcome::Kind::UpToDate, manifest->version, {}};
}

}  // namespace skv
