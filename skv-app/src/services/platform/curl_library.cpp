#include "platform/curl_library.h"

#include <fmt/format.h>

#include "platform/shared_library.h"

namespace skv {

namespace {

template <class Function>
bool find_function(const platform::SharedLibrary& library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(platform::find_library_function(library, name));
    return out != nullptr;
}

}  // namespace

Result<CurlLibrary, std::string> load_curl_library(const std::string& file_name) {
    auto library = platform::open_shared_library(file_name);
    if (!library) {
#ifdef _WIN32
        return unexpected(fmt::format("SKV couldn't load the web library {} ({}); it belongs beside skv-app.exe, "
                                      "as the release ships it, to make web requests.",
                                      file_name, library.error()));
#else
        return unexpected(fmt::format("SKV couldn't load the web library {} ({}); install libcurl (Debian's package "
                                      "libcurl4) to make web requests.",
                                      file_name, library.error()));
#endif
    }
    CurlLibrary curl;
    std::string missing;
    auto need = [&](const char* name, auto& out) {
        if (!find_function(*library, name, out)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need("curl_global_init", curl.global_init);
    need("curl_easy_init", curl.easy_init);
    need("curl_easy_setopt", curl.easy_setopt);
    need("curl_easy_perform", curl.easy_perform);
    need("curl_easy_getinfo", curl.easy_getinfo);
    need("curl_easy_cleanup", curl.easy_cleanup);
    need("curl_easy_strerror", curl.easy_strerror);
    need("curl_slist_append", curl.slist_append);
    need("curl_slist_free_all", curl.slist_free_all);
    if (!missing.empty()) {
        return unexpected(fmt::format("The web library {} lacks the functions {}, so SKV can't make web requests "
                                      "with it.",
                                      file_name, missing));
    }
    return curl;
}

const Result<CurlLibrary, std::string>& curl_library() {
    // Function-local: opened once, on the first request, by whichever
    // thread asks first.
    static const Result<CurlLibrary, std::string> library = [] {
        auto loaded = load_curl_library(kCurlLibraryFile);
        if (loaded) loaded->global_init(CURL_GLOBAL_DEFAULT);
        return loaded;
    }();
    return library;
}

}  // namespace skv
