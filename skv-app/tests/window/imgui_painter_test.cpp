/*
 * Runs ImGuiPaintTarget against a real toolkit draw list and reads back what it wrote. One
 * textured and one plain quad go through a Painter, and the test then inspects the vertices, draw
 * commands and callbacks. The fixture keeps a frame open around each test, because the background
 * list is only usable between NewFrame and EndFrame.
 */
#include "canvas/imgui_painter.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace skv {
namespace {

// Not called here, since nothing executes the draw commands; the test only looks for its address
// among the callbacks.
void set_premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {}

// Paints into the background draw list of one toolkit frame, on the CPU.
class ImGuiPaintTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Builds the atlas, which NewFrame requires; its texture ID 7 turns up again below as the
        // texture of the plain quad.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t{7}));
        ImGui::NewFrame();
    }
    void TearDown() override {
        ImGui::EndFrame();
        ImGui::DestroyContext(context_);
    }

    ImGuiContext* context_ = nullptr;
};

TEST_F(ImGuiPaintTargetTest, WritesMeshesBetweenTheBlendCallbackAndTheReset) {
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    const int vertices_before = list.VtxBuffer.Size;
    Mesh textured;
    textured.texture = TextureHandle{42};
    add_quad(textured, {{{1, 2}, {3, 2}, {1, 4}, {3, 4}}}, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
             {Rgba8{10, 20, 30, 0}, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite});
    Mesh solid = textured;
    solid.texture = TextureHandle{};
    {
        // The inner block ends the target's life before the list is read, so whatever it writes at
        // its end is included.
        ImGuiPaintTarget target(list, &set_premultiplied_blend);
        const Painter painter(target, {0, 0, 100, 100});
        painter.with_clip_rect({0, 0, 50, 60}).add_mesh(textured);
        painter.add_mesh(solid);
    }
    // Two quads of four vertices each; the plain one starts at offset 4.
    ASSERT_EQ(list.VtxBuffer.Size - vertices_before, 8);
    const ImDrawVert& first = list.VtxBuffer[vertices_before];
    // Colour with alpha 0 must survive, although the toolkit's own shape calls skip fully
    // transparent colours.
    EXPECT_EQ(first.col, IM_COL32(10, 20, 30, 0));
    EXPECT_EQ(first.uv.x, 0.0f);
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    EXPECT_EQ(list.VtxBuffer[vertices_before + 4].uv.x, white.x);

    std::vector<std::uintptr_t> textures;
    std::vector<ImDrawCallback> callbacks;
    bool clipped = false;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback) callbacks.push_back(command.UserCallback);
        // Callback commands carry no elements and would add textures that no mesh used.
        if (command.ElemCount == 0) continue;
        textures.push_back(reinterpret_cast<std::uintptr_t>(command.TextureId));
        // z and w are the right and bottom edges of the clip rectangle.
        if (command.ClipRect.z == 50 && command.ClipRect.w == 60) clipped = true;
    }
    EXPECT_EQ(callbacks, (std::vector<ImDrawCallback>{&set_premultiplied_blend, ImDrawCallback_ResetRenderState}));
    EXPECT_EQ(textures, (std::vector<std::uintptr_t>{42, 7}));
    EXPECT_TRUE(clipped);
}

}  // namespace
}  // namespace skv
