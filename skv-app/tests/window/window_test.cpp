// The real window under a virtual X server with Mesa's software OpenGL: the
// program opens its window with its title, does its start-up chores in the
// data folder and, with SKV_SAVE_FRAME, saves the third frame after its
// first load and closes; the game screen in it shows a workspace addon, and
// the pointer and keys sent through the server pick a frame on it.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ci_skip.h"
#include "fixture_addon.h"
#include "frame_loop/window_shell.h"
#include "platform/child_process.h"
#include "platform/shared_library.h"
#include "platform/window_errors.h"
#include "platform/piped_child.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/unicode_text.h"
#include "source_dir.h"
#include "test_support.h"
#include "theme/theme.h"
#include "virtual_display.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::colour_near;
using test::PixelBox;
using test::pixels_where;
using test::SavedFrame;

// Opens the window on one data folder and reads its title from the X
// server, then runs it on another with SKV_SAVE_FRAME.
constexpr const char* kScript = R"sh(
SKV_SANDBOX_DIR="$TITLE_SANDBOX" "$SKV_APP" & pid=$!
i=0
while [ $i -lt 400 ] && ! xwininfo -root -children | grep -q '"Skarvel (SKV)"'; do sleep 0.05; i=$((i+1)); done
id=$(xwininfo -root -children | grep '"Skarvel (SKV)"' | head -n 1 | awk '{print $1}')
[ -n "$id" ] && xprop -id "$id" _NET_WM_NAME
kill $pid; wait $pid
SKV_SANDBOX_DIR="$FRAME_SANDBOX" SKV_SAVE_FRAME="$FRAME_PNG" "$SKV_APP"
echo "saved frame exit $?"
SKV_SANDBOX_DIR="$WIZARD_SANDBOX" SKV_SAVE_FRAME="$WIZARD_PNG" "$SKV_APP"
echo "saved wizard exit $?"
)sh";

// Window tests run side by side; each display started at the same moment
// gets a number of its own and answers on it.
TEST(Window, VirtualDisplaysStartedTogetherEachGetTheirOwnNumber) {
    SKV_REQUIRE_TOOLS("Xvfb", "xwininfo");
    // Each server lives on the thread that started it (it goes when that
    // thread does), until all of them have answered.
    constexpr int kDisplays = 4;
    std::latch all_answered(kDisplays);
    std::mutex results_lock;
    std::vector<std::string> names, failures;
    std::vector<std::thread> threads;
    for (int i = 0; i < kDisplays; ++i) {
        threads.emplace_back([&] {
            const test::VirtualDisplay display("640x480x24");
            const auto answered = platform::run_child("xwininfo", {"-root", "-display", display.name()}, std::nullopt);
            {
                const std::lock_guard<std::mutex> hold(results_lock);
                names.push_back(display.name());
                if (!display.error().empty()) failures.push_back(display.error());
                if (answered.exit_code != 0) failures.push_back(display.name() + ": " + answered.err);
            }
            all_answered.arrive_and_wait();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
        << ::testing::PrintToString(names);
}

// A test's app opens the display while the test's own xdotool or xwininfo
// comes and goes. A connection the server has taken but not yet greeted
// when its last client leaves stays open and gets its greeting.
// A request the window system refuses (an event sent to a window that is
// gone, as the folder dialog's is once its program ended) is a line for the
// log, not the end of the program.
TEST(Window, ARefusedRequestIsToldAndTheProgramGoesOn) {
    SKV_REQUIRE_TOOLS("Xvfb");
    const test::VirtualDisplay display("640x480x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const auto xlib = platform::open_shared_library("libX11.so.6");
    ASSERT_TRUE(xlib) << xlib.error();
    const auto open = reinterpret_cast<void* (*)(const char*)>(platform::find_library_function(*xlib, "XOpenDisplay"));
    const auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, void*)>(
        platform::find_library_function(*xlib, "XSendEvent"));
    const auto sync = reinterpret_cast<int (*)(void*, int)>(platform::find_library_function(*xlib, "XSync"));
    const auto close = reinterpret_cast<int (*)(void*)>(platform::find_library_function(*xlib, "XCloseDisplay"));
    void* connection = open(display.name().c_str());
    ASSERT_NE(connection, nullptr);
    platform::keep_window_system_errors();
    // An XClientMessageEvent in an XEvent's 192 bytes: its type at 0, its
    // format (32) at 48.
    std::array<unsigned char, 192> event{};
    const int client_message = 33, format = 32;
    std::memcpy(event.data(), &client_message, sizeof client_message);
    std::memcpy(event.data() + 48, &format, sizeof format);
    send(connection, 0x1fffff0, 0, 0, event.data());
    sync(connection, 0);
    const std::vector<std::string> refusals = platform::take_window_system_errors();
    close(connection);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("BadWindow"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("X_SendEvent"), std::string::npos) << refusals[0];
}

TEST(Window, AVirtualDisplayKeepsAConnectionMadeAsItsLastClientLeaves) {
    SKV_REQUIRE_TOOLS("Xvfb", "xwininfo");
    const test::VirtualDisplay display("640x480x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_file = "/tmp/.X11-unix/X" + display.name().substr(1);
    std::memcpy(address.sun_path, socket_file.data(), socket_file.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << socket_file;
    // Time for the server to take the connection before the other client
    // comes and goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto other = platform::run_child("xwininfo", {"-root", "-display", display.name()}, std::nullopt);
    EXPECT_EQ(other.exit_code, 0) << other.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The connection's setup: little-endian, protocol 11.0, no authorisation.
    const std::array<unsigned char, 12> setup = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const bool sent = send(fd, setup.data(), setup.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(setup.size());
    unsigned char answer = 0;
    pollfd readable{fd, POLLIN, 0};
    const bool answered = sent && poll(&readable, 1, 10000) == 1 && recv(fd, &answer, 1, 0) == 1;
    close(fd);
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, 1) << "the server refused the connection's setup";
}

TEST(Window, OpensWithItsTitleDoesItsChoresAndSavesItsThirdFrame) {
    SKV_REQUIRE_TOOLS("Xvfb", "xwininfo", "xprop");
    test::TempDir dir;
    for (const char* sandbox : {"title", "frame"}) {
        test::write_file(dir / sandbox / "user_prefs.json", "{\"setup_complete\": true}");
    }
    test::write_file(dir / "wizard" / "user_prefs.json", "{\"setup_complete\": false}");
    const fs::path frame = dir / "frame";
    test::write_file(frame / "updates" / "pending_update.json", R"({"version":"0.16.0","notes":[],"log":"L"})");
    const fs::path png = dir / "frame.png";

    const test::VirtualDisplay display("1920x1080x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const auto run = platform::run_child("sh", {"-c", kScript}, dir.path().string(),
                                         {{"DISPLAY", display.name()},
                                          {"SKV_APP", test::built_program("skv-app").string()},
                                          {"TITLE_SANDBOX", (dir / "title").string()},
                                          {"FRAME_SANDBOX", frame.string()},
                                          {"FRAME_PNG", png.string()},
                                          {"WIZARD_SANDBOX", (dir / "wizard").string()},
                                          {"WIZARD_PNG", (dir / "wizard.png").string()}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    EXPECT_NE(run.out.find("_NET_WM_NAME(UTF8_STRING) = \"Skarvel (SKV) \u2014 WoW Addon Runtime & Diagnostic "
                           "Sandbox\""),
              std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("saved frame exit 0"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("saved wizard exit 0"), std::string::npos) << run.out << run.err;

    // The chores of the start, done by the real window.
    EXPECT_FALSE(fs::exists(frame / "updates" / "pending_update.json"));
    EXPECT_TRUE(fs::exists(frame / "agent" / ".claude-plugin" / "plugin.json"));

    const SavedFrame saved(png);
    ASSERT_TRUE(saved.loaded()) << stbi_failure_reason();
    EXPECT_EQ(saved.width(), 1680);
    EXPECT_EQ(saved.height(), 980);
    // The panels at the settings' zoom of 1.2: the top bar's 42 points are
    // 50 pixels, the status bar's 24 almost 29 and the activity bar's 46
    // are 55; the central area lies between the side panel and the
    // inspector, above the dock. The probes stay clear of the panels'
    // controls: above the top bar's buttons and in the side panel's header
    // row, between its title and its close button.
    struct Pixel { int x, y; Rgba colour; const char* where; };
    const Pixel pixels[] = {
        {840, 3, palette::kPanel, "top bar"},         {840, 970, palette::kSurface, "status bar"},
        {20, 300, palette::kSurface, "activity bar"}, {250, 75, palette::kPanel, "side panel"},
        {840, 300, palette::kDeepest, "central area"}, {1500, 300, palette::kPanel, "inspector"},
        {840, 800, palette::kPanel, "bottom dock"},
    };
    for (const Pixel& pixel : pixels) EXPECT_EQ(saved.at(pixel.x, pixel.y), pixel.colour) << pixel.where;

    // The activity bar is 46 points wide, its fill up to its separator line
    // and the side panel's fill past 47 points; the shown Workspace tab's
    // button, the second from the top (points 88 to 130), carries the
    // accent marker along its left edge.
    EXPECT_EQ(saved.at(1, 300), palette::kSurface);
    EXPECT_EQ(saved.at(51, 300), palette::kSurface);
    EXPECT_EQ(saved.at(58, 600), palette::kPanel);
    EXPECT_EQ(saved.at(1, 130), palette::kAccent);
    EXPECT_EQ(saved.at(1, 180), palette::kSurface);

    // Until the setup is complete the whole window is the wizard's: its
    // card (860 by 500 points, 1032 by 600 pixels, centred) over the dot
    // grid, the step list on the card's left.
    const SavedFrame wizard(dir / "wizard.png");
    ASSERT_TRUE(wizard.loaded()) << stbi_failure_reason();
    EXPECT_EQ(wizard.at(840, 200), palette::kPanel) << "the card's step side";
    EXPECT_EQ(wizard.at(400, 700), palette::kSurface) << "the card's step list";
    EXPECT_EQ(wizard.at(1500, 300), palette::kDeepest) << "beside the card";
    const auto dots = pixels_where(wizard, 0, 0, 300, 980, [](Rgba c) { return colour_near(c, rgb(0x211F1B), 4); });
    EXPECT_GT(dots.count, 100) << "the dot grid";
    // The card's right edge lies at 1130 points, 1356 pixels: a line
    // between the card and the grid.
    const auto card_edge =
        pixels_where(wizard, 1350, 400, 1362, 600, [](Rgba c) { return colour_near(c, palette::kBorder, 6); });
    EXPECT_GT(card_edge.count, 100) << "the card's border";
}

// The fixture addon as the workspace of a data folder `dir / "data"`.
void write_fixture(const fs::path& dir) {
    test::write_fixture_addon(dir, testing::source_dir() / "skv-app" / "assets" / "fonts" /
                                       "SairaSemiCondensed_600SemiBold.ttf");
}

constexpr Rgba kGreen = test::kFixtureGreen;
constexpr Rgba kRed = test::kFixtureRed;

// Runs the window on the fixture addon of `dir` on a screen of `screen`
// until it has saved its third frame into `dir / "frame.png"`.
void save_fixture_frame(const fs::path& dir, const char* screen) {
    write_fixture(dir);
    const test::VirtualDisplay display(screen);
    ASSERT_TRUE(display.error().empty()) << display.error();
    const auto run = platform::run_child(test::built_program("skv-app").string(), {}, dir.string(),
                                         {{"DISPLAY", display.name()},
                                          {"SKV_SANDBOX_DIR", (dir / "data").string()},
                                          {"SKV_SAVE_FRAME", (dir / "frame.png").string()}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
}

TEST(Window, PaintsTheWorkspaceAddonOnTheGameScreen) {
    SKV_REQUIRE_TOOLS("Xvfb");
    test::TempDir dir;
    save_fixture_frame(dir.path(), "1920x1080x24");
    if (HasFatalFailure()) return;
    const SavedFrame saved(dir / "frame.png");
    ASSERT_TRUE(saved.loaded()) << stbi_failure_reason();
    EXPECT_EQ(test::fixture_addon_faults(saved), std::vector<std::string>{});
}

// On a screen smaller than the default 1680 by 980 the first window takes
// the screen's work area (the whole screen here, with no window manager)
// rather than running past its edges.
TEST(Window, TheFirstWindowFitsASmallScreen) {
    SKV_REQUIRE_TOOLS("Xvfb");
    test::TempDir dir;
    save_fixture_frame(dir.path(), "1366x768x24");
    if (HasFatalFailure()) return;
    const SavedFrame saved(dir / "frame.png");
    ASSERT_TRUE(saved.loaded()) << stbi_failure_reason();
    EXPECT_EQ(saved.width(), 1366);
    EXPECT_EQ(saved.height(), 768);
}

// The virtual X server's screen as it is now: with -fbdir the server keeps
// its frame buffer in a file, an X window dump (header fields big-endian,
// then a colour map, then the rows).
class LiveScreen {
public:
    // False when the file isn't a dump of 32-bit pixels this reads.
    bool read(const fs::path& file) {
        bytes_ = test::read_file(file);
        if (bytes_.size() < 100) return false;
        const auto field = [&](int i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + i * 4;
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        };
        const std::uint32_t header = field(0), version = field(1), format = field(2);
        width_ = static_cast<int>(field(4));
        height_ = static_cast<int>(field(5));
        lsb_first_ = field(7) == 0;
        const std::uint32_t bits = field(11);
        row_ = field(12);
        masks_ = {field(14), field(15), field(16)};
        offset_ = std::size_t{header} + std::size_t{field(19)} * 12;
        return version == 7 && format == 2 && bits == 32 &&
               offset_ + std::size_t{row_} * static_cast<std::size_t>(height_) <= bytes_.size();
    }
    int width() const { return width_; }
    int height() const { return height_; }

    Rgba at(int x, int y) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset_ +
                        static_cast<std::size_t>(y) * row_ + static_cast<std::size_t>(x) * 4;
        const std::uint32_t pixel =
            lsb_first_ ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
                       : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
        const auto channel = [&](std::uint32_t mask) {
            if (mask == 0) return std::uint8_t{0};
            return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
        };
        return {channel(masks_[0]), channel(masks_[1]), channel(masks_[2]), 255};
    }

private:
    std::string bytes_;
    int width_ = 0, height_ = 0;
    bool lsb_first_ = true;
    std::uint32_t row_ = 0;
    std::array<std::uint32_t, 3> masks_{};
    std::size_t offset_ = 0;
};

// Runs skv-app on a virtual X server and runs the commands it is given
// (xdotool's pointer and keys) on that server, one at a time. Closing the
// commands' input closes the app.
constexpr const char* kDriverScript = R"sh(
"$SKV_APP" > "$APP_LOG" 2>&1 & pid=$!
echo ready
while IFS= read -r line; do sh -c "$line" < /dev/null > /dev/null 2>&1; echo "done $?"; done
kill $pid 2>/dev/null; wait $pid
)sh";

class DrivenWindow {
public:
    // `environment` replaces the test's own variables of those names.
    DrivenWindow(const fs::path& dir, const fs::path& sandbox,
                 const std::vector<std::pair<std::string, std::string>>& environment = {})
        : screen_file_(dir / "fb" / "Xvfb_screen0"), display_("1920x1080x24", dir / "fb") {
        if (!display_.error().empty()) {
            error_ = display_.error();
            return;
        }
        platform::PipedChildStart start;
        start.program = "sh";
        start.args = {"-c", kDriverScript};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const std::size_t equals = text.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string name(text.substr(0, equals));
            if (name == "SKV_APP" || name == "APP_LOG" || name == "SKV_SANDBOX_DIR" || name == "DISPLAY") continue;
            if (std::any_of(environment.begin(), environment.end(), [&](const auto& set) { return set.first == name; }))
                continue;
            start.env.emplace_back(name, std::string(text.substr(equals + 1)));
        }
        start.env.insert(start.env.end(), environment.begin(), environment.end());
        start.env.emplace_back("DISPLAY", display_.name());
        start.env.emplace_back("SKV_APP", test::built_program("skv-app").string());
        start.env.emplace_back("APP_LOG", (dir / "app.log").string());
        start.env.emplace_back("SKV_SANDBOX_DIR", sandbox.string());
        start.stderr_to_null = true;
        auto child = platform::start_piped_child(start);
        if (!child) {
            error_ = child.error();
            return;
        }
        child_ = std::move(*child);
        out_ = child_->take_stdout_fd();
        if (next_line(std::chrono::seconds(30)) != "ready") error_ = "the virtual X server didn't start";
    }
    DrivenWindow(const DrivenWindow&) = delete;
    DrivenWindow& operator=(const DrivenWindow&) = delete;
    ~DrivenWindow() {
        if (child_) {
            // The script closes the app before the server goes; killing the
            // script instead would leave the app running.
            child_->close_stdin();
            int code = 0;
            std::string error;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (child_->poll_exit(code, error) == platform::PipedChild::State::Running &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (out_ >= 0) close(out_);
    }

    const std::string& error() const { return error_; }

    // Runs a command on the server; true when it succeeded.
    bool run(const std::string& command) {
        if (!child_ || !child_->write_stdin(command + "\n")) return false;
        return next_line(std::chrono::seconds(30)) == "done 0";
    }

    // Reads the screen until `ready` says it shows what is waited for.
    template <class Ready>
    bool wait_for(Ready&& ready, std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (screen_.read(screen_file_) && ready(screen_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    std::string next_line(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() <= 0) return {};
            pollfd waiting{out_, POLLIN, 0};
            if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return {};
            char buffer[256];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got <= 0) return {};
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    fs::path screen_file_;
    test::VirtualDisplay display_;
    std::unique_ptr<platform::PipedChild> child_;
    int out_ = -1;
    std::string pending_;
    std::string error_;
    LiveScreen screen_;
};

TEST(Window, WithInspectOnAClickOnTheTextureSelectsIt) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    write_fixture(dir.path());
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();

    // The texture, found on the screen once the addon has loaded.
    PixelBox red;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        const PixelBox border = pixels_where(screen, 0, 0, screen.width(), screen.height(),
                                             [](Rgba c) { return colour_near(c, kGreen, 24); });
        if (border.count < 100) return false;
        red = pixels_where(screen, border.min_x, border.min_y, border.max_x, border.max_y,
                           [](Rgba c) { return colour_near(c, kRed, 24); });
        return red.count > 100;
    })) << test::read_file(dir / "app.log");

    // The inspector's panel at the right; its texture line is drawn in a
    // yellow (#E2B04A) that nothing else in the panel uses. Its thin glyphs
    // blend into the dark panel, so the test is the yellow's hue: green at
    // about 0.78 of red, little blue.
    const auto texture_line = [](const LiveScreen& screen) {
        return pixels_where(screen, 1340, 60, screen.width(), 620,
                            [](Rgba c) {
                                return c.r > 80 && c.g >= 0.72f * c.r && c.g <= 0.86f * c.r && c.b <= 0.45f * c.r;
                            })
            .count;
    };
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return texture_line(screen) < 5; }))
        << "the inspector shows a texture before anything was picked";

    // F12 turns on Inspect, which outlines the frame under the pointer in
    // the accent colour; the click then selects it.
    const PixelBox around{red.min_x - 4, red.min_y - 4, red.max_x + 4, red.max_y + 4, 0};
    const auto outlined = [&](const LiveScreen& screen) {
        return pixels_where(screen, around.min_x, around.min_y, around.max_x, around.max_y, [](Rgba c) {
                   return colour_near(c, palette::kAccent, 30);
               }).count > 40;
    };
    ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {}", red.centre_x(), red.centre_y())));
    ASSERT_TRUE(window.run("xdotool key F12"));
    ASSERT_TRUE(window.wait_for(outlined)) << "Inspect didn't turn on";
    ASSERT_TRUE(window.run("xdotool click 1"));
    EXPECT_TRUE(window.wait_for([&](const LiveScreen& screen) { return texture_line(screen) > 100; }))
        << "the inspector doesn't show the texture";
}

// An addon that fills the game screen with one colour and keeps one
// SavedVariable, set as it loads.
fs::path write_fill_addon(const fs::path& dir) {
    const fs::path addon = dir / "ws" / "Fill";
    test::write_file(addon / "Fill.toc", "## Interface: 110200\n## Title: Fill\n## SavedVariables: FillDB\nFill.lua\n");
    test::write_file(addon / "Fill.lua", R"lua(
FillDB = { closed = "by a signal" }
local fill = CreateFrame("Frame", "FillScreen", UIParent)
fill:SetAllPoints(UIParent)
local colour = fill:CreateTexture(nil, "BACKGROUND")
colour:SetAllPoints(fill)
colour:SetColorTexture(1, 0, 1, 1)
)lua");
    test::write_file(dir / "data" / "user_prefs.json",
                     "{\"setup_complete\": true, \"companion_permission\": {\"granted\": false, \"at\": 1, "
                     "\"version\": 1}, \"active_workspace_path\": \"" +
                         addon.string() + "\"}");
    return addon;
}

constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kCyan{0, 255, 255, 255};

// Whether the game screen shows the fill addon's colour over a large area.
bool filled_with(const LiveScreen& screen, Rgba colour) {
    return pixels_where(screen, 0, 0, screen.width(), screen.height(), [&](Rgba c) {
               return colour_near(c, colour, 8);
           }).count > 10'000;
}

// An idle window sleeps until something wakes it. A save from the
// developer's own editor (here an append to the addon's Lua file, with no
// input at all) reloads the addon, and the game screen shows the change.
TEST(Window, AnOutsideSaveReloadsTheIdleWindowWithoutInput) {
    SKV_REQUIRE_TOOLS("Xvfb");
    test::TempDir dir;
    const fs::path addon = write_fill_addon(dir.path());
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();
    ASSERT_TRUE(window.wait_for([](const LiveScreen& screen) { return filled_with(screen, kMagenta); }))
        << test::read_file(dir / "app.log");
    // What the start still does (the agent probe, the update check) ends
    // meanwhile, and the window sleeps for input.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    std::ofstream(addon / "Fill.lua", std::ios::app) << "colour:SetColorTexture(0, 1, 1, 1)\n";
    EXPECT_TRUE(window.wait_for([](const LiveScreen& screen) { return filled_with(screen, kCyan); },
                                std::chrono::seconds(30)))
        << "the save wasn't reloaded\n"
        << test::read_file(dir / "app.log");
}

// The window on the fill addon under `display`, its output in app.log; null
// (with the test failed) when it couldn't start or its fill never showed.
std::unique_ptr<platform::PipedChild> start_loaded_fill_window(const fs::path& dir,
                                                               const test::VirtualDisplay& display) {
    platform::PipedChildStart start;
    // The shell hands its process to the app, so a signal reaches the app.
    start.program = "sh";
    start.args = {"-c", "exec \"$SKV_APP\" > \"$APP_LOG\" 2>&1"};
    for (auto& [name, value] : platform::current_environment()) {
        if (name != "DISPLAY" && name != "SKV_SANDBOX_DIR") start.env.emplace_back(name, value);
    }
    start.env.emplace_back("DISPLAY", display.name());
    start.env.emplace_back("SKV_SANDBOX_DIR", (dir / "data").string());
    start.env.emplace_back("SKV_APP", test::built_program("skv-app").string());
    start.env.emplace_back("APP_LOG", (dir / "app.log").string());
    start.folder = dir.string();
    start.stdin_from_null = true;
    start.stdout_to_null = true;
    start.stderr_to_null = true;
    auto child = platform::start_piped_child(start);
    if (!child) {
        ADD_FAILURE() << child.error();
        return nullptr;
    }

    // The addon has loaded once its fill is on the screen.
    LiveScreen screen;
    bool loaded = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !loaded && std::chrono::steady_clock::now() < until;) {
        loaded = screen.read(dir / "fb" / "Xvfb_screen0") && filled_with(screen, kMagenta);
        if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!loaded) {
        ADD_FAILURE() << "the fill never showed\n" << test::read_file(dir / "app.log");
        return nullptr;
    }
    return std::move(*child);
}

// The window's exit status, once it has ended; none when it didn't within
// a minute.
std::optional<int> exit_status(platform::PipedChild& child) {
    int code = 0;
    std::string error;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until;) {
        const platform::PipedChild::State state = child.poll_exit(code, error);
        if (state == platform::PipedChild::State::Exited) return code;
        if (state != platform::PipedChild::State::Running) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// A signal (a logout, a shutdown, `kill`) closes the window as its close
// button does: the SavedVariables the addon set as it loaded are written,
// and the program ends well.
TEST(Window, ATermSignalClosesTheWindowAndWritesTheSavedVariables) {
    SKV_REQUIRE_TOOLS("Xvfb");
    test::TempDir dir;
    write_fill_addon(dir.path());
    const test::VirtualDisplay display("1920x1080x24", dir / "fb");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const std::unique_ptr<platform::PipedChild> child = start_loaded_fill_window(dir.path(), display);
    ASSERT_TRUE(child);
    ASSERT_FALSE(fs::exists(dir / "data" / "SavedVariables" / "FillDB.lua"));

    ASSERT_EQ(kill(child->pid(), SIGTERM), 0);
    EXPECT_EQ(exit_status(*child), std::optional<int>(0)) << test::read_file(dir / "app.log");
    const fs::path saved = dir / "data" / "SavedVariables" / "FillDB.lua";
    ASSERT_TRUE(fs::exists(saved)) << test::read_file(dir / "app.log");
    EXPECT_NE(test::read_file(saved).find("by a signal"), std::string::npos) << test::read_file(saved);
}

// Another program destroying the window (xdotool's windowclose, a desktop's
// force-close) ends it as a close does: the SavedVariables are written, the
// settings stay whole, and the program ends well.
TEST(Window, AWindowDestroyedByAnotherProgramEndsAsACloseDoes) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    write_fill_addon(dir.path());
    const test::VirtualDisplay display("1920x1080x24", dir / "fb");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const std::unique_ptr<platform::PipedChild> child = start_loaded_fill_window(dir.path(), display);
    ASSERT_TRUE(child);

    const std::string destroy = fmt::format(
        "DISPLAY='{}' xdotool search --name 'Skarvel \\(SKV\\)' windowclose > /dev/null 2>&1", display.name());
    ASSERT_EQ(std::system(destroy.c_str()), 0);
    EXPECT_EQ(exit_status(*child), std::optional<int>(0)) << test::read_file(dir / "app.log");
    const fs::path saved = dir / "data" / "SavedVariables" / "FillDB.lua";
    ASSERT_TRUE(fs::exists(saved)) << test::read_file(dir / "app.log");
    EXPECT_NE(test::read_file(saved).find("by a signal"), std::string::npos) << test::read_file(saved);
    const LoadedUserPrefs settings = load_user_prefs(dir / "data" / "user_prefs.json");
    EXPECT_EQ(settings.warning, std::nullopt);
    EXPECT_TRUE(settings.prefs.setup_complete);
    EXPECT_EQ(settings.prefs.active_workspace_path, (dir / "ws" / "Fill").string());
}

// The connection to the display ending under the window (`xkill`, which has
// the server drop the window's client, or the server itself ending, as at
// the end of a desktop session) ends it as a close does: the SavedVariables
// are written, the settings stay whole, and the program ends well.
TEST(Window, AWindowWhoseDisplayConnectionEndsEndsAsACloseDoes) {
    SKV_REQUIRE_TOOLS("Xvfb", "xkill");
    enum class Ending { KilledClient, ServerEnded };
    for (const Ending ending : {Ending::KilledClient, Ending::ServerEnded}) {
        SCOPED_TRACE(ending == Ending::KilledClient ? "xkill" : "the server ended");
        test::TempDir dir;
        write_fill_addon(dir.path());
        test::VirtualDisplay display("1920x1080x24", dir / "fb");
        ASSERT_TRUE(display.error().empty()) << display.error();
        const std::unique_ptr<platform::PipedChild> child = start_loaded_fill_window(dir.path(), display);
        ASSERT_TRUE(child);
        ASSERT_FALSE(fs::exists(dir / "data" / "SavedVariables" / "FillDB.lua"));

        if (ending == Ending::KilledClient) {
            const std::string kill_client = fmt::format(
                "DISPLAY='{0}' xkill -id $(DISPLAY='{0}' xwininfo -root -children | grep '\"Skarvel (SKV)\"' | "
                "head -n 1 | awk '{{print $1}}') > /dev/null 2>&1",
                display.name());
            ASSERT_EQ(std::system(kill_client.c_str()), 0);
        } else {
            display.end();
        }
        EXPECT_EQ(exit_status(*child), std::optional<int>(0)) << test::read_file(dir / "app.log");
        const fs::path saved = dir / "data" / "SavedVariables" / "FillDB.lua";
        ASSERT_TRUE(fs::exists(saved)) << test::read_file(dir / "app.log");
        EXPECT_NE(test::read_file(saved).find("by a signal"), std::string::npos) << test::read_file(saved);
        const LoadedUserPrefs settings = load_user_prefs(dir / "data" / "user_prefs.json");
        EXPECT_EQ(settings.warning, std::nullopt);
        EXPECT_TRUE(settings.prefs.setup_complete);
    }
}

// The window's place on the virtual screen, as xdotool reports it.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::optional<WindowGeometry> read_window_geometry(const fs::path& file) {
    WindowGeometry geometry;
    for (const std::string& line : unicode::split(test::read_file(file), '\n')) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") geometry.x = value;
        if (name == "Y") geometry.y = value;
        if (name == "WIDTH") geometry.width = value;
        if (name == "HEIGHT") geometry.height = value;
    }
    if (geometry.width <= 0 || geometry.height <= 0) return std::nullopt;
    return geometry;
}

// The processor time a process has used so far, in seconds.
std::optional<double> process_cpu_seconds(long pid) {
    const std::string stat = test::read_file(fs::path("/proc") / std::to_string(pid) / "stat");
    // The fields after the program's name, which ends at the last ')':
    // state is the first, user and system time the 12th and 13th.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::atof(field.c_str());
    }
    if (!fields) return std::nullopt;
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An idle window sleeps at every size. At some widths (1780, 1800, 1840 and
// 1900 pixels) the top bar's centre group once started half a point off,
// measured itself a point wider and moved back on the next frame: the
// window drew frame after frame, more than a core of the software
// renderer. The bound is loose: the alternating window used many seconds
// in these few even on a busy machine, the sleeping one next to none.
TEST(Window, AnIdleWindowSleepsAtWidthsWhereItsLayoutOnceAlternated) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    write_fill_addon(dir.path());
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();
    ASSERT_TRUE(window.wait_for([](const LiveScreen& screen) { return filled_with(screen, kMagenta); }))
        << test::read_file(dir / "app.log");
    const fs::path pid_file = dir / "pid.txt";
    ASSERT_TRUE(window.run("xdotool search --name 'Skarvel \\(SKV\\)' getwindowpid > '" + pid_file.string() + "'"));
    const long pid = std::atol(test::read_file(pid_file).c_str());
    ASSERT_GT(pid, 0) << test::read_file(pid_file);
    for (const int width : {1900, 1780}) {
        ASSERT_TRUE(window.run(fmt::format("xdotool search --name 'Skarvel \\(SKV\\)' windowsize {} 1040", width)));
        const fs::path geometry_file = dir / "geometry.txt";
        ASSERT_TRUE(window.run("xdotool search --name 'Skarvel \\(SKV\\)' getwindowgeometry --shell > '" +
                               geometry_file.string() + "'"));
        const std::optional<WindowGeometry> geometry = read_window_geometry(geometry_file);
        ASSERT_TRUE(geometry.has_value()) << test::read_file(geometry_file);
        EXPECT_EQ(geometry->width, width);
        // The frames of the new size, and what the start still does (the
        // agent probe, the update check), end meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::optional<double> before = process_cpu_seconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const std::optional<double> after = process_cpu_seconds(pid);
        ASSERT_TRUE(before && after);
        EXPECT_LT(*after - *before, 1.5) << "at " << width << " pixels";
    }
}

// "/fstack" typed twice into the console's input line: two Engine rows
// saying the picker went on, then off, drawn as the list's last rows, and
// the same two rows at the end of the exported log.
TEST(Window, SlashCommandsTypedIntoTheConsoleShowAsItsLastRows) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    write_fixture(dir.path());
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();

    // Once the addon has loaded, the window's place.
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        return pixels_where(screen, 0, 0, screen.width(), screen.height(), [](Rgba c) {
                   return colour_near(c, kGreen, 24);
               }).count > 100;
    })) << test::read_file(dir / "app.log");
    // Points to pixels at the settings' zoom of 1.2.
    const auto px = [](float points) { return static_cast<int>(std::lround(points * 1.2f)); };
    const fs::path geometry_file = dir / "geometry.txt";
    ASSERT_TRUE(window.run("xdotool search --name 'Skarvel \\(SKV\\)' getwindowgeometry --shell > '" +
                           geometry_file.string() + "'"));
    const std::optional<WindowGeometry> geometry = read_window_geometry(geometry_file);
    ASSERT_TRUE(geometry.has_value()) << test::read_file(geometry_file);

    // The input line's prompt, the accent's "âº" at its left, and the
    // selected Console tab's accent underline along the dock strip's bottom.
    const int left = geometry->x;
    const int bottom = geometry->y + geometry->height;
    // The prompt's thin glyph blends into the dark ground, so the test is
    // the accent's hue: red about twice green, green above blue.
    const auto accent_hue = [](Rgba c) { return c.r > 110 && c.r > 1.5f * c.g && c.g > c.b; };
    PixelBox prompt, underline;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        prompt = pixels_where(screen, left, bottom - 140, left + 30, bottom, accent_hue);
        if (prompt.empty()) return false;
        underline = pixels_where(screen, left + 8, prompt.min_y - 320, left + 100, prompt.min_y - 60, accent_hue);
        return underline.count > 50;
    })) << "the dock isn't drawn";

    // The software renderer draws a few frames a second: each step waits
    // for the window to take it in, as a person typing would.
    ASSERT_TRUE(
        window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", left + 300, prompt.centre_y())));
    for (int i = 0; i < 2; ++i) {
        for (const char* step : {"xdotool type --delay 30 /fstack", "sleep 0.5", "xdotool key Return", "sleep 0.5"}) {
            ASSERT_TRUE(window.run(step));
        }
    }

    // The two newest rows stand right above the input line: each with its
    // ENGINE tag from 104 points and its text from 190, both warm greys
    // (#A39B8D, #CFC8BB) whose thin glyphs blend into the dark ground. The
    // picker's lines (38 characters, about 190 points) are far shorter than
    // the load's lines before them.
    const auto warm_grey = [](Rgba c) { return c.r > 70 && c.r >= c.g && c.g >= c.b && c.r - c.b < 40; };
    const auto row_drawn = [&](const LiveScreen& screen, int row_top) {
        const PixelBox tag =
            pixels_where(screen, left + px(104), row_top + px(2), left + px(170), row_top + px(18), warm_grey);
        const PixelBox text =
            pixels_where(screen, left + px(190), row_top + px(2), left + px(900), row_top + px(18), warm_grey);
        return tag.count > 10 && text.count > 30 && text.max_x > left + px(190 + 120) &&
               text.max_x < left + px(190 + 260);
    };
    const int input_top = prompt.centre_y() - px(17);
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        return row_drawn(screen, input_top - px(20)) && row_drawn(screen, input_top - px(40));
    }))
        << "the console's last rows aren't drawn above its input line";

    const fs::path exported = dir / "data" / "exports" / "dev_log.txt";
    const int export_x = geometry->x + geometry->width - px(8 + 23 + 4 + 23 + 4 + 1 + 4 + 11.5f);
    ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1", export_x, underline.max_y - px(17))));
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(exported)) text = test::read_file(exported);
    }
    ASSERT_FALSE(text.empty()) << "nothing exported";
    const std::vector<std::string> lines = unicode::split(text, '\n');
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with("] /fstack Visual Frame Picker is now ON.")) << text;
    EXPECT_TRUE(lines.back().ends_with("] /fstack Visual Frame Picker is now OFF.")) << text;
}

TEST(Window, ZoomShowsFewerPointsOnTheSamePixels) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    struct Case {
        float scale;
        ImVec2 mouse;
        ImVec2 size, framebuffer_scale, scaled_mouse;
    };
    const Case cases[] = {
        {1.75f, {840, 490}, {960, 560}, {1.75f, 1.75f}, {480, 280}},
        {1.0f, {840, 490}, {1680, 980}, {1, 1}, {840, 490}},
        // No pointer over the window stays no pointer.
        {2.0f, {-FLT_MAX, -FLT_MAX}, {840, 490}, {2, 2}, {-FLT_MAX, -FLT_MAX}},
        // A scale that means nothing changes nothing.
        {0.0f, {10, 10}, {1680, 980}, {1, 1}, {10, 10}},
    };
    for (const Case& c : cases) {
        io.DisplaySize = {1680, 980};
        io.DisplayFramebufferScale = {1, 1};
        io.MousePos = c.mouse;
        scale_toolkit_view(io, c.scale);
        EXPECT_FLOAT_EQ(io.DisplaySize.x, c.size.x) << c.scale;
        EXPECT_FLOAT_EQ(io.DisplaySize.y, c.size.y) << c.scale;
        EXPECT_FLOAT_EQ(io.DisplayFramebufferScale.x, c.framebuffer_scale.x) << c.scale;
        EXPECT_FLOAT_EQ(io.DisplayFramebufferScale.y, c.framebuffer_scale.y) << c.scale;
        EXPECT_FLOAT_EQ(io.MousePos.x, c.scaled_mouse.x) << c.scale;
        EXPECT_FLOAT_EQ(io.MousePos.y, c.scaled_mouse.y) << c.scale;
    }
    ImGui::DestroyContext(context);
}

TEST(Window, WithoutADisplayEndsWithTheToolkitsErrorBeforeAnyWork) {
    test::TempDir dir;
    const auto run =
        platform::run_child(test::built_program("skv-app").string(), {}, dir.path().string(),
                            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SKV_SANDBOX_DIR", (dir / "data").string()}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("Error: GLFW error: ", 0), 0u) << run.err;
    // It says what to check and what to run instead.
    EXPECT_NE(run.err.find(". The window needs a display: is there one (DISPLAY='', WAYLAND_DISPLAY='')? Start it in "
                           "a desktop session or under xvfb-run, or run a headless mode (skv-app --help lists them).\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "agent"));
}

// The Release tab in the real window: its Package button, found by its
// accent fill, packages the workspace addon (a git repository whose tag
// gives the version), and the result card's frame then stands under it. The
// bottom dock is closed so that the tab shows down to the button and below.
TEST(Window, PackageDrawsTheResultCardInTheReleaseTab) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool", "git");
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Demo";
    test::write_file(addon / "Demo.toc", "## Interface: 110200\n## Title: Demo\nDemo.lua\n");
    test::write_file(addon / "Demo.lua", "Demo = {}\n");
    test::git(addon, {"init", "-q"});
    test::commit_all(addon, "first");
    test::git(addon, {"tag", "1.0.0"});
    test::write_file(
        dir / "data" / "user_prefs.json",
        "{\"setup_complete\": true, \"companion_permission\": {\"granted\": false, \"at\": 1, \"version\": 1}, \"active_workspace_path\": \"" +
            addon.string() + "\", \"activity\": \"Release\", \"side_panel_open\": true, \"bottom_dock_open\": false}");
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();

    // The side panel's only accent-filled control is the Package button.
    PixelBox button;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        button = pixels_where(screen, 48, 60, 420, screen.height(),
                              [](Rgba c) { return colour_near(c, palette::kAccent, 6); });
        // A thin accent strip (a tab's underline) can show first while the
        // window settles, and while the world still loads the status bar's
        // spinner shows in the accent below the panel: the button is the
        // one box of the accent that is as tall as a button, no taller.
        const int tall = button.max_y - button.min_y;
        return button.count > 400 && tall > 18 && tall < 60;
    })) << test::read_file(dir / "app.log");

    // The card: a tall run of its fill in one column under the button.
    const auto card_height = [&](const LiveScreen& screen) {
        const int x = button.min_x + 4;
        int run = 0, longest = 0;
        for (int y = button.max_y + 4; y < std::min(screen.height(), button.max_y + 600); ++y) {
            run = colour_near(screen.at(x, y), palette::kFaint, 2) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return card_height(screen) < 30; }))
        << "a card shows before anything was packaged";
    // A click that lands while the window still settles is lost; another
    // one then packages the same zip again.
    bool card_shown = false;
    for (int attempt = 0; attempt < 3 && !card_shown; ++attempt) {
        ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1", button.centre_x(), button.centre_y())));
        card_shown = window.wait_for([&](const LiveScreen& screen) { return card_height(screen) > 80; },
                                     std::chrono::seconds(20));
    }
    EXPECT_TRUE(card_shown) << test::read_file(dir / "app.log");
    EXPECT_TRUE(fs::exists(dir / "data" / "exports" / "Demo-1.0.0.zip"));
}

// Claude Code as the agent tests fake it, on the PATH: it answers the
// probe (version, sign-in, models), and in a session keeps the message it
// got and replies with Markdown (a link, drawn in the accent) and usage.
constexpr const char* kFakeClaude = R"sh(#!/bin/sh
case "$1" in
--version) echo "2.1.0 (Claude Code)"; exit 0;;
auth) echo '{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"}'; exit 0;;
esac
case " $* " in
*" --include-partial-messages "*) ;;
*) read -r request; echo '{"type":"control_response","response":{"response":{"models":[{"value":"default"}]}}}'; exit 0;;
esac
read -r msg; printf '%s\n' "$msg" > "$FAKE_LOG/message.tmp"; mv "$FAKE_LOG/message.tmp" "$FAKE_LOG/message"
echo '{"type":"system","subtype":"init","session_id":"s1","model":"fake-model","apiKeySource":"none"}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"**Hello** there, see [the guide for this addon](https://example.com/guide)."}}}'
echo '{"type":"result","result":"ok","total_cost_usd":0.05,"duration_ms":4200,"usage":{"input_tokens":12345,"output_tokens":678,"cache_read_input_tokens":9000}}'
cat > /dev/null
)sh";

// The Agent tab in the real window with that Claude Code: "hi" typed into
// the message box and Enter send the message as Claude Code's stream-json
// line, and the reply is drawn in the chat as Markdown, its usage under it.
TEST(Window, TypedMessageGoesToClaudeCodeAndItsReplyIsDrawnInTheChat) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    // The inspector is closed: its frame would go with the message.
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Chat";
    test::write_file(addon / "Chat.toc", "## Interface: 110200\n## Title: Chat\nChat.lua\n");
    test::write_file(addon / "Chat.lua", "Chat = {}\n");
    test::write_file(
        dir / "data" / "user_prefs.json",
        "{\"setup_complete\": true, \"companion_permission\": {\"granted\": false, \"at\": 1, \"version\": 1}, \"active_workspace_path\": \"" +
            addon.string() +
            "\", \"activity\": \"Agent\", \"side_panel_open\": true, \"bottom_dock_open\": false, "
            "\"inspector_open\": false}");
    test::write_file(dir / "bin" / "claude", kFakeClaude);
    fs::permissions(dir / "bin" / "claude", fs::perms::owner_all);
    fs::create_directories(dir / "log");
    const char* path = std::getenv("PATH");
    DrivenWindow window(dir.path(), dir / "data",
                        {{"PATH", (dir / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                         {"FAKE_LOG", (dir / "log").string()}});
    ASSERT_TRUE(window.error().empty()) << window.error();

    // The side panel lies right of the activity bar (46 points, 55 pixels)
    // and is 292 points (350 pixels) wide. Once the probe found Claude Code
    // the tab is the chat: the message box, three lines tall in the deepest
    // ground, stands near the panel's bottom with the mode and buttons rows
    // under it.
    const int left = 60, right = 400;
    PixelBox box;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        int run = 0;
        for (int y = screen.height() / 2; y < screen.height() && box.empty(); ++y) {
            run = screen.at(left + 40, y) == palette::kDeepest ? run + 1 : 0;
            if (run == 40)
                box = pixels_where(screen, left, y - 39, right, y + 1, [](Rgba c) { return c == palette::kDeepest; });
        }
        return !box.empty() && box.max_x - box.min_x > 300;
    })) << test::read_file(dir / "app.log");
    // The link's thin glyphs blend into the ground, so the test is the
    // accent's hue: red well above green, green above blue.
    const auto accent_hue = [](Rgba c) { return c.r > 110 && c.r > 1.5f * c.g && c.g > c.b; };
    const auto accent_in_chat = [&](const LiveScreen& screen) {
        return pixels_where(screen, left, 60, right, box.min_y - 10, accent_hue).count;
    };
    int accent_before = 0;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        accent_before = accent_in_chat(screen);
        return true;
    }));

    ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", box.centre_x(), box.centre_y())));
    for (const char* step : {"xdotool type --delay 30 hi", "sleep 0.5", "xdotool key Return"}) ASSERT_TRUE(window.run(step));

    std::string sent;
    for (int i = 0; i < 200 && sent.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(dir / "log" / "message")) sent = test::read_file(dir / "log" / "message");
    }
    EXPECT_EQ(sent, "{\"message\":{\"content\":\"hi\",\"role\":\"user\"},\"type\":\"user\"}\n")
        << test::read_file(dir / "app.log");

    // The link of the reply in the accent, and below it the usage in the
    // faint text: drawn as Markdown, not as its source text.
    PixelBox link, usage;
    EXPECT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        link = pixels_where(screen, left, 60, right, box.min_y - 10, accent_hue);
        if (link.count < accent_before + 40) return false;
        // The usage's small faint glyphs never reach their full colour:
        // any warm grey above the ground below the reply is its text.
        usage = pixels_where(screen, left, link.max_y + 4, right, box.min_y - 10,
                             [](Rgba c) { return c.r > 40 && c.r >= c.g && c.g >= c.b && c.r - c.b < 30; });
        return usage.count > 40 && usage.max_x - usage.min_x > 150;
    })) << "the reply and its usage aren't drawn in the chat: " << link.count << " pixels of the link's hue ("
        << accent_before << " before), " << usage.count << " of the usage's from " << usage.min_x << " to "
        << usage.max_x;

    // The kept chat holds the turn, its usage as Claude Code reported it.
    std::string chat;
    for (int i = 0; i < 100 && chat.find("\"duration_ms\": 4200") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fs::exists(dir / "data" / "agent_chats")) continue;
        for (const auto& entry : fs::directory_iterator(dir / "data" / "agent_chats")) chat = test::read_file(entry.path());
    }
    EXPECT_NE(chat.find("**Hello** there"), std::string::npos) << chat;
    EXPECT_NE(chat.find("\"input_tokens\": 12345"), std::string::npos) << chat;
    EXPECT_NE(chat.find("\"cache_read_tokens\": 9000"), std::string::npos) << chat;
}

// The Scenarios tab's Combat sub-tab in the side panel: its "Enter combat"
// button is the only red there (not the amber of its warning icon, nor the
// orange of the accent), and the Units sub-tab, drawn in its place, has
// none.
TEST(Window, DrawsTheCombatSubTabInTheSidePanel) {
    SKV_REQUIRE_TOOLS("Xvfb");
    const test::VirtualDisplay display("1920x1080x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    const auto red_label_pixels = [&](std::string_view sub_tab) {
        test::TempDir dir;
        test::write_file(
            dir / "data" / "user_prefs.json",
            fmt::format(
                "{{\"setup_complete\": true, \"companion_permission\": {{\"granted\": false, \"at\": 1, \"version\": 1}}, \"activity\": \"Scenarios\", \"side_panel_open\": "
                "true, \"active_scenario_tab\": \"{}\"}}",
                sub_tab));
        const fs::path png = dir / "frame.png";
        const auto run = platform::run_child(test::built_program("skv-app").string(), {}, dir.path().string(),
                                             {{"DISPLAY", display.name()},
                                              {"SKV_SANDBOX_DIR", (dir / "data").string()},
                                              {"SKV_SAVE_FRAME", png.string()}});
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        const SavedFrame saved(png);
        if (!saved.loaded()) return -1;
        // The side panel: right of the activity bar, below the top bar, in
        // the left part of the window.
        return pixels_where(saved, 60, 60, saved.width() * 3 / 10, saved.height(), [](Rgba c) {
                   return c.r > c.g + 60 && c.r > c.b + 60 && std::abs(int{c.g} - int{c.b}) < 20;
               }).count;
    };
    EXPECT_GT(red_label_pixels("CombatLoot"), 20);
    EXPECT_EQ(red_label_pixels("UnitsGroup"), 0);
}

// Clicks the dock's export button (found below the Console tab's accent
// underline, as the console test finds it) and answers the exported log's
// lines; none when nothing was exported.
std::vector<std::string> export_dev_log(DrivenWindow& window, const fs::path& data, const WindowGeometry& geometry) {
    const auto px = [](float points) { return static_cast<int>(std::lround(points * 1.2f)); };
    const int left = geometry.x;
    const int bottom = geometry.y + geometry.height;
    const auto accent_hue = [](Rgba c) { return c.r > 110 && c.r > 1.5f * c.g && c.g > c.b; };
    PixelBox underline;
    const bool found = window.wait_for([&](const LiveScreen& screen) {
        const PixelBox prompt = pixels_where(screen, left, bottom - 140, left + 30, bottom, accent_hue);
        if (prompt.empty()) return false;
        underline = pixels_where(screen, left + 8, prompt.min_y - 320, left + 100, prompt.min_y - 60, accent_hue);
        return underline.count > 50;
    });
    if (!found) return {};
    const fs::path exported = data / "exports" / "dev_log.txt";
    std::error_code ignored;
    fs::remove(exported, ignored);
    const int export_x = geometry.x + geometry.width - px(8 + 23 + 4 + 23 + 4 + 1 + 4 + 11.5f);
    if (!window.run(fmt::format("xdotool mousemove {} {} click 1", export_x, underline.max_y - px(17)))) return {};
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(exported)) text = test::read_file(exported);
    }
    return unicode::split(text, '\n');
}

// The Explorer's Lua file icon (#6FB3D2, the only such blue in the side
// panel) below the window's top-left corner, once it has stood still for a
// second: the first frames are drawn before the settings' zoom applies.
bool wait_for_still_lua_icon(DrivenWindow& window, int left, int top, PixelBox& icon) {
    const auto lua_blue = [](Rgba c) { return c.b > 80 && c.b > 1.5f * c.r && c.g > 1.3f * c.r; };
    std::optional<std::chrono::steady_clock::time_point> still_since;
    return window.wait_for([&](const LiveScreen& screen) {
        const PixelBox found = pixels_where(screen, left + 60, top + 55, left + 400, top + 500, lua_blue);
        const bool same = found.min_x == icon.min_x && found.min_y == icon.min_y;
        icon = found;
        if (found.count <= 10 || !same) {
            still_since.reset();
            return false;
        }
        if (!still_since) still_since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - *still_since >= std::chrono::seconds(1);
    });
}

// Settings that open the window on the Explorer with `addon` as the
// workspace, past the first run and the companion's question.
void write_explorer_prefs(const fs::path& data, const fs::path& addon) {
    test::write_file(data / "user_prefs.json",
                     "{\"setup_complete\": true, \"companion_permission\": {\"granted\": false, \"at\": 1, "
                     "\"version\": 1}, \"active_workspace_path\": \"" +
                         addon.string() + "\", \"activity\": \"Explorer\", \"side_panel_open\": true}");
}

// The window's place once the X server has mapped it (none after 20 s).
std::optional<WindowGeometry> wait_for_window_geometry(DrivenWindow& window, const fs::path& dir) {
    const fs::path geometry_file = dir / "geometry.txt";
    std::optional<WindowGeometry> geometry;
    for (int i = 0; i < 100 && !geometry; ++i) {
        window.run("xdotool search --name 'Skarvel \\(SKV\\)' getwindowgeometry --shell > '" + geometry_file.string() +
                   "'");
        geometry = read_window_geometry(geometry_file);
        if (!geometry) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return geometry;
}

// The code view in the real window: Core.lua (CR LF line ends) opened from
// the Explorer, a character typed and undone (the tab is saved again), two
// more typed and Ctrl+S. The file then holds the buffer's bytes, the log
// has the save and exactly one reload, the watcher's report of the write
// brings no second one, and the keywords are drawn in the keyword colour.
TEST(Window, CodeViewSavesWhatWasTypedAndReloadsOnce) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Demo";
    const std::string core =
        "local shown = 1\r\nlocal function greet(name)\r\n    return \"hi \" .. name\r\nend\r\nDemoGreet = greet\r\n";
    test::write_file(addon / "Demo.toc", "## Interface: 110200\r\n## Title: Demo\r\nCore.lua\r\n");
    test::write_file(addon / "Core.lua", core);
    write_explorer_prefs(dir / "data", addon);
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();
    const std::optional<WindowGeometry> geometry = wait_for_window_geometry(window, dir.path());
    ASSERT_TRUE(geometry.has_value()) << test::read_file(dir / "app.log");
    const int left = geometry->x, top = geometry->y;
    const int right = left + geometry->width;

    // The Explorer lists Core.lua with the Lua file icon. Thin glyphs blend
    // into the dark ground, so the tests here are hues: the icon's blue, the
    // keywords' orange #F08A55 (apart from the accent's redder #E8743B) and
    // the unsaved notice's yellow #E2B04A.
    const auto keyword_orange = [](Rgba c) {
        return c.r > 80 && c.g >= 0.57f * c.r && c.g <= 0.66f * c.r && c.b >= 0.34f * c.r && c.b <= 0.46f * c.r;
    };
    const auto warning_yellow = [](Rgba c) {
        return c.r > 70 && c.g >= 0.72f * c.r && c.g <= 0.86f * c.r && c.b <= 0.45f * c.r;
    };
    // The first frames are drawn before the settings' zoom applies, so the
    // icon counts as found once it has stood still for a second.
    PixelBox lua_icon;
    const auto find_lua_icon = [&] { return wait_for_still_lua_icon(window, left, top, lua_icon); };
    ASSERT_TRUE(find_lua_icon()) << test::read_file(dir / "app.log");

    // Opening it splits the centre between the side panel (338 points) and
    // the inspector (288), above the dock; the code takes the right half,
    // where "local", "function", "return" and "end" are keywords.
    const int code_left = left + geometry->width / 2;
    const int code_right = right - 360;
    const auto keywords = [&](const LiveScreen& screen) {
        return pixels_where(screen, code_left, top + 60, code_right, top + 600, keyword_orange);
    };
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return keywords(screen).count < 5; }))
        << "keyword colours before a file is open";
    // On a busy machine the row can still be settling when the click comes,
    // and the click then opens nothing: the row is found again and clicked
    // until the file shows.
    PixelBox keyword;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(find_lua_icon()) << "the Explorer's row went away";
        }
        ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", lua_icon.centre_x() + 30,
                                           lua_icon.centre_y())));
        opened = window.wait_for(
            [&](const LiveScreen& screen) {
                keyword = keywords(screen);
                return keyword.count > 20;
            },
            std::chrono::seconds(25));
    }
    ASSERT_TRUE(opened) << "the code view shows no keyword in its colour";

    // The breadcrumb bar's "Unsaved · Ctrl+S saves & hot reloads" in
    // #E2B04A, above the text.
    const auto unsaved_notice = [&](const LiveScreen& screen) {
        return pixels_where(screen, code_left, top + 60, code_right, keyword.min_y - 6, warning_yellow).count > 15;
    };
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return !unsaved_notice(screen); }));
    ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", keyword.min_x + 2,
                                       keyword.min_y + 4)));
    for (const char* step : {"xdotool key ctrl+Home", "sleep 0.5", "xdotool type --delay 30 x", "sleep 0.5"}) {
        ASSERT_TRUE(window.run(step));
    }
    ASSERT_TRUE(window.wait_for(unsaved_notice)) << "typing left the tab saved";
    ASSERT_TRUE(window.run("xdotool key ctrl+z"));
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return !unsaved_notice(screen); }))
        << "undo didn't make the tab saved again";
    for (const char* step : {"xdotool key --delay 60 minus minus space", "sleep 0.5"}) ASSERT_TRUE(window.run(step));
    ASSERT_TRUE(window.wait_for(unsaved_notice));
    ASSERT_TRUE(window.run("xdotool key ctrl+s"));

    const std::string saved = "-- " + core;
    std::string on_disk;
    for (int i = 0; i < 100 && on_disk != saved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        on_disk = test::read_file(addon / "Core.lua");
    }
    EXPECT_EQ(on_disk, saved);
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return !unsaved_notice(screen); }));

    // The watcher reports the write at once; past its 3 seconds nothing of
    // it may have reloaded.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    const std::vector<std::string> lines = export_dev_log(window, dir / "data", *geometry);
    ASSERT_FALSE(lines.empty()) << "nothing exported";
    // The rows from the save on; the first load's reload row stands before.
    const auto saved_row = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.ends_with("] Saved Core.lua."); });
    const auto count = [&](auto&& test) { return std::count_if(saved_row, lines.end(), test); };
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_EQ(count([](const std::string& l) { return l.ends_with("] Saved Core.lua."); }), 1) << all;
    EXPECT_EQ(count([](const std::string& l) {
                  return l.find("] Saved Core.lua in the editor -> Rebuilt Lua 5.1 VM & Frame DAG in ") !=
                             std::string::npos &&
                         l.ends_with("ms. Engine World State preserved!");
              }),
              1)
        << all;
    EXPECT_EQ(count([](const std::string& l) { return l.find("Rebuilt Lua 5.1 VM") != std::string::npos; }), 1) << all;
    EXPECT_EQ(count([](const std::string& l) { return l.find("Watcher detected save") != std::string::npos; }), 0)
        << all;
}

// Closing an editor tab in the real window, as a user does: a click on the
// tab's close button. With an unsaved edit it asks first, and the question
// stands through Escape until its Save writes the file and closes the tab;
// a saved tab then closes at once, with no question.
TEST(Window, AnEditorTabClosesFromItsCloseButtonAndAsksFirstWhenUnsaved) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool");
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Demo";
    const std::string core = "local shown = 1\nlocal function greet(name)\n    return name\nend\n";
    test::write_file(addon / "Demo.toc", "## Interface: 110200\n## Title: Demo\nCore.lua\n");
    test::write_file(addon / "Core.lua", core);
    write_explorer_prefs(dir / "data", addon);
    DrivenWindow window(dir.path(), dir / "data");
    ASSERT_TRUE(window.error().empty()) << window.error();
    const std::optional<WindowGeometry> geometry = wait_for_window_geometry(window, dir.path());
    ASSERT_TRUE(geometry.has_value()) << test::read_file(dir / "app.log");
    const int left = geometry->x, top = geometry->y;
    const int right = left + geometry->width, bottom = top + geometry->height;
    const auto px = [](float points) { return static_cast<int>(std::lround(points * 1.2f)); };

    // Hues, as the other window tests tell things apart: the Explorer's Lua
    // icon (#6FB3D2), the keywords' orange (#F08A55) and the accent
    // (#E8743B) of the current tab's top bar and of the question's Save.
    const auto keyword_orange = [](Rgba c) {
        return c.r > 80 && c.g >= 0.57f * c.r && c.g <= 0.66f * c.r && c.b >= 0.34f * c.r && c.b <= 0.46f * c.r;
    };
    const auto accent = [](Rgba c) { return colour_near(c, Rgba{0xE8, 0x74, 0x3B, 255}, 10); };
    const int code_left = left + geometry->width / 2;
    const int code_right = right - 360;
    // The current tab's 2-point bar, along the top of the code view's header
    // below the 42-point top bar.
    const auto tab_bar = [&](const LiveScreen& screen) {
        return pixels_where(screen, code_left, top + px(42), code_right, top + px(42) + px(10), accent);
    };
    // The question's Save button, in the middle of the window.
    const auto save_button = [&](const LiveScreen& screen) {
        return pixels_where(screen, left + geometry->width / 4, top + geometry->height / 4, right - geometry->width / 4,
                            bottom - geometry->height / 4, accent);
    };
    PixelBox lua_icon;
    const auto find_lua_icon = [&] { return wait_for_still_lua_icon(window, left, top, lua_icon); };
    // Opens Core.lua from the Explorer's tree (with no tab open, the one Lua
    // icon there); answers the new tab's bar.
    const auto open_core = [&]() -> std::optional<PixelBox> {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!find_lua_icon()) return std::nullopt;
            if (!window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", lua_icon.centre_x() + 30,
                                        lua_icon.centre_y()))) {
                return std::nullopt;
            }
            PixelBox bar;
            if (window.wait_for(
                    [&](const LiveScreen& screen) {
                        bar = tab_bar(screen);
                        return bar.count > 20 &&
                               pixels_where(screen, code_left, top + 60, code_right, top + 600, keyword_orange).count >
                                   20;
                    },
                    std::chrono::seconds(25))) {
                return bar;
            }
        }
        return std::nullopt;
    };
    const auto click_close = [&](const PixelBox& bar) {
        return window.run(fmt::format("xdotool mousemove {} {} click 1", bar.max_x + 1 - px(16), bar.min_y + px(17)));
    };

    std::optional<PixelBox> bar = open_core();
    ASSERT_TRUE(bar) << "Core.lua didn't open in the code view";
    PixelBox keyword;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        keyword = pixels_where(screen, code_left, top + 60, code_right, top + 600, keyword_orange);
        return keyword.count > 20;
    }));
    ASSERT_TRUE(
        window.run(fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", keyword.min_x + 2, keyword.min_y + 4)));
    for (const char* step : {"xdotool key ctrl+Home", "sleep 0.5", "xdotool type --delay 30 x", "sleep 0.5"}) {
        ASSERT_TRUE(window.run(step));
    }
    ASSERT_TRUE(click_close(*bar));
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) { return save_button(screen).count > 200; },
                                std::chrono::seconds(30)))
        << "no question after a click on an unsaved tab's close button";
    ASSERT_TRUE(window.run("xdotool key Escape sleep 1"));
    PixelBox save;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        save = save_button(screen);
        return save.count > 200;
    })) << "Escape closed the question";
    ASSERT_TRUE(window.run(fmt::format("xdotool mousemove {} {} click 1", save.centre_x(), save.centre_y())));
    std::string on_disk;
    for (int i = 0; i < 100 && on_disk != "x" + core; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        on_disk = test::read_file(addon / "Core.lua");
    }
    EXPECT_EQ(on_disk, "x" + core);
    EXPECT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        return save_button(screen).count < 20 && tab_bar(screen).count < 5;
    })) << "the saved tab stayed open";

    bar = open_core();
    ASSERT_TRUE(bar) << "Core.lua didn't open again";
    ASSERT_TRUE(click_close(*bar));
    EXPECT_TRUE(window.wait_for([&](const LiveScreen& screen) { return tab_bar(screen).count < 5; }))
        << "a saved tab's close button left it open";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(window.wait_for([&](const LiveScreen& screen) { return save_button(screen).count < 20; }))
        << "a saved tab asked before it closed";
}

// A stand-in for Claude Code on the PATH: it answers the window's probe as
// installed and signed in, and a chat session runs the official MCP
// TypeScript SDK client with the MCP configuration that the window gave it,
// as Claude Code would, before it ends its turn.
std::string fake_claude(const fs::path& client, const fs::path& report, const fs::path& picture) {
    return fmt::format(R"SH(#!/bin/sh
case "$1" in
--version) echo "2.1.0 (Claude Code)"; exit 0;;
auth) echo '{{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"}}'; exit 0;;
esac
config=
while [ $# -gt 0 ]; do
  [ "$1" = --mcp-config ] && config=$2
  shift
done
if [ -z "$config" ]; then
  read -r request
  echo '{{"type":"control_response","response":{{"response":{{"models":[{{"value":"default"}}]}}}}}}'
  exit 0
fi
read -r message
echo '{{"type":"system","subtype":"init","session_id":"e2e","model":"fake","apiKeySource":"none"}}'
node '{0}' --mcp-config "$config" --save-screenshot '{1}' > '{2}.part' 2>&1
echo "client exit $?" >> '{2}.part'
mv '{2}.part' '{2}'
echo '{{"type":"result","result":"done","usage":{{"input_tokens":1,"output_tokens":1}}}}'
cat > /dev/null
)SH",
                       client.string(), picture.string(), report.string());
}

// The whole road of an agent's tool call in the real window: a message
// typed into the Agent tab starts the (stand-in) coding agent, whose MCP
// client starts `skv-app --mcp-connect` from the configuration the window
// wrote, lists the tools, runs Lua, reloads with progress and takes a
// screenshot of the game screen, which a fixture addon fills with magenta.
TEST(Window, AnAgentsToolCallsReachTheWindowThroughItsListener) {
    SKV_REQUIRE_TOOLS("Xvfb", "xdotool", "node");
    const char* binary_dir = std::getenv("SKV_BINARY_DIR");
    if (binary_dir == nullptr) SKV_SKIP_OR_FAIL_IN_CI("SKV_BINARY_DIR is not set");
    const fs::path sdk = fs::path(binary_dir) / "mcp-sdk";
    const fs::path install = testing::source_dir() / "scripts" / "install-mcp-sdk.sh";
    const auto installed = platform::run_child("bash", {install.string(), sdk.string()}, std::nullopt);
    if (installed.exit_code != 0 || !fs::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        SKV_SKIP_OR_FAIL_IN_CI("the MCP SDK could not be installed: " + installed.err);
    }

    test::TempDir dir;
    const fs::path addon = write_fill_addon(dir.path());
    // The Agent tab shown, and the two state-changing tools allowed for
    // the workspace, as a user who allowed them before would have them.
    test::write_file(
        dir / "data" / "user_prefs.json",
        fmt::format(R"({{"setup_complete": true, "companion_permission": {{"granted": false, "at": 1, "version": 1}},
"active_workspace_path": "{0}", "activity": "Agent",
"side_panel_open": true, "agent_approvals": {{"{0}": ["reload", "run_lua"]}}}})",
                    addon.string()));
    const fs::path report = dir / "client.txt";
    const fs::path picture = dir / "screenshot.png";
    const fs::path claude = dir / "bin" / "claude";
    test::write_file(claude, fake_claude(sdk / "window_e2e.mjs", report, picture));
    fs::permissions(claude, fs::perms::owner_all);

    // The window finds the stand-in first on its PATH.
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path != nullptr ? old_path : "";
    ::setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
    DrivenWindow window(dir.path(), dir / "data");
    ::setenv("PATH", saved_path.c_str(), 1);
    ASSERT_TRUE(window.error().empty()) << window.error();

    const Rgba magenta{255, 0, 255, 255};
    const auto game_screen = [&](const LiveScreen& screen) {
        return pixels_where(screen, 0, 0, screen.width(), screen.height(),
                            [&](Rgba c) { return colour_near(c, magenta, 8); });
    };
    PixelBox shown;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        shown = game_screen(screen);
        return shown.count > 10'000;
    })) << test::read_file(dir / "app.log");

    // The message box: the dark field low in the side panel, well left of
    // the game screen (the toolbar's field beside it is dark too) and above
    // the dock. The game screen is found again on each read: the first
    // frames may still place it before the side panel has its width.
    PixelBox box;
    const auto find_box = [&] {
        return window.wait_for([&](const LiveScreen& screen) {
            shown = game_screen(screen);
            if (shown.count <= 10'000) return false;
            box = pixels_where(screen, 60, shown.centre_y(), shown.min_x - 100, shown.max_y,
                               [](Rgba c) { return c == palette::kDeepest; });
            return box.count > 5'000;
        });
    };
    ASSERT_TRUE(find_box()) << "the Agent tab has no message box";
    // A message sent before the probe has found the agent is refused and
    // stays in the box; Enter sends it again until a session starts, which
    // writes the agent's MCP configuration.
    const fs::path config = dir / "data" / "agent" / "skv-mcp-config.json";
    // Each attempt finds the box again (under load the panels may still
    // settle after the first find) and types the message again over
    // whatever the box holds.
    for (int attempt = 0; attempt < 10 && !fs::exists(config); ++attempt) {
        ASSERT_TRUE(find_box()) << "the Agent tab has no message box";
        ASSERT_TRUE(window.run(
            fmt::format("xdotool mousemove {} {} click 1 sleep 0.5", box.centre_x(), box.centre_y())));
        ASSERT_TRUE(window.run("xdotool key ctrl+a type --delay 30 'Check the window' sleep 0.5"));
        ASSERT_TRUE(window.run("xdotool key Return"));
        for (int i = 0; i < 50 && !fs::exists(config); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(fs::exists(config)) << "no agent session started\n" << test::read_file(dir / "app.log");

    std::string printed;
    for (int i = 0; i < 1800 && printed.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(report)) printed = test::read_file(report);
    }
    EXPECT_NE(printed.find("all 4 checks passed"), std::string::npos) << printed << test::read_file(dir / "app.log");
    EXPECT_NE(printed.find("client exit 0"), std::string::npos) << printed;

    // The picture is the game screen's rectangle on the window: the fill as
    // large as the window draws it, framed only by the pixels its blended
    // edges cover, the whole pixels around the rectangle's fractional ones.
    const SavedFrame shot(picture);
    ASSERT_TRUE(shot.loaded()) << printed;
    ASSERT_TRUE(window.wait_for([&](const LiveScreen& screen) {
        shown = game_screen(screen);
        return shown.count > 10'000;
    }));
    const PixelBox filled =
        pixels_where(shot, 0, 0, shot.width(), shot.height(), [&](Rgba c) { return colour_near(c, magenta, 8); });
    EXPECT_EQ(filled.max_x - filled.min_x, shown.max_x - shown.min_x);
    EXPECT_EQ(filled.max_y - filled.min_y, shown.max_y - shown.min_y);
    EXPECT_LE(shot.width() - (filled.max_x - filled.min_x + 1), 4);
    EXPECT_LE(shot.height() - (filled.max_y - filled.min_y + 1), 4);
    EXPECT_GT(filled.count, shot.width() * shot.height() * 9 / 10);
}

}  // namespace
}  // namespace skv
