#include "main/gl_game_screen.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <memory>

#include "canvas/game_screen.h"
#include "skv/app/canvas/asset_roots.h"
#include "skv/app/canvas/texture_library.h"
#include "skv/app/model/app.h"

namespace skv {

namespace {

// Binds a texture for the length of a scope and puts the toolkit's binding
// back afterwards.
class TextureBinding {
public:
    explicit TextureBinding(GLuint texture) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~TextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
    TextureBinding(const TextureBinding&) = delete;
    TextureBinding& operator=(const TextureBinding&) = delete;

private:
    GLint previous_ = 0;
};

// A new texture with linear filtering, clamped edges and no mipmaps.
GLuint create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const TextureBinding binding(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    return texture;
}

class GlTextureUploader final : public TextureUploader {
public:
    Result<TextureHandle, std::string> upload(std::string_view name, std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> premultiplied_rgba) override {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(largest) ||
            height > static_cast<std::uint32_t>(largest)) {
            return unexpected(std::string(name) + " is " + std::to_string(width) + "\u00D7" + std::to_string(height) +
                              " pixels, which the graphics driver can't hold as one texture");
        }
        if (premultiplied_rgba.size() != std::size_t{width} * height * 4) {
            return unexpected(std::string(name) + " has a pixel count that doesn't match its size");
        }
        while (glGetError() != GL_NO_ERROR) {}
        const GLuint texture = create_texture(width, height, premultiplied_rgba.data());
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            glDeleteTextures(1, &texture);
            return unexpected(std::string(name) + " couldn't be uploaded (OpenGL error " + std::to_string(error) + ")");
        }
        return TextureHandle{texture};
    }

    void release(TextureHandle handle) override {
        const auto texture = static_cast<GLuint>(handle.id);
        if (texture != 0) glDeleteTextures(1, &texture);
    }
};

// The glyph atlas as one texture whose pixels are replaced when the atlas
// changed, so the text already queued this frame draws from the same name.
struct GlyphAtlasTexture {
    GLuint texture = 0;
    std::uint64_t revision = 0;

    GlyphAtlasTexture() = default;
    GlyphAtlasTexture(const GlyphAtlasTexture&) = delete;
    GlyphAtlasTexture& operator=(const GlyphAtlasTexture&) = delete;
    ~GlyphAtlasTexture() {
        if (texture != 0) glDeleteTextures(1, &texture);
    }

    TextureHandle sync(const GlyphAtlas& atlas) {
        constexpr auto kSide = static_cast<GLsizei>(GlyphAtlas::kSize);
        if (texture == 0) {
            texture = create_texture(GlyphAtlas::kSize, GlyphAtlas::kSize, atlas.pixels().data());
        } else if (revision != atlas.revision()) {
            const TextureBinding binding(texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, atlas.pixels().data());
        }
        revision = atlas.revision();
        return TextureHandle{texture};
    }
};

void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

}  // namespace

void install_gl_game_screen(App& app) {
    app.textures = std::make_unique<TextureLibrary>(std::make_unique<GlTextureUploader>());
    app.textures->set_roots(asset_roots_of(app));
    if (!app.game_screen) return;
    app.game_screen->premultiplied_blend = premultiplied_blend;
    auto atlas = std::make_shared<GlyphAtlasTexture>();
    app.game_screen->sync_glyph_atlas = [atlas](const GlyphAtlas& glyphs) { return atlas->sync(glyphs); };
}

}  // namespace skv
