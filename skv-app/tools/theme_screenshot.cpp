// Draws the themed widgets in a real window (GLFW, OpenGL 3) and saves what
// the GPU drew as a PNG, so that the theme can be looked at and checked
// without the whole application. Beside the picture it prints, one line per
// widget, the rectangle that the widget's own vertices cover in the draw list:
//
//   <name> <min x> <min y> <max x> <max y>
//   content <name> <width>
//
// Usage: skv-theme-screenshot <file.png>. Needs a display; the tests run it
// on a virtual X server of their own. Any failure to open the window or to read the picture back
// ends the program with status 1 and a line on standard error.

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/report/png_encoder.h"
#include "theme/theme.h"
#include "theme/themed_widgets.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
// Layout settles over the first frames (window sizes, the font texture);
// the last frame is the one measured and captured.
constexpr int kFrames = 3;

constexpr std::string_view kIconGear = "\xEE\x89\xB0";  // U+E270

struct Bounds {
    float min_x = FLT_MAX, min_y = FLT_MAX, max_x = -FLT_MAX, max_y = -FLT_MAX;
    bool empty() const { return min_x > max_x; }
    void add(ImVec2 p) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
};

struct Measured {
    std::string name;
    Bounds bounds;
};

// The area a filled shape of `fill` covers among the vertices `first` ..
// end of the list. With anti-aliased fills the shape's opaque vertices lie
// half a pixel inside its edge and its transparent fringe half a pixel
// outside, so the edge is midway between the two.
Bounds fill_bounds(const ImDrawList* list, int first, skv::Rgba fill) {
    Bounds opaque, fringe;
    const ImU32 rgb_mask = 0x00FFFFFF;
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = list->VtxBuffer[i];
        if ((v.col & rgb_mask) != (fill.packed() & rgb_mask)) continue;
        if (v.col == fill.packed()) opaque.add(v.pos);
        fringe.add(v.pos);
    }
    if (opaque.empty()) return fringe;
    return {(opaque.min_x + fringe.min_x) / 2, (opaque.min_y + fringe.min_y) / 2, (opaque.max_x + fringe.max_x) / 2,
            (opaque.max_y + fringe.max_y) / 2};
}

// Every vertex of one colour, glyphs included.
Bounds colour_bounds(const ImDrawList* list, int first, skv::Rgba colour) {
    Bounds bounds;
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        if (list->VtxBuffer[i].col == colour.packed()) bounds.add(list->VtxBuffer[i].pos);
    }
    return bounds;
}

// A label in the primary button's font whose content is exactly `width`
// points wide: a word followed by letters whose advances add up to the rest
// (the faces are baked with whole-pixel advances at the button's size).
std::optional<std::string> label_of_width(float width) {
    const skv::ButtonStyle primary = skv::primary_button_style();
    auto measure = [&](const std::string& label) {
        return skv::text_job_size(skv::icon_label_job("", primary.icon_font, label, primary.label_font, primary.text)).x;
    };
    const std::string word = "Install";
    const int rest = static_cast<int>(width - measure(word) + 0.5f);
    if (rest < 0) return std::nullopt;
    // Which letters reach each width from 0 to the rest, first found first kept.
    std::vector<std::string> reach(static_cast<std::size_t>(rest) + 1);
    std::vector<bool> reached(reach.size(), false);
    reached[0] = true;
    for (int w = 0; w < rest; ++w) {
        if (!reached[static_cast<std::size_t>(w)]) continue;
        for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz")) {
            const std::string next = reach[static_cast<std::size_t>(w)] + c;
            const int to = static_cast<int>(measure(word + next) - measure(word) + 0.5f);
            if (to > rest || reached[static_cast<std::size_t>(to)]) continue;
            reached[static_cast<std::size_t>(to)] = true;
            reach[static_cast<std::size_t>(to)] = next;
        }
    }
    const std::string label = word + reach[static_cast<std::size_t>(rest)];
    if (!reached[static_cast<std::size_t>(rest)] || measure(label) != width) return std::nullopt;
    return label;
}

void draw_widgets(std::vector<Measured>& measured, std::vector<std::pair<std::string, float>>& contents,
                  const std::string& wide_label) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("Themed widgets", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImDrawList* list = ImGui::GetWindowDrawList();
    measured.clear();
    contents.clear();

    auto measure = [&](const std::string& name, const std::function<Bounds(int)>& draw) {
        const int first = list->VtxBuffer.Size;
        measured.push_back({name, draw(first)});
    };
    const skv::ButtonStyle primary = skv::primary_button_style();
    const auto content_width = [&](const std::string& label) {
        return skv::text_job_size(skv::icon_label_job("", primary.icon_font, label, primary.label_font, primary.text)).x;
    };

    measure("heading_rule", [&](int first) {
        skv::section_heading("Addons", kIconGear, "Settings");
        return colour_bounds(list, first, skv::palette::kBorder);
    });
    measure("section_label", [&](int first) {
        skv::section_label("Workspace");
        return colour_bounds(list, first, skv::palette::kMutedText);
    });
    {
        const int first = list->VtxBuffer.Size;
        skv::styled_button("", wide_label, primary, 120);
        measured.push_back({"primary_wide", fill_bounds(list, first, primary.fill)});
        measured.push_back({"primary_wide_label", colour_bounds(list, first, primary.text)});
        contents.emplace_back("primary_wide", content_width(wide_label));
    }
    ImGui::SameLine();
    measure("primary_short", [&](int first) {
        skv::styled_button("", "Run", primary, 120);
        return fill_bounds(list, first, primary.fill);
    });
    contents.emplace_back("primary_short", content_width("Run"));
    ImGui::SameLine();
    measure("primary_icon", [&](int first) {
        skv::styled_button(skv::kIconCheck, "Save", primary, 0);
        return fill_bounds(list, first, primary.fill);
    });
    contents.emplace_back(
        "primary_icon",
        skv::text_job_size(skv::icon_label_job(skv::kIconCheck, primary.icon_font, "Save", primary.label_font, primary.text))
            .x);

    bool on = true, off = false, square_on = true, square_off = false;
    measure("switch_on_track", [&](int first) {
        skv::styled_checkbox(on, "Hot reload");
        return fill_bounds(list, first, skv::palette::kAccent);
    });
    ImGui::SameLine();
    measure("switch_off_track", [&](int first) {
        skv::styled_checkbox(off, "Anchors");
        return fill_bounds(list, first, skv::palette::kStrongBorder);
    });
    ImGui::SameLine();
    measure("square_on", [&](int first) {
        skv::checkbox_square(square_on);
        return fill_bounds(list, first, skv::palette::kAccent);
    });
    ImGui::SameLine();
    measure("square_off", [&](int first) {
        skv::checkbox_square(square_off);
        return fill_bounds(list, first, skv::palette::kFaint);
    });

    std::optional<std::size_t> selected = 1;
    const std::vector<skv::Segment> segments = {{"Game UI", "", ""}, {"Split", "", ""}, {"Code", "", ""}};
    measure("segments_frame", [&](int first) {
        skv::segmented_control_fill(segments, selected, {skv::FontFamily::Proportional, 12.5f},
                                    {skv::FontFamily::Proportional, 14});
        return fill_bounds(list, first, skv::palette::kDeepest);
    });
    measure("segments_fixed", [&](int first) {
        skv::segmented_control(segments, selected, {skv::FontFamily::Proportional, 12.5f},
                               {skv::FontFamily::Proportional, 14}, 80);
        return fill_bounds(list, first, skv::palette::kDeepest);
    });

    static std::string filter = "Frame";
    skv::themed_text_edit(filter, "Filter");

    measure("dot_grid", [&](int first) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const skv::Rect area{{at.x, at.y}, {at.x + 200, at.y + 60}};
        skv::paint_dot_grid(list, area, {at.x, at.y}, 10, skv::palette::kStrongBorder);
        ImGui::Dummy(ImVec2(200, 60));
        return colour_bounds(list, first, skv::palette::kStrongBorder);
    });
    ImGui::End();
}

void report_glfw_error(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: skv-theme-screenshot <file.png>\n");
        return 2;
    }
    glfwSetErrorCallback(report_glfw_error);
    if (!glfwInit()) {
        std::fprintf(stderr, "Couldn't start GLFW: is there a display (DISPLAY='%s')?\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Skarvel theme", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "Couldn't open a window with an OpenGL 3.3 core context.\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    std::fprintf(stderr, "OpenGL %s on %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    ImGuiContext* context = ImGui::CreateContext();
    skv::setup_theme(context);
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
    if (!ImGui_ImplGlfw_InitForOpenGL(window, false) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        std::fprintf(stderr, "Couldn't set up the toolkit's window and OpenGL backends.\n");
        return 1;
    }

    // Text is measured from the baked glyphs, so the atlas is built before the
    // first frame (the renderer then uploads this same atlas).
    unsigned char* pixels = nullptr;
    int atlas_width = 0, atlas_height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
    const std::optional<std::string> wide_label = label_of_width(110);
    if (!wide_label) {
        std::fprintf(stderr, "No label of the button font is exactly 110 points wide.\n");
        return 1;
    }
    std::vector<Measured> measured;
    std::vector<std::pair<std::string, float>> contents;
    int width = 0, height = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // The picture shows every widget at rest, wherever the pointer is.
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        ImGui::NewFrame();
        draw_widgets(measured, contents, *wide_label);
        ImGui::Render();
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (frame + 1 < kFrames) glfwSwapBuffers(window);
    }

    // The last frame, read back before it is shown; OpenGL's rows run bottom up.
    skv::CapturedImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    const GLenum gl_error = glGetError();
    std::vector<std::uint8_t> flipped(image.rgba.size());
    const std::size_t row = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::copy_n(image.rgba.begin() + static_cast<std::ptrdiff_t>((image.height - 1 - y) * row), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    image.rgba = std::move(flipped);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();

    if (gl_error != GL_NO_ERROR) {
        std::fprintf(stderr, "Couldn't read the frame back: OpenGL error 0x%x.\n", gl_error);
        return 1;
    }
    const auto png = skv::encode_png(image, {0, 0, static_cast<float>(width), static_cast<float>(height)});
    if (!png) {
        std::fprintf(stderr, "Couldn't encode the %d x %d frame as PNG.\n", width, height);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(png->bytes.data(), static_cast<std::streamsize>(png->bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "Couldn't write '%s'.\n", argv[1]);
        return 1;
    }

    for (const Measured& m : measured) {
        std::printf("%s %.2f %.2f %.2f %.2f\n", m.name.c_str(), m.bounds.min_x, m.bounds.min_y, m.bounds.max_x,
                    m.bounds.max_y);
    }
    for (const auto& [name, content] : contents) std::printf("content %s %.2f\n", name.c_str(), content);
    return 0;
}
