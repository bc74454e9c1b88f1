#pragma once
// The update check: this build's update settings (host and signing key),
// the fetch of a channel's manifest and its minisign signature, and the
// checks a manifest must pass before it is offered.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "skv/app/settings/settings_enums.h"
#include "skv/app/update/minisign.h"
#include "skv/app/update/update_records.h"
#include "skv/core/result.h"

namespace skv {

struct UpdateSettings {
    // Without a trailing "/"; https, longer than the scheme.
    std::string host;
    MinisignPublicKey public_key;
    // Plain http to 127.0.0.1 for the host, the installer URL and the
    // download. Only tests set it: the build's constants never do.
    bool loopback_http = false;
};

// The settings, or why this build can't update itself (a sentence without a
// final full stop).
using UpdateSettingsOrReason = Result<UpdateSettings, std::string>;

// Reads the two constants; both empty in every build that isn't a release.
UpdateSettingsOrReason load_update_settings_from(std::string_view host, std::string_view public_key);
// This build's constants (the CMake cache variables SKV_UPDATE_HOST and
// SKV_UPDATE_PUBLIC_KEY).
UpdateSettingsOrReason load_update_settings();

// "stable" or "preview": the manifest's file name and the word messages use.
std::string_view update_channel_key(UpdateChannel channel);
// "Stable" or "Preview".
std::string_view update_channel_display_name(UpdateChannel channel);
// The host as the settings panel names it: no scheme, nothing from the first "/".
std::string update_host_name(std::string_view host);

// Fetches a URL's body, refusing one past `limit` bytes; the error is a
// phrase without a final full stop.
using FetchUrl = std::function<Result<std::string, std::string>(const std::string& url, std::uint64_t limit)>;

// One plain GET (no query, no cookies, nothing about the user, no redirects)
// with an overall time-out of 20 seconds.
Result<std::string, std::string> fetch_url_limited(const std::string& url, std::uint64_t limit);

struct CheckOutcome {
    enum class Kind { Failed, UpToDate, Available };
    Kind kind = Kind::Failed;
    // Failed: the reason; UpToDate: the channel's newest version as written.
    std::string text;
    // Available: the verified manifest of a newer version.
    UpdateManifest manifest;
};

// Fetches and verifies the channel's manifest and compares its version with
// `current`. Every problem becomes Failed.
CheckOutcome verify_update_manifest(const UpdateSettings& settings, UpdateChannel channel, std::string_view current,
                                    const FetchUrl& fetch);

}  // namespace skv
