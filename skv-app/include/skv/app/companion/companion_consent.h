#pragma once
// What the developer is told before allowing Skarvel to manage its
// companion addon in the game's clients.

#include <string>
#include <vector>

namespace skv {

// The five lines of the consent, naming the clients found by their display
// names (all five clients when none was found).
std::vector<std::string> companion_consent_text(const std::vector<std::string>& client_keys);

}  // namespace skv
