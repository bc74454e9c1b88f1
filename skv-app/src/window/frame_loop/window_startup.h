#pragma once
// The window's creator: styles the toolkit, builds the App for the window
// and does the start-up chores that belong to the window alone (the running
// marker, a pending update's outcome, the last crash, the coding-agent
// plug-in, the secret store and the graphics description). Nothing here
// fails the start: each failure becomes a dev-log line.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct ImGuiContext;

namespace skv {

struct App;

// What the window's OpenGL context says about itself.
struct OpenGlStrings {
    std::string vendor;
    std::string renderer;
    std::string version;
};

// What the toolkit hands the creator once the window and its context exist.
struct CreationContext {
    // The GUI context that gets the fonts, text styles and colours.
    ImGuiContext* gui = nullptr;
    // Absent when the renderer has no OpenGL context.
    std::optional<OpenGlStrings> opengl;
    // The workspace the command line named, in place of the settings' one.
    std::optional<std::string> workspace;
};

// Other processes see by this name that the window's program runs.
inline constexpr std::string_view kRunningMarkerName = "SKV.Skarvel.Running";

// The App of the window, in the given data folder.
std::unique_ptr<App> create_app_in(const CreationContext& context, const std::filesystem::path& data_dir);

// "{renderer} ({vendor}; OpenGL {version})".
std::string graphics_description_of(const OpenGlStrings& strings);

}  // namespace skv
