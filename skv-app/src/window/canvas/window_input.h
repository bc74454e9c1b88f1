#pragma once
// Small questions about the window's input of the current frame, each read
// from the toolkit and answered alone: the zoom-in hotkey, the UI scale
// field's arrows, which screenshot has arrived, moving a suggestion list's
// selection by keyboard, and how wide a digit is.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/theme.h"

struct ImGuiContext;
struct ImGuiContextHook;

namespace skv {

struct CapturedImage;

inline constexpr std::string_view kReportScreenshotTag = "skv_report_screenshot";
inline constexpr std::string_view kAgentScreenshotTag = "skv_agent_screenshot";

// The window's image of a drawn frame (the whole window in physical pixels)
// with the tag its request carried.
struct ScreenshotEvent {
    std::string tag;
    std::shared_ptr<const CapturedImage> image;
};

// The screenshot events of one toolkit context, which the toolkit itself has
// none of. The window attaches one to its context for as long as the object
// lives, and the object must go before the context does; a context without
// one serves no screenshots. The toolkit turns the frames over through a
// frame-start hook, so the events a query sees are always those of the
// toolkit's current frame, whoever begins it.
class WindowScreenshots {
public:
    explicit WindowScreenshots(ImGuiContext& context);
    ~WindowScreenshots();
    WindowScreenshots(const WindowScreenshots&) = delete;
    WindowScreenshots& operator=(const WindowScreenshots&) = delete;

    void request(std::string tag) { requested_.push_back(std::move(tag)); }
    // A request is answered with the image of the frame after the one that
    // asked: a menu or popup that the asking click closes is gone from it.
    // True when tags wait for the image of the frame just built.
    bool has_requests() const { return !awaiting_.empty(); }
    // True when the frame just built asked for the next one's image, which
    // should then be drawn without waiting for input.
    bool wants_next_frame() const { return !requested_.empty(); }
    // After the frame is drawn: its one image answers every waiting tag, as
    // events of the next frame.
    void deliver(const std::shared_ptr<const CapturedImage>& image);
    // The frame could not be read back: its requests go unanswered, as if
    // the image never came.
    void drop_requests() { awaiting_.clear(); }

    const std::vector<ScreenshotEvent>& frame_events() const { return frame_events_; }

private:
    // The events delivered since the last frame become this frame's; older
    // ones go. The last frame's requests now wait for this frame's image.
    static void begin_frame(ImGuiContext* context, ImGuiContextHook* hook);

    ImGuiContext& context_;
    unsigned hook_id_ = 0;
    std::vector<std::string> requested_;
    std::vector<std::string> awaiting_;
    std::vector<ScreenshotEvent> delivered_;
    std::vector<ScreenshotEvent> frame_events_;
};

// Asks the window for an image of itself, tagged with `tag`: the image of
// the next frame, whose event arrives with the frame after it. False when no
// window serves screenshots (a headless context).
bool request_window_screenshot(ImGuiContext& context, std::string tag);

// The image of this frame's first screenshot event tagged
// "skv_report_screenshot" (shared, not copied), or nothing. The event stays,
// so both queries may run in one frame.
std::shared_ptr<const CapturedImage> take_report_screenshot(ImGuiContext& context);
// The same for "skv_agent_screenshot".
std::shared_ptr<const CapturedImage> take_agent_screenshot(ImGuiContext& context);

// Ctrl with the Plus key or the Equals key pressed this frame.
bool zoom_in_hotkey_pressed(ImGuiContext& context);

struct ScaleFieldArrows {
    bool up = false;
    bool down = false;
    bool shift = false;
};
ScaleFieldArrows scale_field_arrow_keys(ImGuiContext& context);

// ArrowDown and ArrowUp move the selection around a list of n >= 1 entries,
// Enter or Tab pick it; presses with Ctrl do not count. The presses are
// taken out of the frame's input, so a focused text field does not see
// them too.
void step_suggestion_selection(ImGuiContext& context, std::size_t& index, std::size_t n,
                               std::optional<std::size_t>& picked);

// The advance of "0" in the font, points; from the toolkit's first frame on.
float digit_width(ImGuiContext& context, FontId font);

}  // namespace skv
