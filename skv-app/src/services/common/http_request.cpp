/*
 * Runs one HTTP request through libcurl and waits for its end, while collect_body gathers the
 * answer into a BodySink on the stack. Failures come back as text: no library, no handle, an
 * answer past the cap or a curl error. An HTTP error status such as 404 isn't a failure here: it
 * comes back in the HttpReply with its body.
 */
#include "skv/app/common/http_request.h"

#include <fmt/format.h>

#include "platform/curl_library.h"

namespace skv {

namespace {

struct BodySink {
    std::string body;
    bool over_cap = false;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    std::size_t length = size * count;
    // Checked before appending, so the body never holds more than kHttpBodyCap; an answer of
    // exactly that size still passes.
    if (sink->body.size() + length > kHttpBodyCap) {
        sink->over_cap = true;
        return 0;  // stops the transfer
    }
    sink->body.append(data, length);
    return length;
}

}  // namespace

Result<HttpReply, std::string> http_request(const std::string& method, const std::string& url,
                                            const std::optional<std::string>& depth, std::chrono::seconds timeout) {
    const Result<CurlLibrary, std::string>& library = curl_library();
    if (!library) return unexpected(library.error());
    const CurlLibrary& api = *library;
    CURL* curl = api.easy_init();
    if (!curl) return unexpected(std::string("SKV couldn't start an HTTP request"));
    BodySink sink;
    curl_slist* headers = nullptr;
    if (depth) headers = api.slist_append(headers, ("Depth: " + *depth).c_str());
    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "GET") api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    api.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    // Keeps libcurl from using signals for its timeouts, which doesn't work well in a program with
    // several threads.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Only web addresses: a `.pkgmeta` must not reach files or other schemes.
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (headers) api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    CURLcode code = api.easy_perform(curl);
    // Stays 0 when no response came. It has to be read before easy_cleanup frees the handle.
    long status = 0;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api.easy_cleanup(curl);
    // Curl doesn't copy the header list, so it must outlive the transfer.
    if (headers) api.slist_free_all(headers);
    // A body past the cap is refused rather than cut: a cut archive or file
    // would be taken for the whole one.
    if (sink.over_cap) return unexpected(fmt::format("the answer from {} is larger than 256 MB", url));
    // Comes after the cap check: the 0 from collect_body also makes curl report a write error,
    // which would hide the real reason.
    if (code != CURLE_OK) return unexpected(std::string(api.easy_strerror(code)));
    return HttpReply{static_cast<std::uint16_t>(status), std::move(sink.body)};
}

}  // namespace skv
