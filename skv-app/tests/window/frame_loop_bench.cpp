// The CPU one idle window frame costs: the App with a small workspace
// loaded and nothing running, one `update` inside a headless toolkit frame
// per iteration, the clock moving by one frame interval each time.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "frame_loop/frame_loop.h"
#include "frame_loop/window_panel_list.h"

namespace {

namespace fs = std::filesystem;

// A window whose clock the benchmark moves by hand. Repaint requests are dropped because the loop
// draws a frame at each iteration anyway.
class IdleShell : public skv::WindowShell {
public:
    double time = 0.0;

    double input_time() const override { return time; }
    double predicted_frame_interval() const override { return 1.0 / 60.0; }
    void request_repaint() override {}
    void request_repaint_after(double) override {}
    void set_zoom_factor(float) override {}
    void request_close() override {}
};

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

void BM_IdleFrame(benchmark::State& state) {
    // The process id keeps runs at the same time in separate folders; the removal below clears
    // what an earlier process with that id left.
    const fs::path root = fs::temp_directory_path() / ("skv-frame-loop-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    write_file(root / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    write_file(root / "ws" / "Demo" / "Core.lua", "DemoDB = DemoDB or {}\n");
    {
        std::unique_ptr<skv::App> app = skv::new_app_state(root / "data", std::nullopt, (root / "ws" / "Demo").string());
        app->run_mode.windowed = true;
        app->run_mode.loads_stepped_by_caller = true;
        // With the setup unfinished the window would draw the setup wizard instead of its usual
        // panels.
        app->prefs.setup_complete = true;

        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1680, 980);
        // Keeps the toolkit from reading or writing its settings file.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect: it builds the font atlas, which NewFrame needs. The pixels
        // are not used.
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);

        IdleShell shell;
        skv::PanelRegistry panels = skv::make_window_panels(*app);
        for (auto _ : state) {
            // The shell's clock and the toolkit's delta advance by the same sixtieth of a second.
            shell.time += 1.0 / 60.0;
            io.DeltaTime = 1.0f / 60.0f;
            ImGui::NewFrame();
            skv::update(*app, panels, shell);
            ImGui::Render();
        }
        ImGui::DestroyContext(context);
    }
    // Runs after the block above has destroyed the App, whose data folder lies under this root.
    fs::remove_all(root);
}

BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
