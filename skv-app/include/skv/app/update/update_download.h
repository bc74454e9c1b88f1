#pragma once
// The installer download: the body of a verified manifest's installer URL
// streamed into a part file beside its final place, counted and hashed as it
// arrives, and moved into place only when its size and SHA-256 match.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "skv/app/update/update_records.h"
#include "skv/core/result.h"

namespace skv {

// Takes one chunk of a body; false stops the transfer.
using ChunkSink = std::function<bool(std::string_view chunk)>;
// Streams a URL's body into the sink, chunk by chunk. The error is the
// HTTPS client's text; `cancel` may end a stalled transfer early.
using StreamDownload =
    std::function<Result<void, std::string>(const std::string& url, const ChunkSink& take, const std::atomic<bool>& cancel)>;

// Through libcurl: connect time-out 20 s, no byte for 60 s ends the
// transfer, at most 5 redirects, https only (`loopback_http`, which only
// tests pass, allows plain http as well, for their server on 127.0.0.1).
StreamDownload open_download_stream(bool loopback_http);

// What a cancelled download answers, word for word.
inline constexpr std::string_view kDownloadCancelled = "cancelled";

// Streams the manifest's `url` into `installer_path` + ".part" and renames it
// to `installer_path` once its size and SHA-256 match the manifest. Never
// more than `size` bytes are written; the part file is removed on every
// failure and on cancel. `counter` follows the bytes received.
Result<void, std::string> download_installer(const StreamDownload& stream, const UpdateManifest& manifest,
                                             const std::filesystem::path& installer_path,
                                             std::atomic<std::uint64_t>& counter, const std::atomic<bool>& cancel);

// "SKV-{version}-setup.exe" in the updates folder, the version without its
// leading "v" and "V" letters.
std::filesystem::path installer_path_for(const std::filesystem::path& updates_folder, std::string_view version);

// Deletes what earlier downloads left: "SKV-…-setup.exe" installers and
// ".part" files. Other files stay; errors are ignored.
void remove_earlier_installers(const std::filesystem::path& updates_folder);

// "12.4 MB" from 1 MiB on, else whole kilobytes rounded up ("1 KB").
std::string update_size_text(std::uint64_t bytes);

// "Released {date} · {size} · You have {version}", without the date part
// when the date is empty.
std::string update_offer_detail(std::string_view release_date, std::uint64_t bytes);

}  // namespace skv
