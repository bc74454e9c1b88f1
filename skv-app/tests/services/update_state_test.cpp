#include "skv/app/update/update_state.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <fmt/format.h>

#include "http_test_server.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/update_host.h"
#include "skv/app/update/update_prompts.h"
#include "test_support.h"
#include "update_test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

const DevLogCategory kEngine{DevLogCategory::Engine{}};

// The state of a window that can update itself from the test server.
UpdateState updatable_state(const test::TestSigner& signer, const std::string& base) {
    UpdateState state;
    state.source_checkout = false;
    state.settings = signer.loopback_settings(base);
    return state;
}

// Polls like the frame loop until no check or download runs.
std::vector<std::string> poll_until_idle(UpdateState& state) {
    std::vector<std::string> texts;
    for (int frame = 0; frame < 1000 && (state.check || state.download); ++frame) {
        for (UpdateLogLine& line : poll_update_jobs(state)) {
            EXPECT_EQ(line.category, kEngine);
            texts.push_back(std::move(line.text));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(state.check || state.download);
    return texts;
}

FetchUrl signed_fetch(const test::TestSigner& signer, const std::string& manifest) {
    return [manifest, signature = signer.sign(manifest)](const std::string& url,
                                                         std::uint64_t) -> Result<std::string, std::string> {
        return url.ends_with(".sig") ? signature : manifest;
    };
}

std::string manifest_for(std::string_view version, std::string_view url, std::string_view body) {
    return fmt::format(R"({{"version":"{}","released":"2026-12-01","url":"{}","size":{},"sha256":"{}"}})", version, url,
                       body.size(), test::sha256_hex(body));
}

TEST(UpdateState, ExplainsWhyThisRunCantUpdate) {
    UpdateState state;
    EXPECT_EQ(explain_update_unavailable(state), "only the desktop app checks for updates");
    EXPECT_FALSE(start_update_check(state, true, 100));
    state.source_checkout = true;
    EXPECT_EQ(explain_update_unavailable(state), "SKV runs from a source checkout, which updates with git");
    state.source_checkout = false;
    state.settings = load_update_settings();
    EXPECT_EQ(explain_update_unavailable(state), "this build has no update host (only release builds from CI have one)");
    EXPECT_FALSE(start_update_check(state, true, 100));
    EXPECT_FALSE(state.last_update_check);
}

TEST(UpdateState, ChecksAtStartOnceADay) {
    const test::TestSigner signer;
    const std::string manifest = manifest_for("0.15.1", "https://dl.example/s.exe", "x");
    struct Case {
        std::optional<std::uint64_t> last;
        bool automatic;
        bool starts;
    };
    const std::uint64_t now = 1'000'000;
    const Case cases[] = {
        {std::nullopt, true, true}, {now - 86'399, true, false}, {now - 86'400, true, true},
        {now + 50, true, true},     {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        UpdateState state = updatable_state(signer, "https://u.example");
        state.last_update_check = c.last;
        state.check_for_updates = c.automatic;
        EXPECT_EQ(maybe_check_for_updates(state, now, signed_fetch(signer, manifest)), c.starts);
        EXPECT_EQ(state.last_update_check, c.starts ? std::optional<std::uint64_t>(now) : c.last);
        poll_until_idle(state);
    }
}

TEST(UpdateState, StartUpLogsTheEarlierUpdateAndTheCheck) {
    const test::TestSigner signer;
    test::HttpTestServer server;
    const std::string manifest = manifest_for("0.15.1", "https://dl.example/s.exe", "x");
    for (const char* channel : {"/stable.json", "/preview.json"}) {
        server.route("GET", channel, {200, manifest});
        server.route("GET", std::string(channel) + ".sig", {200, signer.sign(manifest)});
    }
    for (const UpdateChannel channel : {UpdateChannel::Stable, UpdateChannel::Preview}) {
        test::TempDir dir;
        test::write_file(dir / "updates" / "pending_update.json", R"({"version":"0.16.0","notes":[],"log":"L"})");
        UpdateState state;
        state.update_channel = channel;
        const std::vector<UpdateLogLine> lines =
            start_window_updater(state, false, signer.loopback_settings(server.base()), dir / "updates", 1000);
        const std::string name(update_channel_key(channel));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], (UpdateLogLine{DevLogCategory{DevLogCategory::LuaError{}},
                                           "The update to SKV 0.16.0 didn't install; this is still 0.15.0. The "
                                           "installer's log is L."}));
        EXPECT_EQ(lines[1], (UpdateLogLine{kEngine, "Checking for SKV updates on the " + name +
                                                        " channel (a plain download of its manifest, no user ID)."}));
        ASSERT_TRUE(state.install_outcome);
        EXPECT_FALSE(state.install_outcome->installed);
        EXPECT_EQ(poll_until_idle(state),
                  std::vector<std::string>{"SKV 0.15.1 is available on the " + name + " channel (this is 0.15.0)."});
    }

    // This build carries no update host: no check, no line.
    test::TempDir dir;
    UpdateState state;
    EXPECT_TRUE(start_window_updater(state, false, load_update_settings(), dir / "updates", 1000).empty());
    EXPECT_FALSE(state.check);
    EXPECT_EQ(state.source_checkout, false);
}

TEST(UpdateState, ACheckOffersANewerVersionOverHttp) {
    const test::TestSigner signer;
    test::HttpTestServer server;
    const std::string manifest = manifest_for("0.15.1", "https://dl.example/s.exe", "x");
    server.route("GET", "/stable.json", {200, manifest});
    server.route("GET", "/stable.json.sig", {200, signer.sign(manifest)});
    UpdateState state = updatable_state(signer, server.base());
    ASSERT_TRUE(maybe_check_for_updates(state, 5000));
    EXPECT_FALSE(state.check_status);
    EXPECT_EQ(poll_until_idle(state),
              std::vector<std::string>{"SKV 0.15.1 is available on the stable channel (this is 0.15.0)."});
    ASSERT_TRUE(state.available);
    EXPECT_EQ(state.available->version, "0.15.1");
    EXPECT_EQ(state.check_status, "SKV 0.15.1 is available.");
    // An automatic check leaves the prompt as it was.
    EXPECT_FALSE(state.prompt_open);

    std::string flipped = manifest;
    flipped[3] ^= 1;
    server.route("GET", "/stable.json", {200, flipped});
    ASSERT_TRUE(start_update_check(state, true, 6000));
    EXPECT_EQ(state.check_status, "Checking\xE2\x80\xA6");
    const auto lines = poll_until_idle(state);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Couldn't check for SKV updates: the manifest's signature doesn't verify against "
                                     "SKV's update key ("))
        << lines[0];
    // A failed check stores its time all the same and keeps the offer.
    EXPECT_EQ(state.last_update_check, 6000u);
    EXPECT_TRUE(state.available);
}

TEST(UpdateState, PollTurnsOutcomesIntoLinesAndState) {
    const test::TestSigner signer;
    struct Case {
        std::string version;
        bool manual;
        std::optional<std::string> skipped;
        std::vector<std::string> lines;
        bool available;
        bool prompt;
        std::string status;
    };
    const Case cases[] = {
        {"0.15.1", true, std::nullopt, {"SKV 0.15.1 is available on the stable channel (this is 0.15.0)."}, true, true,
         "SKV 0.15.1 is available."},
        {"0.15.1", false, "v0.15.1",
         {"SKV 0.15.1 is available on the stable channel, but you skipped it; Check for updates in Settings offers it "
          "again."},
         false, false, ""},
        {"0.15.1", true, "0.15.1", {"SKV 0.15.1 is available on the stable channel (this is 0.15.0)."}, true, true,
         "SKV 0.15.1 is available."},
        {"0.15.0", true, std::nullopt, {"SKV 0.15.0 is up to date (the stable channel's newest is 0.15.0)."}, false,
         false, "Up to date: the stable channel's newest is 0.15.0."},
        {"0.14.9", false, std::nullopt, {}, false, false, "Up to date: the stable channel's newest is 0.14.9."},
    };
    for (const Case& c : cases) {
        UpdateState state = updatable_state(signer, "https://u.example");
        state.skipped_update = c.skipped;
        ASSERT_TRUE(start_update_check(state, c.manual, 1, signed_fetch(signer, manifest_for(c.version, "https://x", "x"))));
        EXPECT_EQ(poll_until_idle(state), c.lines) << c.version;
        EXPECT_EQ(state.available.has_value(), c.available) << c.version;
        EXPECT_EQ(state.prompt_open, c.prompt) << c.version;
        EXPECT_EQ(state.check_status.value_or(""), c.status) << c.version;
    }

    // A check for a channel the developer left meanwhile is dropped unseen.
    UpdateState state = updatable_state(signer, "https://u.example");
    ASSERT_TRUE(start_update_check(state, true, 1, signed_fetch(signer, manifest_for("0.15.1", "https://x", "x"))));
    ASSERT_TRUE(change_update_channel(state, UpdateChannel::Preview));
    EXPECT_FALSE(state.check_status);
    EXPECT_EQ(poll_until_idle(state), std::vector<std::string>{});
    EXPECT_FALSE(state.available);
}

TEST(UpdateState, DownloadsTheOfferedInstaller) {
    const test::TestSigner signer;
    test::HttpTestServer server;
    test::TempDir dir;
    const fs::path updates = dir / "updates";
    test::write_file(updates / "SKV-0.14.0-setup.exe", "old");
    const std::string body(300'000, 'i');
    server.route("GET", "/SKV-0.15.1-setup.exe", {200, body});
    UpdateState state = updatable_state(signer, server.base());
    state.available = *deserialize_update_manifest(manifest_for("0.15.1", server.base() + "/SKV-0.15.1-setup.exe", body));
    ASSERT_TRUE(start_update_download(state, updates));
    EXPECT_FALSE(start_update_download(state, updates));
    const std::string path = (updates / "SKV-0.15.1-setup.exe").string();
    EXPECT_EQ(poll_until_idle(state),
              std::vector<std::string>{"Downloaded SKV 0.15.1 (0.3 MB) to " + path +
                                       " and verified its size and SHA-256 against the signed manifest."});
    ASSERT_TRUE(state.downloaded);
    EXPECT_EQ(state.downloaded->path, path);
    EXPECT_FALSE(fs::exists(updates / "SKV-0.14.0-setup.exe"));
    EXPECT_FALSE(fs::exists(path + ".part"));
    // Nothing more downloads while an installer waits.
    EXPECT_FALSE(start_update_download(state, updates));

    state.downloaded.reset();
    server.route("GET", "/SKV-0.15.1-setup.exe", {200, body + "!"});
    ASSERT_TRUE(start_update_download(state, updates));
    EXPECT_EQ(poll_until_idle(state),
              std::vector<std::string>{"The download of SKV 0.15.1 failed: the installer is larger than the 300000 "
                                       "bytes the manifest says. Nothing was installed, and the partial file was "
                                       "deleted."});
    EXPECT_EQ(state.download_status,
              "The download failed: the installer is larger than the 300000 bytes the manifest says. Nothing was "
              "installed.");
    EXPECT_TRUE(fs::is_empty(updates));

    // Cancelled before the first chunk arrives.
    const StreamDownload waiting = [](const std::string&, const ChunkSink& take,
                                      const std::atomic<bool>& cancel) -> Result<void, std::string> {
        while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!take("x")) return unexpected(std::string("stopped"));
        return {};
    };
    ASSERT_TRUE(start_update_download(state, updates, waiting));
    EXPECT_FALSE(state.download_status);
    cancel_update_download(state);
    EXPECT_EQ(poll_until_idle(state),
              std::vector<std::string>{"Cancelled the download of SKV 0.15.1; the partial file was deleted."});
    EXPECT_TRUE(fs::is_empty(updates));
}

TEST(UpdateState, SkipsAndSmoothsTheSpeed) {
    UpdateState state;
    UpdateManifest offer;
    offer.version = "v0.15.1";
    state.available = offer;
    state.prompt_open = true;
    skip_available_update(state);
    EXPECT_EQ(state.skipped_update, "v0.15.1");
    EXPECT_FALSE(state.available);
    EXPECT_FALSE(state.prompt_open);

    // Samples at least half a second apart: the first rate is taken whole,
    // later ones weigh 0.4 against the old speed's 0.6.
    const auto start = UpdateClock::now();
    auto [sender, receiver] = make_channel<Result<fs::path, std::string>>();
    state.download = DownloadJob{std::nullopt, std::nullopt, std::move(receiver), offer, start,
                                 std::make_shared<std::atomic<std::uint64_t>>(0),
                                 std::make_shared<std::atomic<bool>>(false)};
    const std::pair<double, std::uint64_t> samples[] = {{0.0, 0}, {0.4, 500}, {1.0, 1000}, {2.0, 1500}};
    for (const auto& [seconds, bytes] : samples) {
        state.download->downloaded_bytes->store(bytes);
        poll_update_jobs(state, start + std::chrono::duration_cast<UpdateClock::duration>(
                                            std::chrono::duration<double>(seconds)));
    }
    ASSERT_TRUE(state.download->speed);
    EXPECT_DOUBLE_EQ(*state.download->speed, 500 * 0.4 + 1000 * 0.6);
}

TEST(UpdateState, TheStatusBarShowsTheOfferedUpdatesDialogAndADialogButtonIsLogged) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    UpdateManifest offer;
    offer.version = "0.16.0";
    app->update.available = offer;
    ASSERT_FALSE(update_dialog_content(app->update));
    show_update_dialog(*app);
    const std::optional<UpdateDialogContent> dialog = update_dialog_content(app->update);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "SKV 0.16.0");

    answer_update_dialog(*app, UpdateDialogAction::Skip);
    EXPECT_EQ(app->update.skipped_update, "0.16.0");
    EXPECT_FALSE(update_dialog_content(app->update));
    EXPECT_EQ(app->dev_log.entries.back().text, "Skipped SKV 0.16.0: automatic checks won't offer it again.");
}

}  // namespace
}  // namespace skv
