// Kept apart from the packaging driver: the settings header and the
// packager's headers each declare the release type of their own.
#include "skv/app/package_command.h"
#include "skv/app/user_prefs.h"

namespace skv {

PackageSettings read_package_settings(const std::filesystem::path& data_folder) {
    UserPrefs prefs = load_user_prefs(data_folder / kUserPrefsFileName).prefs;
    return {std::move(prefs.active_workspace_path), std::move(prefs.retail_install_path),
            std::move(prefs.package_out_dirs)};
}

}  // namespace skv
