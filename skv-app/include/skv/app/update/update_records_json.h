#pragma once
// The JSON names and field tables of the records in update_records.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/update/update_records.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<ReleaseNotes> {
    static constexpr std::string_view kName = "ReleaseNotes";
    static auto fields() {
        return std::tuple{json_required("version", &ReleaseNotes::version),
                          json_defaulted("released", &ReleaseNotes::released),
                          json_defaulted("notes", &ReleaseNotes::notes)};
    }
};

template <>
struct JsonFields<UpdateManifest> {
    static constexpr std::string_view kName = "UpdateManifest";
    static auto fields() {
        return std::tuple{json_required("version", &UpdateManifest::version),
                          json_defaulted("released", &UpdateManifest::released),
                          json_defaulted("notes", &UpdateManifest::notes),
                          json_required("url", &UpdateManifest::url),
                          json_required("size", &UpdateManifest::size),
                          json_required("sha256", &UpdateManifest::sha256),
                          json_defaulted("history", &UpdateManifest::history)};
    }
};

template <>
struct JsonFields<PendingInstall> {
    static constexpr std::string_view kName = "PendingInstall";
    static auto fields() {
        return std::tuple{json_required("version", &PendingInstall::version),
                          json_required("notes", &PendingInstall::notes),
                          json_required("log", &PendingInstall::log)};
    }
};

}  // namespace skv
