#include "frame_loop/window_shell.h"

#include <GLFW/glfw3.h>
#include <GL/glext.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "canvas/window_input.h"
#include "frame_loop/gl_font_texture.h"
#include "theme/glyphs_on_demand.h"
#include "frame_loop/frame_pacing.h"
#include "frame_loop/gl_game_screen.h"
#include "frame_loop/key_taps.h"
#include "frame_loop/main_layout.h"
#include "frame_loop/presented_frame.h"
#include "frame_loop/window_panel_list.h"
#include "frame_loop/window_placement.h"
#include "platform/close_signals.h"
#include "platform/window_connection.h"
#include "platform/window_presence.h"
#include "platform/window_errors.h"
#include "platform/window_library.h"
#include "skv/app/common/ui_wake.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "skv/app/model/reload_actions.h"
#include "frame_loop/frame_loop.h"
#include "frame_loop/window_startup.h"
#include "skv/app/report/png_encoder.h"
#include "skv/app/settings/data_folder.h"
#include "theme/theme.h"
#include "skv/core/fatal.h"

namespace skv {

namespace app_icon {
// The generated source holds the icon file (file name, first and one past last byte).
extern const std::pair<std::string_view, std::pair<const unsigned char*, const unsigned char*>> kEmbedded[];
extern const std::size_t kEmbeddedCount;
}  // namespace app_icon

namespace {

constexpr const char* kApplicationName = "Skarvel (SKV)";
constexpr int kInitialWidth = 1680;
constexpr int kInitialHeight = 980;
// Below this the dock's strip can't hold its tabs beside the console's
// tools, and the canvas has no room left beside the side panels.
constexpr int kMinimumWidth = 1024;
constexpr int kMinimumHeight = 640;
constexpr int kIconSize = 256;
// Frames drawn back to back without waiting: at the start, while the layout
// and the font texture settle, and after input, so that hover and release
// states the toolkit resolves a frame late are drawn.
constexpr int kStartFrames = 3;
constexpr int kFramesAfterInput = 2;
// The frame the test switch saves, counted from the first frame with no
// mount and no load running, so that it shows the loaded addons.
constexpr int kSavedFrame = 3;
constexpr double kNoRepaint = std::numeric_limits<double>::infinity();
// The longest single wait for a timed repaint: GLFW counts the time-out in
// nanoseconds, so a repaint asked for in the far future is waited for in
// steps (each costing one frame) rather than overflowing that count.
constexpr double kLongestWait = 3600;

std::string& last_glfw_error() {
    static std::string text;
    return text;
}

void remember_glfw_error(int, const char* description) {
    last_glfw_error() = description != nullptr ? description : "an unknown error";
}

std::string glfw_failure(std::string_view what) {
    const std::string& reason = last_glfw_error();
    return "GLFW error: " + (reason.empty() ? std::string(what) : reason);
}

struct WindowIcon {
    std::vector<unsigned char> rgba;
};

WindowIcon load_window_icon() {
    if (app_icon::kEmbeddedCount != 1) fatal("the app icon is a valid PNG");
    const auto [begin, end] = app_icon::kEmbedded[0].second;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(begin, static_cast<int>(end - begin), &width, &height, &channels, 4);
    if (pixels == nullptr || width != kIconSize || height != kIconSize) {
        if (pixels != nullptr) stbi_image_free(pixels);
        fatal("the app icon is a valid PNG");
    }
    WindowIcon icon;
    icon.rgba.assign(pixels, pixels + std::size_t{kIconSize} * kIconSize * 4);
    stbi_image_free(pixels);
    return icon;
}

class GlfwShell final : public WindowShell {
public:
    explicit GlfwShell(GLFWwindow* window) : window_(window) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        frame_interval_ = display_refresh_interval(mode != nullptr ? mode->refreshRate : 0);
    }

    double input_time() const override { return frame_time_; }
    double predicted_frame_interval() const override { return frame_interval_; }
    void request_repaint() override { repaint_at_ = std::min(repaint_at_, glfwGetTime()); }
    void request_repaint_after(double seconds) override {
        if (std::isnan(seconds)) return;
        repaint_at_ = std::min(repaint_at_, glfwGetTime() + std::max(0.0, seconds));
    }
    void request_tick_after(double seconds) override {
        if (std::isnan(seconds)) return;
        tick_at_ = std::min(tick_at_, glfwGetTime() + std::max(0.0, seconds));
    }
    void set_zoom_factor(float factor) override {
        if (std::isfinite(factor) && factor > 0) zoom_ = factor;
    }
    void request_close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    bool window_focused() const override { return focused_; }
    bool window_minimized() const override { return minimized_; }

    // Sleeps until input arrives, another thread hands something over or
    // the earliest requested repaint or tick is due; goes on at once while
    // frames are owed. How soon a frame is drawn after it is the pacing's.
    void wait_for_next_frame() {
        const bool owed = owed_frames_ > 0;
        const double next = std::min(repaint_at_, tick_at_);
        input_came_ = false;
        if (owed) {
            --owed_frames_;
            glfwPollEvents();
        } else if (next == kNoRepaint) {
            glfwWaitEvents();
        } else {
            const double wait = next - glfwGetTime();
            if (wait > 0) {
                glfwWaitEventsTimeout(std::min(wait, kLongestWait));
            } else {
                glfwPollEvents();
            }
        }
        // Cleared after the wait and before the frame looks at what was
        // handed over: a hand-over after this posts again.
        const bool handed_over = wake_posted_.exchange(false);
        kind_ = skv::frame_kind({owed, input_came_, handed_over, repaint_at_, tick_at_, glfwGetTime()});
    }

    // What the frame the wait ended for is for.
    FrameKind frame_kind() const { return kind_; }

    // Waits out `seconds` before a frame is drawn, and takes the input that
    // came meanwhile into it.
    void keep_pace(double seconds) {
        if (seconds <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        glfwPollEvents();
    }

    // A tick that draws nothing: the tick's time, and the next tick is
    // asked for again; repaints asked for before stand.
    void begin_tick() {
        frame_time_ = glfwGetTime();
        tick_at_ = kNoRepaint;
    }

    // From any thread: one empty event ends the wait, however many
    // hand-overs come before the frame looks.
    void wake_from_other_thread() {
        if (!wake_posted_.exchange(true)) glfwPostEmptyEvent();
    }

    // A frame in which the world doesn't tick keeps the tick asked for
    // before: it comes at the world's rate however many frames come between.
    void begin_frame(bool world_ticks) {
        frame_time_ = glfwGetTime();
        repaint_at_ = kNoRepaint;
        if (world_ticks) tick_at_ = kNoRepaint;
        // Each attribute is a round trip to the window system: asked once
        // a frame, however often the frame looks.
        focused_ = glfwGetWindowAttrib(window_, GLFW_FOCUSED) != 0;
        minimized_ = glfwGetWindowAttrib(window_, GLFW_ICONIFIED) != 0;
    }

    void input_arrived() {
        input_came_ = true;
        owed_frames_ = std::max(owed_frames_, kFramesAfterInput);
    }
    // The window system lost the window's pixels and asks for them again.
    void exposed() {
        exposed_ = true;
        input_arrived();
    }
    bool take_exposed() { return std::exchange(exposed_, false); }
    void owe_frames(int frames) { owed_frames_ = std::max(owed_frames_, frames); }

    // Key events pass through the tap keeper on their way to the toolkit's
    // backend, whose key handler this takes over.
    void keep_key_taps(GLFWkeyfun backend) { backend_key_ = backend; }
    void on_key(const KeyEvent& event) {
        input_arrived();
        mods_ = event.mods;
        if (event.action == GLFW_PRESS || event.action == GLFW_REPEAT) strokes_.push_back({event.key, event.mods, 0});
        taps_.on_key(event, [this](const KeyEvent& e) { forward_key(e); });
    }
    // A character comes after the press that typed it, so it takes that
    // press's modifiers.
    void on_character(unsigned int character) {
        input_arrived();
        strokes_.push_back({0, mods_, static_cast<char32_t>(character)});
    }
    KeyStrokes take_key_strokes() { return std::exchange(strokes_, {}); }
    void release_held_keys() {
        if (taps_.start_frame([this](const KeyEvent& e) { forward_key(e); })) owe_frames(1);
    }

    // The zoom and the screen's own scale multiply: both are pixels per point.
    void apply_zoom() {
        float scale_x = 1, scale_y = 1;
        glfwGetWindowContentScale(window_, &scale_x, &scale_y);
        ImGuiIO& io = ImGui::GetIO();
        const float fitted = fitted_view_scale(io.DisplaySize.x, io.DisplaySize.y, zoom_ * scale_x);
        largest_zoom_ = largest_drawn_zoom(io.DisplaySize.x, io.DisplaySize.y, scale_x);
        scale_toolkit_view(io, fitted);
        drawn_zoom_ = scale_x > 0 && std::isfinite(fitted) ? fitted / scale_x : zoom_;
    }
    float drawn_zoom() const override { return drawn_zoom_; }
    float largest_zoom() const override { return largest_zoom_; }

private:
    void forward_key(const KeyEvent& event) const {
        if (backend_key_ != nullptr) backend_key_(window_, event.key, event.scancode, event.action, event.mods);
    }

    GLFWwindow* window_;
    GLFWkeyfun backend_key_ = nullptr;
    KeyTapKeeper taps_;
    KeyStrokes strokes_;
    int mods_ = 0;
    double frame_time_ = 0;
    double frame_interval_ = 1.0 / 60.0;
    double repaint_at_ = kNoRepaint;
    double tick_at_ = kNoRepaint;
    bool input_came_ = false;
    FrameKind kind_ = FrameKind::Whole;
    float zoom_ = 1;
    float drawn_zoom_ = 0;
    float largest_zoom_ = 0;
    int owed_frames_ = 0;
    bool focused_ = true;
    bool minimized_ = false;
    bool exposed_ = false;
    std::atomic<bool> wake_posted_{false};
};

GlfwShell& shell_of(GLFWwindow* window) { return *static_cast<GlfwShell*>(glfwGetWindowUserPointer(window)); }

// Every kind of input wakes the loop; these note that it came, and the
// toolkit's backend, installed after them, passes each event on to them.
void watch_input(GLFWwindow* window) {
    glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { shell_of(w).input_arrived(); });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int character) { shell_of(w).on_character(character); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { shell_of(w).input_arrived(); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { shell_of(w).input_arrived(); });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { shell_of(w).input_arrived(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { shell_of(w).input_arrived(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { shell_of(w).input_arrived(); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { shell_of(w).input_arrived(); });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) { shell_of(w).input_arrived(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { shell_of(w).exposed(); });
}

std::optional<OpenGlStrings> opengl_strings() {
    const auto text = [](GLenum name) -> std::optional<std::string> {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    auto vendor = text(GL_VENDOR);
    auto renderer = text(GL_RENDERER);
    auto version = text(GL_VERSION);
    if (!vendor || !renderer || !version) return std::nullopt;
    return OpenGlStrings{std::move(*vendor), std::move(*renderer), std::move(*version)};
}

// The back buffer of the frame just drawn, top row first.
Result<CapturedImage, std::string> read_frame(int width, int height) {
    CapturedImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    const std::size_t row = std::size_t{image.width} * 4;
    image.rgba.resize(row * image.height);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        return unexpected("the frame couldn't be read back (OpenGL error " + std::to_string(error) + ")");
    }
    // OpenGL gives the bottom row first: the rows are swapped in place, as
    // a second buffer of the window's size would be megabytes of fresh pages.
    std::vector<std::uint8_t> spare(row);
    for (std::uint32_t top = 0, bottom = image.height; top + 1 < bottom; ++top) {
        --bottom;
        std::uint8_t* upper = image.rgba.data() + top * row;
        std::uint8_t* lower = image.rgba.data() + std::size_t{bottom} * row;
        std::copy_n(upper, row, spare.data());
        std::copy_n(lower, row, upper);
        std::copy_n(spare.data(), row, lower);
    }
    return image;
}

Result<void, std::string> write_frame_png(const std::string& file, const CapturedImage& image) {
    const auto png =
        encode_png(image, {0, 0, static_cast<float>(image.width), static_cast<float>(image.height)});
    if (!png) return unexpected("the frame couldn't be encoded as PNG");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png->bytes.data(), static_cast<std::streamsize>(png->bytes.size()));
    if (!out.flush()) return unexpected("the frame couldn't be written to '" + file + "'");
    return {};
}

// The window's picture kept in a texture of its own, drawn into and copied
// whole to the window at each presentation: a frame that changed a small
// part of the picture draws that part alone. Drawing every pixel of a
// large window costs, in software, many times the copy.
class KeptFrame {
public:
    KeptFrame() {
        const auto find = [](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(glfwGetProcAddress(name));
            return call != nullptr;
        };
        usable_ = find(gen_framebuffers_, "glGenFramebuffers") && find(delete_framebuffers_, "glDeleteFramebuffers") &&
                  find(bind_framebuffer_, "glBindFramebuffer") &&
                  find(framebuffer_texture_2d_, "glFramebufferTexture2D") &&
                  find(check_framebuffer_status_, "glCheckFramebufferStatus") &&
                  find(blit_framebuffer_, "glBlitFramebuffer");
    }
    KeptFrame(const KeptFrame&) = delete;
    KeptFrame& operator=(const KeptFrame&) = delete;
    ~KeptFrame() {
        if (framebuffer_ != 0) delete_framebuffers_(1, &framebuffer_);
        if (texture_ != 0) glDeleteTextures(1, &texture_);
    }

    // Makes the kept picture the target of the drawing that follows, at the
    // window's size; false when it can't be kept (the drawing then goes to
    // the window as it always did).
    bool bind(int width, int height) {
        if (!usable_ || width <= 0 || height <= 0) return false;
        if (framebuffer_ == 0) {
            gen_framebuffers_(1, &framebuffer_);
            glGenTextures(1, &texture_);
        }
        if (width != width_ || height != height_) {
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
            bind_framebuffer_(GL_FRAMEBUFFER, framebuffer_);
            framebuffer_texture_2d_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
            complete_ = check_framebuffer_status_(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            width_ = width;
            height_ = height;
            holds_picture_ = false;
        }
        if (!complete_) {
            bind_framebuffer_(GL_FRAMEBUFFER, 0);
            return false;
        }
        bind_framebuffer_(GL_FRAMEBUFFER, framebuffer_);
        return true;
    }

    // Whether the kept picture is the one last presented.
    bool holds_picture() const { return holds_picture_; }

    // Copies the picture just drawn into the kept one to the window's back
    // buffer.
    void copy_to_window() {
        bind_framebuffer_(GL_READ_FRAMEBUFFER, framebuffer_);
        bind_framebuffer_(GL_DRAW_FRAMEBUFFER, 0);
        blit_framebuffer_(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        bind_framebuffer_(GL_FRAMEBUFFER, 0);
        holds_picture_ = true;
    }

private:
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers_ = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer_ = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status_ = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer_ = nullptr;
    bool usable_ = false;
    bool complete_ = false;
    bool holds_picture_ = false;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The damage rectangle in the framebuffer's pixels (bottom row first), as
// the toolkit's renderer turns a clip rectangle into its scissor, so that
// the pixels cleared are the ones the clipped commands draw again.
void clear_damage(const ImDrawData& data, const ImVec4& damage, int height, const Rgba& colour) {
    const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
    const ImVec2 min((damage.x - off.x) * scale.x, (damage.y - off.y) * scale.y);
    const ImVec2 max((damage.z - off.x) * scale.x, (damage.w - off.y) * scale.y);
    if (max.x <= min.x || max.y <= min.y) return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<int>(min.x), static_cast<int>(static_cast<float>(height) - max.y),
              static_cast<int>(max.x - min.x), static_cast<int>(max.y - min.y));
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The frame's image for the screenshots asked for while it was built; the
// next frame is drawn at once so that they arrive without waiting for input.
void answer_screenshots(WindowScreenshots& screenshots, GlfwShell& shell, App& app, int width, int height) {
    if (screenshots.wants_next_frame()) shell.owe_frames(1);
    if (!screenshots.has_requests()) return;
    auto image = read_frame(width, height);
    if (image) {
        screenshots.deliver(std::make_shared<const CapturedImage>(std::move(*image)));
    } else {
        screenshots.drop_requests();
        push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}},
                     "SKV couldn't take a screenshot of the window: " + image.error() + ".");
    }
    shell.owe_frames(1);
}

// The window as created (the default size, grown by the monitor's scale)
// where the primary monitor's work area holds it, else as much as fits.
void fit_into_work_area(GLFWwindow* window, int minimum_width, int minimum_height) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return;
    ScreenBox area;
    glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
    FrameEdges frame;
    glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
    ScreenBox content;
    glfwGetWindowPos(window, &content.x, &content.y);
    glfwGetWindowSize(window, &content.width, &content.height);
    const ScreenBox fitted = fitted_window_box(area, frame, content, minimum_width, minimum_height);
    if (fitted.width != content.width || fitted.height != content.height) {
        glfwSetWindowSize(window, fitted.width, fitted.height);
    }
    if (fitted.x != content.x || fitted.y != content.y) glfwSetWindowPos(window, fitted.x, fitted.y);
}

// The toolkit's state from creation to the window's end, torn down in the
// reverse order.
class Toolkit {
public:
    Toolkit() = default;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    ~Toolkit() {
        if (opengl_backend_) ImGui_ImplOpenGL3_Shutdown();
        if (glfw_backend_) ImGui_ImplGlfw_Shutdown();
        if (context_ != nullptr) ImGui::DestroyContext(context_);
        fonts_.reset();
        // A window destroyed from outside is refused its destruction once
        // more; the refusals reach the window's handler, not Xlib's, which
        // would end the program with status 1 as it closes.
        platform::keep_window_system_errors();
        // On a display that is gone there is nothing to take down, and
        // the calls that would wait for its answers are better not made.
        if (platform::window_connection_lost()) return;
        if (window_ != nullptr) glfwDestroyWindow(window_);
        platform::keep_window_system_errors();
        if (glfw_) glfwTerminate();
    }

    Result<GLFWwindow*, std::string> open_window() {
        if (auto opened = platform::open_window_libraries(); !opened) {
            return unexpected("The window's libraries couldn't be loaded: " + opened.error() + ".");
        }
        glfwSetErrorCallback(remember_glfw_error);
        // Under a Wine prefix made a moment before, the first start has been
        // refused its hidden helper window ("Resource data not found") and
        // the second given it: one more try before the start fails.
        if (glfwInit() != GLFW_TRUE && glfwInit() != GLFW_TRUE) {
            std::string failure = glfw_failure("the window system couldn't be reached");
            if (const std::string hint = platform::window_system_start_hint(); !hint.empty()) {
                // X11's text ends with the display's name, empty here.
                while (failure.ends_with(' ')) failure.pop_back();
                if (!failure.ends_with('.')) failure += '.';
                failure += " " + hint;
            }
            return unexpected(std::move(failure));
        }
        glfw_ = true;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
        glfwWindowHintString(GLFW_X11_CLASS_NAME, kApplicationName);
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, kApplicationName);
        const std::string title(kWindowTitle);
        window_ = glfwCreateWindow(kInitialWidth, kInitialHeight, title.c_str(), nullptr, nullptr);
        if (window_ == nullptr) return unexpected(glfw_failure("the window couldn't be created"));
        // The limits are in screen units; the layout's points grow with the
        // monitor's scale.
        float scale_x = 1.0f;
        float scale_y = 1.0f;
        glfwGetWindowContentScale(window_, &scale_x, &scale_y);
        const int minimum_width = static_cast<int>(std::lround(kMinimumWidth * std::max(scale_x, 1.0f)));
        const int minimum_height = static_cast<int>(std::lround(kMinimumHeight * std::max(scale_y, 1.0f)));
        glfwSetWindowSizeLimits(window_, minimum_width, minimum_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
        fit_into_work_area(window_, minimum_width, minimum_height);
        const WindowIcon icon = load_window_icon();
        GLFWimage image{kIconSize, kIconSize, const_cast<unsigned char*>(icon.rgba.data())};
        glfwSetWindowIcon(window_, 1, &image);
        glfwMakeContextCurrent(window_);
        glfwSwapInterval(1);
        return window_;
    }

    // The GUI context with the theme's font atlas, which it outlives; the
    // window's creator installs the rest of the theme on it.
    ImGuiContext* create_context(std::unique_ptr<ImFontAtlas> fonts) {
        fonts_ = std::move(fonts);
        context_ = ImGui::CreateContext(fonts_.get());
        ImGui::SetCurrentContext(context_);
        // The window keeps nothing of its own between runs: the settings
        // file holds what the panels remember.
        ImGui::GetIO().IniFilename = nullptr;
        return context_;
    }

    Result<void, std::string> start_backends() {
        glfw_backend_ = ImGui_ImplGlfw_InitForOpenGL(window_, true);
        if (!glfw_backend_) return unexpected(std::string("GLFW error: the toolkit's GLFW backend didn't start"));
        opengl_backend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!opengl_backend_) return unexpected(std::string("GLFW error: the toolkit's OpenGL backend didn't start"));
        return {};
    }

private:
    bool glfw_ = false;
    GLFWwindow* window_ = nullptr;
    std::unique_ptr<ImFontAtlas> fonts_;
    ImGuiContext* context_ = nullptr;
    bool glfw_backend_ = false;
    bool opengl_backend_ = false;
};

// The framebuffer's pixels along one axis from the toolkit's display size
// in points and its pixels per point, which the backend took as the
// quotient of the two sizes it read.
int framebuffer_extent(float points, float pixels_per_point) {
    return static_cast<int>(std::lround(points * pixels_per_point));
}

}  // namespace

float fitted_view_scale(float width, float height, float scale) {
    if (!std::isfinite(scale) || scale <= 0) return scale;
    const float fitted = std::min({scale, width / kSmallestViewWidth, height / kSmallestViewHeight});
    return std::max(fitted, std::min(scale, 1.0f));
}

bool drawable_display_size(float width, float height) {
    return std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0;
}

float largest_drawn_zoom(float width, float height, float content_scale) {
    if (!std::isfinite(content_scale) || content_scale <= 0) return 0;
    const float fitted = std::min(width / kSmallestViewWidth, height / kSmallestViewHeight);
    if (!std::isfinite(fitted)) return 0;
    return std::max(fitted, 1.0f) / content_scale;
}

void scale_toolkit_view(ImGuiIO& io, float scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale == 1) return;
    io.DisplaySize.x /= scale;
    io.DisplaySize.y /= scale;
    io.DisplayFramebufferScale.x *= scale;
    io.DisplayFramebufferScale.y *= scale;
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        io.MousePos.x /= scale;
        io.MousePos.y /= scale;
    }
}

namespace {

// The window from its opening to its close. A frame saved for the test
// switch is encoded and written by `frame_written` while the window closes.
Result<void, std::string> open_and_run_window(const std::optional<std::string>& workspace,
                                              std::future<Result<void, std::string>>& frame_written) {
    std::optional<std::string> save_frame_to;
    if (const char* path = std::getenv("SKV_SAVE_FRAME"); path != nullptr && *path != '\0') save_frame_to = path;

    // The process entry made this folder already; a failure here is the
    // same refusal it gave.
    const std::filesystem::path data_folder = SKV_TRY(resolve_data_dir());
    // Laying the fonts out takes about as long as the window system takes to
    // open the window, and needs nothing of it.
    std::future<WindowFonts> fonts_job = std::async(std::launch::async, build_window_fonts);
    Toolkit toolkit;
    GLFWwindow* window = SKV_TRY(toolkit.open_window());
    platform::keep_window_system_errors();
    platform::outlive_lost_connection();
    GlfwShell shell(window);
    glfwSetWindowUserPointer(window, &shell);
    watch_input(window);
    // Gone before the window is: no wake reaches the window system after it.
    const InstalledUiWake wake([&shell] { shell.wake_from_other_thread(); });
    // A signal, like the close button, closes the window at its next frame;
    // the watch goes after the App, once the close has written everything.
    auto close_signals = platform::watch_close_signals([] { wake_ui(); });

    CreationContext creation;
    WindowFonts fonts = fonts_job.get();
    creation.gui = toolkit.create_context(std::move(fonts.atlas));
    creation.opengl = opengl_strings();
    creation.workspace = workspace;
    std::unique_ptr<App> app = create_app_in(creation, data_folder);
    if (!close_signals) {
        push_dev_log(*app, DevLogCategory{DevLogCategory::Engine{}},
                     "SKV couldn't watch for requests to close from outside the window (" + close_signals.error() +
                         "): a signal ends it without writing the SavedVariables.");
    }
    SKV_TRY(toolkit.start_backends());
    const std::unique_ptr<GlFontTexture> font_texture = SKV_TRY(GlFontTexture::create(std::move(fonts.glyphs)));
    shell.keep_key_taps(glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        shell_of(w).on_key({key, scancode, action, mods});
    }));
    // Its events turn over inside ImGui::NewFrame, before `update` reads them.
    WindowScreenshots screenshots(*creation.gui);
    PanelRegistry panels = make_window_panels(*app);
    const auto picture_changes = std::make_shared<PictureChanges>();
    install_gl_game_screen(*app, panels, picture_changes);
    PresentedFrame presented;
    KeptFrame kept_frame;

    const Rgba clear = palette::kDeepest;
    shell.owe_frames(kStartFrames);
    int settled_frames = 0;
    int ticks_not_drawn = 0;
    FramePacing pacing(shell.predicted_frame_interval());
    const auto asked_from_outside = [&close_signals] { return close_signals && (*close_signals)->close_asked(); };
    Result<void, std::string> outcome;
    while (true) {
        // A lost display is closed as a close from outside is: it can't
        // show a question, or the failure of a write.
        if (asked_from_outside() || platform::window_connection_lost()) {
            outcome = close_window_from_outside(*app);
            break;
        }
        if (glfwWindowShouldClose(window)) {
            // Unsaved tabs ask first; closing then writes the SavedVariables,
            // as logging out does; a failed write keeps the window open once
            // to say so.
            EditorState& editor = panels.window().editor;
            if (!editor.window_close_confirmed && any_unsaved_tab(editor)) {
                editor.window_close_asked = true;
            } else if (write_saved_variables_for_close(*app)) {
                break;
            }
            glfwSetWindowShouldClose(window, GLFW_FALSE);
            // A new window of the toolkit takes a second frame to size itself.
            shell.owe_frames(2);
        }
        shell.release_held_keys();
        // Before the wait, which reads the connection where the window
        // system's refusals arrive.
        platform::keep_window_system_errors();
        shell.wait_for_next_frame();
        // A window destroyed from outside wakes the wait with a notice GLFW
        // drops; it is closed as a close from outside is, its questions
        // unasked, since there is nothing left to ask them in.
        if (platform::window_connection_lost() || platform::window_destroyed(window)) {
            outcome = close_window_from_outside(*app);
            break;
        }
        for (std::string& refusal : platform::take_window_system_errors()) {
            push_dev_log(*app, DevLogCategory{DevLogCategory::Engine{}}, std::move(refusal));
        }
        if (glfwWindowShouldClose(window) || asked_from_outside()) continue;
        // A tick whose news can wait draws nothing yet (the pacing says
        // which can, and for how long); the frame at the end of the wait
        // shows it. A frame owed only to let a new picture settle leaves
        // the world's clock alone.
        bool world_stands = shell.frame_kind() == FrameKind::Settling;
        if (shell.frame_kind() == FrameKind::TickOnly && !save_frame_to && !screenshots.has_requests()) {
            shell.begin_tick();
            const TickOutcome tick = tick_without_drawing(*app, shell);
            if (!pacing.draws_tick(tick, glfwGetTime())) {
                ++ticks_not_drawn;
                if (const std::optional<double> due = pacing.held_news_due()) {
                    shell.request_repaint_after(*due - glfwGetTime());
                }
                continue;
            }
            world_stands = tick != TickOutcome::NotTicked;
        }
        shell.keep_pace(pacing.wait_before_drawing(glfwGetTime()));
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // The sizes are the first requests of a frame; a connection lost
        // since the wait shows here, before the frame is made.
        if (platform::window_connection_lost()) {
            outcome = close_window_from_outside(*app);
            break;
        }
        // The toolkit is never handed a size it can't lay out. Such a size
        // comes from a window destroyed since the look after the wait: the
        // sizes just read are whatever the refused requests left behind.
        if (!drawable_display_size(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y)) {
            if (platform::window_destroyed(window)) {
                outcome = close_window_from_outside(*app);
                break;
            }
            shell.owe_frames(1);
            continue;
        }
        // The backend has just asked the window system for the sizes; asking
        // again is another round trip to the X server every frame.
        const int width = framebuffer_extent(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplayFramebufferScale.x);
        const int height = framebuffer_extent(ImGui::GetIO().DisplaySize.y, ImGui::GetIO().DisplayFramebufferScale.y);
        shell.apply_zoom();
        ImGui::NewFrame();
        shell.begin_frame(!world_stands);
        pacing.frame_drawn(shell.input_time());
        panels.window().key_strokes = shell.take_key_strokes();
        panels.window().ticks_not_drawn = std::exchange(ticks_not_drawn, 0);
        if (world_stands) {
            update_after_tick(*app, panels, shell);
        } else {
            update(*app, panels, shell);
        }
        ImGui::Render();
        // The frame's own requests (its attributes, the clipboard, the
        // cursor) may have found the connection gone: nothing is drawn
        // into a window the display no longer has for it.
        if (platform::window_connection_lost()) {
            outcome = close_window_from_outside(*app);
            break;
        }
        if (panels.window().editor.window_close_confirmed) glfwSetWindowShouldClose(window, GLFW_TRUE);
        const bool settled = !app->install.mount_job && !app->load->job;
        settled_frames = settled ? settled_frames + 1 : 0;
        // An idle window would otherwise wait for input that never comes.
        if (save_frame_to) shell.request_repaint();

        if (font_texture->prepare(*ImGui::GetDrawData())) picture_changes->note();
        // A frame read back must be drawn whatever it shows; one that shows
        // what the screen already holds, or that nobody can see, is not.
        const bool read_back = screenshots.has_requests() || save_frame_to.has_value();
        if (shell.take_exposed() || read_back) presented.forget();
        const bool unchanged = !presented.must_present(*ImGui::GetDrawData(), picture_changes->count());
        const bool hidden = shell.window_minimized() && !read_back;
        if (hidden) presented.forget();
        if (unchanged || hidden) {
            if (screenshots.wants_next_frame()) shell.owe_frames(1);
            continue;
        }
        if (!presented.settled()) shell.owe_frames(1);

        glViewport(0, 0, width, height);
        ImDrawData& draw_data = *ImGui::GetDrawData();
        const bool kept = kept_frame.bind(width, height);
        if (kept && kept_frame.holds_picture() && presented.damage()) {
            // Each damaged rectangle is drawn again from every list, in
            // order, clipped to it.
            const std::vector<ImVec4> clips = draw_data_clips(draw_data);
            for (const ImVec4& rect : *presented.damage()) {
                clear_damage(draw_data, rect, height, clear);
                clip_draw_data(draw_data, clips, rect);
                ImGui_ImplOpenGL3_RenderDrawData(&draw_data);
            }
        } else {
            glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(&draw_data);
        }
        if (kept) kept_frame.copy_to_window();
        answer_screenshots(screenshots, shell, *app, width, height);
        if (save_frame_to && settled_frames == kSavedFrame && !frame_written.valid()) {
            CapturedImage image = SKV_TRY(read_frame(width, height));
            frame_written = std::async(std::launch::async, [file = *save_frame_to, image = std::move(image)] {
                return write_frame_png(file, image);
            });
            glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
        glfwSwapBuffers(window);
    }
    // The panels and the App go before the toolkit they were drawn with.
    panels = PanelRegistry();
    app.reset();
    return outcome;
}

}  // namespace

Result<void, std::string> run_window(const std::optional<std::string>& workspace) {
    std::future<Result<void, std::string>> frame_written;
    Result<void, std::string> outcome = open_and_run_window(workspace, frame_written);
    // A frame that couldn't be written is the run's failure, as it would
    // have been had the window waited for it.
    if (frame_written.valid()) {
        if (auto written = frame_written.get(); !written) return written;
    }
    return outcome;
}

}  // namespace skv
