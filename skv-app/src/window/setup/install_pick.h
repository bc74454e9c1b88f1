#pragma once
// Browsing for the World of Warcraft folder: the system's folder dialog,
// then a folder that holds an install becomes the chosen install and the
// folders are scanned again; any other folder is refused with a line in
// the dev log, keeping the chosen one.

#include <optional>
#include <string>

namespace skv {

struct App;
class PanelIntents;

void browse_for_install(const App& app, std::optional<std::string>& picker_error, PanelIntents& intents);

}  // namespace skv
