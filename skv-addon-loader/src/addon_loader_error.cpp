#include "skv/addon_loader/addon_loader_error.h"

namespace skv {

std::string AddonLoaderError::text() const {
    switch (kind) {
        case Kind::Io: return "I/O error while reading addon files: " + detail;
        case Kind::Watcher: return "File watcher error: " + detail;
        case Kind::NoToc: return "No valid .toc file found in directory '" + detail + "'";
    }
    return detail;
}

}  // namespace skv
