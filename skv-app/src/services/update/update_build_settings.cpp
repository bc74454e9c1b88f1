// This build's update host and signing key. They come from the CMake cache
// variables SKV_UPDATE_HOST and SKV_UPDATE_PUBLIC_KEY, set only for release
// builds, and reach this one file alone, so changing them rebuilds nothing else.

#include "skv/app/update/update_check.h"

#ifndef SKV_UPDATE_HOST
#define SKV_UPDATE_HOST ""
#endif
#ifndef SKV_UPDATE_PUBLIC_KEY
#define SKV_UPDATE_PUBLIC_KEY ""
#endif

namespace skv {

UpdateSettingsOrReason load_update_settings() {
    return load_update_settings_from(SKV_UPDATE_HOST, SKV_UPDATE_PUBLIC_KEY);
}

}  // namespace skv
