#pragma once
// The game a client runs, the one client flavour the rest of the system
// reads. The forever client runs the forever game (the .toc conditions also
// call it camelot); every other client runs mainline (also called standard).
// The Lua world shows the game as its client's key, "retail" or "forever".

#include <cstdint>
#include <string_view>

#include "skv/core/client_target.h"

namespace skv {

enum class GameType : std::uint8_t { Mainline, Forever };

GameType game_type_of(ClientTarget target);

// A key that names no client (a setting written by hand) runs mainline.
GameType game_type_of_key(std::string_view client_key);

// The client that stands for the game: retail or forever.
ClientTarget client_target_of(GameType game);

// The word the game puts in its own file names and for "[Game]" in .toc
// lines: "Standard" or "Camelot".
std::string_view game_file_word(GameType game);

// Whether a .toc game-type list (AllowLoadGameType, ExcludeLoadGameType)
// names the game.
bool game_type_list_matches(GameType game, std::string_view list);

}  // namespace skv
