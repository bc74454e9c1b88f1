#pragma once
// An addon's load plan: the Lua and XML steps that load it, in the order the
// game runs them, with the problems met while reading its files. A plan only
// names text; the Lua world runs it. Also the registering of Blizzard's UI
// addons from the mounted install into the registry.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/file_source.h"
#include "skv/addon_loader/xml_reader.h"

namespace skv {

struct LoadStep {
    enum class Kind { Lua, Xml };

    Kind kind = Kind::Lua;
    // A label, not a path: "MyAddon/Frames/Main.xml" for a file inside the
    // addon's folder, the full path for a file outside it.
    std::string file;
    // Lua: the chunk, named after file.
    std::string code;
    // Xml: the elements handed to the XML loader in order.
    std::vector<XmlElement> elements;

    static LoadStep lua(std::string file, std::string code) { return {Kind::Lua, std::move(file), std::move(code), {}}; }
    static LoadStep xml(std::string file, std::vector<XmlElement> elements) {
        return {Kind::Xml, std::move(file), {}, std::move(elements)};
    }

    bool operator==(const LoadStep&) const = default;
};

struct AddonLoadPlan {
    std::string addon;
    std::vector<LoadStep> steps;
    // XML errors and wrong roots, in the order met.
    std::vector<std::string> errors;
    // Files that could not be read: (where the file was named, "Couldn't
    // open <label>").
    std::vector<std::pair<std::string, std::string>> missing;
    AddonOrigin origin = AddonOrigin::Installed;
};

// Includes nest at most this deep; a deeper file is passed over.
inline constexpr std::size_t kMaxIncludeDepth = 32;

// One plan walks at most this many files in all. Includes that name the same
// file several times multiply at every level, so without a bound a few small
// files could ask for billions of walks.
inline constexpr std::size_t kMaxFileWalksPerPlan = 20000;

// The Blizzard entries read from one install's .toc files by name (none:
// the install lacks the addon). Every reload registers the whole set again,
// and reading a hundred .toc files was a few milliseconds of it. The mutex
// is held for a look-up or an insert only, never while a file is read.
struct BlizzardTocCache {
    std::mutex mutex;
    // The install the entries were read from: another one starts afresh.
    std::shared_ptr<AddonFileSource> source;
    std::map<std::string, std::optional<AddonEntry>, std::less<>> entries;
};

// The Blizzard entry of that name from the cache where it holds one for the
// source, else read from its .toc files (and kept, given a cache).
std::optional<AddonEntry> cached_blizzard_toc(const std::shared_ptr<AddonFileSource>& source, const std::string& name,
                                              BlizzardTocCache* cache);

// Reads the named Blizzard addons and, depth first, every addon they depend
// on into the registry, then makes the source the registry's install source.
// Answers the names the install lacks, each once. Given a cache, takes the
// entries it holds for the source and keeps those it reads.
std::vector<std::string> register_blizzard_addons(AddonRegistry& registry, std::shared_ptr<AddonFileSource> source,
                                                  std::span<const std::string> names,
                                                  BlizzardTocCache* cache = nullptr);

// Reads each named addon through the registry's install source without its
// dependencies. Answers the names the install lacks (every name without an
// install source).
std::vector<std::string> register_blizzard_addons_without_dependencies(AddonRegistry& registry,
                                                                       std::span<const std::string> names,
                                                                       BlizzardTocCache* cache = nullptr);

// The plan of a Blizzard addon from all its files, read afresh; optionally
// without the files its bootstrap lines name. Nothing when the install has
// no such addon.
std::optional<AddonLoadPlan> plan_blizzard_addon(const AddonFileSource& source, std::string_view name,
                                                 bool leave_out_bootstrap_files);

// The load order of the Blizzard addon with the Blizzard addons it depends
// on; nothing when the install lacks the addon itself.
std::optional<std::vector<std::string>> on_demand_load_order(const std::shared_ptr<AddonFileSource>& source,
                                                             std::string_view name);

// The plan of a registry entry; nothing when the exact name has no entry,
// the entry is disabled or has a load state.
std::optional<AddonLoadPlan> plan_registered_addon(const AddonRegistry& registry, std::string_view name);

// Blizzard entries read through the given install source (nothing without
// one); every other entry through a fresh case-insensitive view of the disk.
std::optional<AddonLoadPlan> build_load_plan(const AddonEntry& entry, const AddonFileSource* install_source);

// Adds what one file contributes to the plan: a Lua step, or the XML steps of
// its root's children with the files its Script and Include elements name,
// walked in place. An XML file that is already being read further up the
// same chain of includes is reported and not read again.
void walk_addon_file(const AddonEntry& entry, const AddonFileSource& source, const std::filesystem::path& path,
                     AddonLoadPlan& plan, std::size_t depth, std::string_view origin);

// The label that names a file in steps and messages.
std::string addon_file_label(const AddonEntry& entry, const std::filesystem::path& path);

}  // namespace skv
