// The real window under a virtual X server with Mesa's software OpenGL: the
// program opens its window with its title, does its start-up chores in the
// data folder and, with SKV_SAVE_FRAME, saves its third frame and closes.

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <cfloat>
#include <cstdlib>
#include <memory>

#include "ci_skip.h"
#include "main/window_shell.h"
#include "platform/child_process.h"
#include "skv/app/theme/theme.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

fs::path program(std::string_view name) {
    if (const char* binary_dir = std::getenv("SKV_BINARY_DIR"); binary_dir != nullptr && *binary_dir != '\0') {
        return fs::path(binary_dir) / "bin" / name;
    }
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name;
}

// A frame the window saved, read back pixel by pixel.
class SavedFrame {
public:
    explicit SavedFrame(const fs::path& png) {
        const std::string bytes = test::read_file(png);
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &width_, &height_, nullptr, 4);
        pixels_.reset(pixels);
    }
    bool loaded() const { return pixels_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The colour at (x, y) from the top left, without alpha.
    Rgba at(int x, int y) const {
        const stbi_uc* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], 255};
    }

private:
    struct Free {
        void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
    };
    std::unique_ptr<stbi_uc, Free> pixels_;
    int width_ = 0, height_ = 0;
};

// Opens the window on one data folder and reads its title from the X
// server, then runs it on another with SKV_SAVE_FRAME.
// A server that another test's xvfb-run left on the same display number may
// still be going away when this one starts, so the script first waits until
// the display answers.
constexpr const char* kScript = R"sh(
i=0
until xwininfo -root > /dev/null 2>&1 || [ $i -ge 200 ]; do sleep 0.05; i=$((i+1)); done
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

TEST(Window, OpensWithItsTitleDoesItsChoresAndSavesItsThirdFrame) {
    for (const char* tool : {"xvfb-run", "xwininfo", "xprop"}) {
        const auto found = platform::run_child("sh", {"-c", std::string("command -v ") + tool}, std::nullopt);
        if (found.exit_code != 0) SKV_SKIP_OR_FAIL_IN_CI(std::string(tool) + " is missing; scripts/install-deps.sh installs it");
    }
    test::TempDir dir;
    for (const char* sandbox : {"title", "frame"}) {
        test::write_file(dir / sandbox / "user_prefs.json", "{\"setup_complete\": true}");
    }
    test::write_file(dir / "wizard" / "user_prefs.json", "{\"setup_complete\": false}");
    const fs::path frame = dir / "frame";
    test::write_file(frame / "crash" / "20250101-120000.txt", "SKV panicked: test\n");
    test::write_file(frame / "updates" / "pending_update.json", R"({"version":"0.16.0","notes":[],"log":"L"})");
    const fs::path png = dir / "frame.png";

    const auto run = platform::run_child(
        "xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "sh", "-c", kScript}, dir.path().string(),
        {{"SKV_APP", program("skv-app").string()},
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
    // controls: above the top bar's buttons and below the Workspace tab's
    // sections.
    struct Pixel { int x, y; Rgba colour; const char* where; };
    const Pixel pixels[] = {
        {840, 3, palette::kPanel, "top bar"},         {840, 970, palette::kSurface, "status bar"},
        {20, 300, palette::kSurface, "activity bar"}, {200, 600, palette::kPanel, "side panel"},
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

    // Until the setup is complete the whole window is the wizard's.
    const SavedFrame wizard(dir / "wizard.png");
    ASSERT_TRUE(wizard.loaded()) << stbi_failure_reason();
    for (const Pixel& pixel : pixels) EXPECT_EQ(wizard.at(pixel.x, pixel.y), palette::kDeepest) << pixel.where;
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
    const auto run = platform::run_child(program("skv-app").string(), {}, dir.path().string(),
                                         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                          {"SKV_SANDBOX_DIR", (dir / "data").string()}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("Error: GLFW error: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "agent"));
}

}  // namespace
}  // namespace skv
