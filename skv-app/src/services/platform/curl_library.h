#pragma once
// libcurl, opened on the first web request rather than when the program
// starts: it brings TLS, Kerberos, LDAP and SSH libraries along, dozens of
// shared libraries that a test run or a reload never uses but would wait
// for at every start. Only the few functions the web requests call are
// looked up. curl's header still gives the types and option numbers.

#ifdef _WIN32
// curl's header brings in the Windows API (through Winsock): the same
// settings as the room's own Windows halves.
#include "platform/windows_api.h"
#endif
#include <curl/curl.h>

#include <string>

#include "skv/core/result.h"

namespace skv {

#ifdef _WIN32
// The name curl's own Windows builds give the library, found beside the
// program.
inline constexpr const char* kCurlLibraryFile = "libcurl-x64.dll";
#else
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";
#endif

struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* curl) = nullptr;
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL* curl) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;
};

// Opens the library file and finds every function above in it; the error
// is a whole sentence naming the file.
Result<CurlLibrary, std::string> load_curl_library(const std::string& file_name);

// The program's one copy of libcurl (kCurlLibraryFile), opened and set up
// with curl_global_init on the first call. A failure is kept: the library
// does not appear while the program runs.
const Result<CurlLibrary, std::string>& curl_library();

}  // namespace skv
