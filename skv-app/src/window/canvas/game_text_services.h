#pragma once
// What drawing game text asks of the rest of the program, and those
// services over the running Lua world: font files, the game catalog's
// colours and atlases, and a log for what the text could not show.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"
#include "skv/frame_engine/font_face.h"

namespace skv {

namespace lua {
class World;
}

// An atlas region of the game catalog as text drawing needs it.
struct InlineAtlas {
    std::uint32_t file = 0;
    // Left, top, right, bottom.
    std::array<float, 4> uv = {0.0f, 0.0f, 1.0f, 1.0f};
};

// What text drawing asks of the rest of the program.
struct GameTextServices {
    // A font file's bytes by the client's path.
    std::function<Result<FontBytes, std::string>(std::string_view path)> read_font;
    // A GlobalColor's red, green and blue.
    std::function<std::optional<std::array<float, 3>>(std::string_view name)> global_color;
    std::function<std::optional<InlineAtlas>(std::string_view name)> find_atlas;
    // Pushes a dev-log line.
    std::function<void(std::string)> log;
    // While an install mounts, no game font is read.
    bool install_mounting = false;
    // The toolkit's frame number.
    int frame = 0;
};

// The services over the Lua world (none before the first load), its game
// catalog and the given log, at the toolkit's current frame.
GameTextServices game_text_services(lua::World* world, std::function<void(std::string)> log, bool install_mounting);

}  // namespace skv
