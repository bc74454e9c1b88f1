#include "frame_loop/gl_font_texture.h"

#include <GLFW/glfw3.h>
#include <GL/glext.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>

#include "theme/theme.h"
#include "theme/glyphs_on_demand.h"

namespace skv {

namespace {

// Binds the texture and sets the unpacking of rows `row_length` pixels long,
// one byte each, for the length of a scope; the toolkit's settings come back
// afterwards.
class UploadScope {
public:
    UploadScope(GLuint texture, int row_length) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length_);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    }
    ~UploadScope() {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    }
    UploadScope(const UploadScope&) = delete;
    UploadScope& operator=(const UploadScope&) = delete;

private:
    GLint texture_ = 0;
    GLint alignment_ = 4;
    GLint row_length_ = 0;
};

// The renderer's own objects come with a font texture it makes from the RGBA
// copy of the current atlas: a one-pixel stand-in atlas keeps it from
// converting and sending the real one.
bool create_renderer_objects() {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas stand_in;
    stand_in.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
    *stand_in.TexPixelsRGBA32 = 0xffffffffu;
    stand_in.TexWidth = stand_in.TexHeight = 1;
    ImFontAtlas* atlas = io.Fonts;
    io.Fonts = &stand_in;
    const bool created = ImGui_ImplOpenGL3_CreateDeviceObjects();
    io.Fonts = atlas;
    return created;
}

}  // namespace

WindowFonts::WindowFonts() = default;
WindowFonts::WindowFonts(WindowFonts&&) noexcept = default;
WindowFonts& WindowFonts::operator=(WindowFonts&&) noexcept = default;
WindowFonts::~WindowFonts() = default;

WindowFonts build_window_fonts() {
    WindowFonts fonts;
    fonts.atlas = std::make_unique<ImFontAtlas>();
    fonts.glyphs = std::make_unique<GlyphsOnDemand>();
    fonts.glyphs->install(*fonts.atlas);
    add_theme_fonts(*fonts.atlas);
    fonts.atlas->Build();
    return fonts;
}

struct GlFontTexture::State {
    std::unique_ptr<GlyphsOnDemand> glyphs;
    GLuint texture = 0;
    unsigned char* pixels = nullptr;
    int width = 0;
};

GlFontTexture::GlFontTexture(std::unique_ptr<State> state) : state_(std::move(state)) {}

GlFontTexture::~GlFontTexture() {
    if (state_->texture != 0) glDeleteTextures(1, &state_->texture);
}

Result<std::unique_ptr<GlFontTexture>, std::string> GlFontTexture::create(std::unique_ptr<GlyphsOnDemand> glyphs) {
    if (!create_renderer_objects()) {
        return unexpected(std::string("GLFW error: the toolkit's OpenGL backend couldn't make its objects"));
    }
    auto state = std::make_unique<State>();
    state->glyphs = std::move(glyphs);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&state->pixels, &state->width, &height);
    glGenTextures(1, &state->texture);
    {
        const UploadScope scope(state->texture, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, state->width, height, 0, GL_RED, GL_UNSIGNED_BYTE, state->pixels);
    }
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(state->texture)));
    return std::unique_ptr<GlFontTexture>(new GlFontTexture(std::move(state)));
}

bool GlFontTexture::prepare(const ImDrawData& data) {
    const auto region = state_->glyphs->draw_shown_glyphs(data);
    if (!region) return false;
    const UploadScope scope(state_->texture, state_->width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, region->x, region->y, region->width, region->height, GL_RED, GL_UNSIGNED_BYTE,
                    state_->pixels + region->x + static_cast<std::size_t>(region->y) * state_->width);
    return true;
}

}  // namespace skv
