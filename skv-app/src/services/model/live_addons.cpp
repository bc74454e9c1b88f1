#include "skv/app/model/live_addons.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/path_rules.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Whether the path, resolved through links, is the root or below it.
bool lies_within(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path resolved_root = fs::weakly_canonical(root, ec);
    if (ec) return false;
    auto it = resolved.begin();
    for (const fs::path& part : resolved_root) {
        if (part.empty()) continue;
        if (it == resolved.end() || *it != part) return false;
        ++it;
    }
    return true;
}

}  // namespace

bool names_live_addons_folder(std::string_view text, const std::optional<fs::path>& client_addons) {
    const std::string_view trimmed = unicode::trim(text);
    std::string folded = ascii::lowered(trimmed);
    std::replace(folded.begin(), folded.end(), '\\', '/');
    if (folded.find("interface/addons") != std::string::npos) return true;
    if (!client_addons || trimmed.empty()) return false;
    const fs::path path = path_from_utf8(trimmed);
    return path.is_absolute() && lies_within(path, *client_addons);
}

std::optional<fs::path> existing_client_addons_dir(const std::string& install_path, const std::string& client_target) {
    fs::path folder = resolve_client_addons_dir(install_path, client_target);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::string live_addons_refusal(std::string_view path_text) {
    return fmt::format("SKV didn't open '{}' as the workspace: it lies in the client's live AddOns folder, and SKV "
                       "only ever reads the client install.",
                       path_text);
}

}  // namespace skv
