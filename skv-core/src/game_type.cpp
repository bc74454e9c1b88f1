/*
 * Maps client targets and their keys to game types and back, and tests a game against a written
 * list of type words.
 */
#include "skv/core/game_type.h"

#include <string>

#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

GameType game_type_of(ClientTarget target) {
    return target == ClientTarget::Forever ? GameType::Forever : GameType::Mainline;
}

GameType game_type_of_key(std::string_view client_key) {
    const std::optional<ClientTarget> target = client_target_from_key(client_key);
    // A key that names no target counts as Mainline.
    return target ? game_type_of(*target) : GameType::Mainline;
}

ClientTarget client_target_of(GameType game) {
    return game == GameType::Forever ? ClientTarget::Forever : ClientTarget::Retail;
}

std::string_view game_file_word(GameType game) { return game == GameType::Forever ? "Camelot" : "Standard"; }

bool game_type_list_matches(GameType game, std::string_view list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        // Comma and space each end a word, so "standard, camelot" yields an empty piece between
        // the two, which is skipped.
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string_view::npos) end = list.size();
        const std::string word = ascii::lowered(unicode::trim(list.substr(start, end - start)));
        if (!word.empty()) {
            // This word matches whatever the game is, Forever included; the other words are tied
            // to one game.
            if (word == "mainline") return true;
            if (game == GameType::Mainline && word == "standard") return true;
            if (game == GameType::Forever && (word == "forever" || word == "camelot")) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace skv
