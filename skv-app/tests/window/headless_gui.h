#pragma once
// The toolkit's frames on the CPU for tests: a context with the default
// font's atlas built, frames begun and rendered to draw lists, no window
// system and no renderer.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

namespace skv::test {

class HeadlessGui {
public:
    explicit HeadlessGui(ImVec2 display = {1280.0f, 1000.0f}) : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    ~HeadlessGui() { ImGui::DestroyContext(context_); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    static void begin_frame() {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        // The window's renderer gives the font atlas a texture; with one the
        // toolkit checks that every text is drawn with the texture pushed
        // for it, which finds font pushes and pops out of step.
        if (io.Fonts->TexID == ImTextureID{}) io.Fonts->SetTexID(kFontTexture);
        ImGui::NewFrame();
    }
    static void end_frame() { ImGui::Render(); }

    // The toolkit window of that name if it was drawn in the last frame.
    static const ImGuiWindow* drawn_window(const char* name) {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->Active ? window : nullptr;
    }

    // The colour of the first thing the window drew: its fill.
    static ImU32 fill_of(const ImGuiWindow& window) { return window.DrawList->VtxBuffer[0].col; }

private:
    static inline const ImTextureID kFontTexture = reinterpret_cast<ImTextureID>(std::intptr_t{0x7e57});
    ImGuiContext* context_;
};

}  // namespace skv::test
