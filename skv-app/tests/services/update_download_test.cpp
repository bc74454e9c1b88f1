/*
 * Runs the installer download end to end and compares what is left on disk with what the manifest
 * promised. Most downloads go through the stream from open_download_stream to a local HTTP server
 * whose routes each test sets up; the cancel test passes in a lambda as the stream instead. A byte
 * counter and a cancel flag, both atomics owned by the test, are shared with the download while it
 * runs. The last two tests need no network: one clears a folder of earlier installers, the other
 * checks the progress text.
 */
#include "skv/app/update/update_download.h"

#include <gtest/gtest.h>

#include "http_test_server.h"
#include "skv/app/update/update_state.h"
#include "test_support.h"
#include "update_test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Size and digest are computed from the body, so a manifest fits its download until a test changes
// one of the two or serves other bytes.
UpdateManifest manifest_for(const std::string& url, const std::string& body) {
    UpdateManifest manifest;
    manifest.version = "0.15.1";
    manifest.url = url;
    manifest.size = body.size();
    manifest.sha256 = test::sha256_hex(body);
    return manifest;
}

// The error_code overload yields an empty list for a folder that doesn't exist, so an empty result
// means either no folder or no files in it. Names are sorted because directory order is
// unspecified.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdateDownload, KeepsAnInstallerOnlyWhenSizeAndDigestMatch) {
    test::HttpTestServer server;
    test::TempDir dir;
    const fs::path updates = dir / "updates";
    const fs::path installer = installer_path_for(updates, "v0.15.1");
    EXPECT_EQ(installer.filename(), "SKV-0.15.1-setup.exe");
    const std::string body(200'000, 'x');
    const UpdateManifest good = manifest_for(server.base() + "/setup.exe", body);
    // The argument true permits the loopback server's plain HTTP address; the redirect test passes
    // false to see that same server refused.
    const StreamDownload stream = open_download_stream(true);

    struct Case {
        std::string served;
        UpdateManifest manifest;
        std::string error;
    };
    UpdateManifest upper = good;
    // The cast to unsigned char matters because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UpdateManifest other_digest = good;
    other_digest.sha256 = std::string(64, 'A');
    // The five cases are an exact match, the same digest in upper case, one byte too many, a body
    // cut to 1000 bytes, and a wrong digest. The last manifest holds 64 times 'A' while the
    // expected message shows 'a', so the digest is put in lower case before it is reported.
    const Case cases[] = {
        {body, good, ""},
        {body, upper, ""},
        {body + "y", good, "the installer is larger than the 200000 bytes the manifest says"},
        {body.substr(0, 1000), good, "the installer is 1000 bytes, but the manifest says 200000"},
        {body, other_digest,
         "the installer's SHA-256 is " + good.sha256 + ", but the manifest says " + std::string(64, 'a')},
    };
    for (const Case& c : cases) {
        // Starts each case without a folder; otherwise the installer kept by the case before would
        // show up in files_in.
        fs::remove_all(updates);
        server.route("GET", "/setup.exe", {200, c.served});
        std::atomic<std::uint64_t> counter{0};
        std::atomic<bool> cancel{false};
        auto done = download_installer(stream, c.manifest, installer, counter, cancel);
        if (c.error.empty()) {
            ASSERT_TRUE(done) << done.error();
            EXPECT_EQ(test::read_file(installer), body);
            EXPECT_EQ(counter.load(), body.size());
            EXPECT_EQ(files_in(updates), std::vector<std::string>{"SKV-0.15.1-setup.exe"});
        } else {
            ASSERT_FALSE(done) << c.error;
            EXPECT_EQ(done.error(), c.error);
            // Nothing stays: not the part file, and never more than `size` bytes were on disk.
            EXPECT_EQ(files_in(updates), std::vector<std::string>{}) << c.error;
        }
    }
}

TEST(UpdateDownload, FollowsAtMostFiveRedirectsAndReportsTheClientsErrors) {
    test::HttpTestServer server;
    test::TempDir dir;
    const std::string body = "installer";
    // Builds the chain /r0 to /r6, where /r0 through /r5 redirect and /r6 serves the body.
    // Starting at /r1 takes five redirects, the most allowed, and starting at /r0 takes six.
    for (int hop = 0; hop < 6; ++hop) {
        server.route("GET", "/r" + std::to_string(hop), {302, "", {"Location: /r" + std::to_string(hop + 1)}});
    }
    server.route("GET", "/r6", {200, body});
    server.route("GET", "/missing", {404, "no"});
    const StreamDownload stream = open_download_stream(true);
    const fs::path installer = dir / "updates" / "SKV-0.15.1-setup.exe";
    std::atomic<std::uint64_t> counter{0};
    std::atomic<bool> cancel{false};

    EXPECT_TRUE(download_installer(stream, manifest_for(server.base() + "/r1", body), installer, counter, cancel));
    auto too_many = download_installer(stream, manifest_for(server.base() + "/r0", body), installer, counter, cancel);
    ASSERT_FALSE(too_many);
    EXPECT_NE(too_many.error().find("redirect"), std::string::npos) << too_many.error();

    // The successful download from /r1 created this folder, so it has to go before the checks that
    // a refused download creates none.
    fs::remove_all(dir / "updates");
    // A host that doesn't answer, or a refusal, leaves no folder and no part file.
    for (const std::string& url : {server.base() + "/missing", std::string("http://127.0.0.1:1/setup.exe")}) {
        auto refused = download_installer(stream, manifest_for(url, body), installer, counter, cancel);
        ASSERT_FALSE(refused);
        EXPECT_FALSE(fs::exists(dir / "updates")) << refused.error();
    }
    // Outside the tests' loopback allowance only https is fetched.
    auto plain = download_installer(open_download_stream(false), manifest_for(server.base() + "/r6", body), installer,
                                    counter, cancel);
    ASSERT_FALSE(plain);
    EXPECT_FALSE(fs::exists(installer));
}

TEST(UpdateDownload, CancelLeavesNoFiles) {
    test::TempDir dir;
    const fs::path installer = dir / "updates" / "SKV-0.15.1-setup.exe";
    std::atomic<std::uint64_t> counter{0};
    std::atomic<bool> cancel{false};
    // A stream that sends chunks until it's told to stop; the developer
    // cancels after the second one.
    const StreamDownload stream = [&](const std::string&, const ChunkSink& take,
                                      const std::atomic<bool>&) -> Result<void, std::string> {
        // Ten chunks of 65536 bytes add up to the manifest's 655360, so the size can't be what
        // ends this download. The flag is set after the second chunk was taken, and the third call
        // to take returns false.
        for (int i = 0; i < 10; ++i) {
            if (!take(std::string(65536, 'x'))) return unexpected(std::string("stopped"));
            if (i == 1) cancel = true;
        }
        return {};
    };
    UpdateManifest manifest = manifest_for("https://dl.example/setup.exe", std::string(655360, 'x'));
    auto done = download_installer(stream, manifest, installer, counter, cancel);
    ASSERT_FALSE(done);
    // The stream itself returns "stopped", yet the caller sees "cancelled": the cancel flag
    // decides the message. The counter stays at 2 * 65536 = 131072, so the refused third chunk
    // isn't counted.
    EXPECT_EQ(done.error(), "cancelled");
    EXPECT_EQ(counter.load(), 131072u);
    EXPECT_EQ(files_in(dir / "updates"), std::vector<std::string>{});
}

TEST(UpdateDownload, RemovesOnlyEarlierInstallersAndPartFiles) {
    test::TempDir dir;
    // A version isn't needed for a name to match: "SKV-.part" and "SKV-setup.exe" go as well,
    // while the log and the pending record, which live beside the installers, must stay.
    for (const char* name : {"SKV-0.14.0-setup.exe", "SKV-0.14.0-setup.exe.part", "notes.txt", "SKV-.part",
                             "pending_update.json", "install.log", "SKV-setup.exe"}) {
        test::write_file(dir / name, "x");
    }
    remove_earlier_installers(dir.path());
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"install.log", "notes.txt", "pending_update.json"}));
}

TEST(UpdateDownload, WritesTheProgressLine) {
    constexpr double kMiB = 1'048'576.0;
    struct Case {
        std::optional<double> speed;
        std::uint64_t bytes;
        std::uint64_t size;
        std::string line;
    };
    // Sizes and times round up: 800000 / 1024 = 781.25 gives 782 KB, 3145728 bytes at 102400 per
    // second take 30.72 s and give 35 s, and 1024 s are 17.07 minutes and give 18. At half a byte
    // per second the time is left out. In the last case each number has its own unit, because the
    // size is one byte short of a MiB.
    const Case cases[] = {
        {std::nullopt, 524'288, 800'000, "512 KB of 782 KB"},
        {2 * kMiB, 3'670'016, 10'485'760, "3.5 of 10.0 MB \xC2\xB7 2.0 MB/s \xC2\xB7 a few seconds left"},
        {100 * 1024.0, 0, 3'145'728, "0.0 of 3.0 MB \xC2\xB7 100 KB/s \xC2\xB7 about 35 s left"},
        {100 * 1024.0, 0, 10'485'760, "0.0 of 10.0 MB \xC2\xB7 100 KB/s \xC2\xB7 about 2 min left"},
        {kMiB, 0, 1'073'741'824, "0.0 of 1024.0 MB \xC2\xB7 1.0 MB/s \xC2\xB7 about 18 min left"},
        {0.5, 0, 2048, "0 KB of 2 KB \xC2\xB7 1 KB/s"},
        {std::nullopt, 1'048'576, 1'048'575, "1.0 MB of 1024 KB"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_time_left(c.speed, c.bytes, c.size), c.line) << c.line;
}

}  // namespace
}  // namespace skv
