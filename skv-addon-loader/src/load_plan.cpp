#include "skv/addon_loader/load_plan.h"
#include "skv/core/utf8_path.h"
#include "addon_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "skv/core/ascii_text.h"
#include "skv/addon_loader/load_order.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAddOnsPrefix = "Interface\\AddOns\\";
// The origin of the workspace's own test files, which the game never loads.
constexpr std::string_view kTestsOrigin = "skv_tests";

std::optional<std::string_view> attribute(const XmlElement& element, std::string_view name) {
    for (const auto& [key, value] : element.attributes) {
        if (ascii::equals_ignoring_case(key, name)) return value;
    }
    return std::nullopt;
}

std::string lower_extension(const fs::path& path) {
    std::string extension = utf8_of_path(path.extension());
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension) c = ascii::to_lower(c);
    return extension;
}

// The same file spelled in another letter case or with other separators is
// the same file to the client.
std::string include_key(const fs::path& path) {
    std::string key = generic_utf8_of_path(path);
    for (char& c : key) c = ascii::to_lower(c);
    return key;
}

std::string outside_link_error(std::string_view label) {
    return fmt::format("{} is a link that leads outside the addon's folder, so SKV doesn't load it", label);
}

class PlanWalker {
public:
    PlanWalker(const AddonEntry& entry, const AddonFileSource& source, AddonLoadPlan& plan)
        : entry_(entry), source_(source), plan_(plan) {}

    void walk(const fs::path& path, std::size_t depth, std::string_view origin) {
        if (depth > kMaxIncludeDepth) return;
        const std::string label = addon_file_label(entry_, path);
        if (walks_ == kMaxFileWalksPerPlan) {
            plan_.errors.push_back(fmt::format("XML error in {}: {} isn't read: the addon's files name more than {} "
                                               "files in all, counting every include",
                                               origin, label, kMaxFileWalksPerPlan));
            ++walks_;
            return;
        }
        if (walks_ > kMaxFileWalksPerPlan) return;
        ++walks_;

        const std::string key = include_key(path);
        if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
            plan_.errors.push_back(fmt::format(
                "XML error in {}: {} includes itself (it is already being read), so it isn't read again", origin,
                label));
            return;
        }

        if (source_.leads_outside(entry_.folder, path)) {
            plan_.errors.push_back(outside_link_error(label));
            return;
        }
        std::optional<std::string> text = source_.read_text(path);
        if (!text) {
            const std::string why = source_.unreadable_reason(path);
            if (why.empty()) {
                plan_.missing.emplace_back(std::string(origin), fmt::format("Couldn't open {}", label));
                return;
            }
            std::string refused = fmt::format("Couldn't open {}: {}", label, why);
            // A test file the system refuses is an error of the run: without
            // it the run would pass with its tests unrun.
            if (origin == kTestsOrigin) {
                plan_.errors.push_back(std::move(refused));
            } else {
                plan_.missing.emplace_back(std::string(origin), std::move(refused));
            }
            return;
        }
        const std::string extension = lower_extension(path);
        if (extension == "lua") {
            plan_.steps.push_back(LoadStep::lua(label, std::move(*text)));
            return;
        }
        if (extension != "xml") return;

        auto root = parse_xml_document(addon_text_as_utf8(std::move(*text)), label);
        if (!root) {
            plan_.errors.push_back(std::move(root).error());
            return;
        }
        if (!ascii::equals_ignoring_case(root->tag, "Ui")) {
            plan_.errors.push_back(
                fmt::format("XML error in {}: the root element is <{}>, not <Ui>", label, root->tag));
            return;
        }

        chain_.push_back(key);
        std::vector<XmlElement> run;
        for (XmlElement& child : root->children) {
            const bool is_script = ascii::equals_ignoring_case(child.tag, "Script");
            if (!is_script && !ascii::equals_ignoring_case(child.tag, "Include")) {
                run.push_back(std::move(child));
                continue;
            }
            if (!run.empty()) plan_.steps.push_back(LoadStep::xml(label, std::exchange(run, {})));
            const std::string child_origin = fmt::format("{}:{}", label, child.line);
            if (auto file = attribute(child, "file")) walk(resolve_file_attribute(path, *file), depth + 1, child_origin);
            if (is_script && !unicode::trim(child.text).empty()) {
                std::string code(child.line > 0 ? child.line - 1 : 0, '\n');
                code += child.text;
                plan_.steps.push_back(LoadStep::lua(label, std::move(code)));
            }
        }
        if (!run.empty()) plan_.steps.push_back(LoadStep::xml(label, std::move(run)));
        chain_.pop_back();
    }

private:
    fs::path resolve_file_attribute(const fs::path& xml_path, std::string_view value) const {
        std::string written(value);
        std::replace(written.begin(), written.end(), '/', '\\');
        if (ascii::starts_with_ignoring_case(written, kAddOnsPrefix)) {
            std::string_view after = std::string_view(written).substr(kAddOnsPrefix.size());
            std::size_t slash = after.find('\\');
            fs::path container = entry_.folder.parent_path();
            if (slash != std::string_view::npos) {
                std::string_view folder_name = after.substr(0, slash);
                std::string_view rest = after.substr(slash + 1);
                if (ascii::equals_ignoring_case(folder_name, entry_.name)) return source_.resolve(entry_.folder, rest);
                if (!container.empty()) return source_.resolve(container, after);
            }
        }
        fs::path base = xml_path.parent_path();
        if (base.empty()) base = entry_.folder;
        fs::path first = source_.resolve(base, value);
        if (source_.exists(first)) return first;
        fs::path second = source_.resolve(entry_.folder, value);
        if (source_.exists(second)) return second;
        return first;
    }

    const AddonEntry& entry_;
    const AddonFileSource& source_;
    AddonLoadPlan& plan_;
    // The XML files being read, outermost first.
    std::vector<std::string> chain_;
    std::size_t walks_ = 0;
};

void add_bindings_xml(const AddonEntry& entry, const AddonFileSource& source, AddonLoadPlan& plan) {
    const fs::path bindings = source.resolve(entry.folder, "Bindings.xml");
    if (source.leads_outside(entry.folder, bindings)) {
        plan.errors.push_back(outside_link_error(addon_file_label(entry, bindings)));
        return;
    }
    std::optional<std::string> text = source.read_text(bindings);
    if (!text) return;
    const std::string label = entry.name + "/Bindings.xml";
    auto root = parse_xml_document(addon_text_as_utf8(std::move(*text)), label);
    if (!root) {
        plan.errors.push_back(std::move(root).error());
        return;
    }
    if (!ascii::equals_ignoring_case(root->tag, "Bindings")) {
        plan.errors.push_back(fmt::format("XML error in {}: the root element is <{}>, not <Bindings>", label, root->tag));
        return;
    }
    std::vector<XmlElement> elements;
    elements.push_back(std::move(*root));
    plan.steps.push_back(LoadStep::xml(label, std::move(elements)));
}

void add_test_files(const AddonEntry& entry, const AddonFileSource& source, AddonLoadPlan& plan) {
    const fs::path folder = source.resolve(entry.folder, "skv_tests");
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        // A tests folder the system can't reach for its length is said so,
        // not taken for a workspace without tests.
        const std::string why = source.unreadable_reason(folder);
        if (!why.empty()) plan.errors.push_back(fmt::format("Couldn't open {}: {}", addon_file_label(entry, folder), why));
        return;
    }
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code type_error;
        if (it->is_directory(type_error)) continue;
        if (lower_extension(it->path()) == "lua") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) walk_addon_file(entry, source, file, plan, 0, kTestsOrigin);
}

}  // namespace

std::string addon_file_label(const AddonEntry& entry, const fs::path& path) {
    auto folder_part = entry.folder.begin();
    auto path_part = path.begin();
    for (; folder_part != entry.folder.end(); ++folder_part, ++path_part) {
        // A trailing separator of the folder shows as an empty last part.
        if (folder_part->empty() && std::next(folder_part) == entry.folder.end()) break;
        if (path_part == path.end() || *folder_part != *path_part) return utf8_of_path(path);
    }
    if (path_part == path.end()) return utf8_of_path(path);
    std::string label = entry.name;
    for (; path_part != path.end(); ++path_part) {
        std::string part = utf8_of_path(*path_part);
        std::replace(part.begin(), part.end(), '\\', '/');
        label += '/';
        label += part;
    }
    return label;
}

void walk_addon_file(const AddonEntry& entry, const AddonFileSource& source, const fs::path& path,
                     AddonLoadPlan& plan, std::size_t depth, std::string_view origin) {
    PlanWalker(entry, source, plan).walk(path, depth, origin);
}

std::optional<AddonLoadPlan> build_load_plan(const AddonEntry& entry, const AddonFileSource* install_source) {
    AddonLoadPlan plan;
    plan.addon = entry.name;
    plan.origin = entry.origin;

    const bool blizzard = entry.origin == AddonOrigin::Blizzard;
    CaseInsensitivePaths disk;
    if (blizzard && !install_source) return std::nullopt;
    const AddonFileSource& source = blizzard ? *install_source : disk;
    const std::vector<std::string>& files =
        blizzard && entry.load_on_demand && !entry.bootstrap_files.empty() ? entry.bootstrap_files : entry.files;

    const std::string toc_origin = entry.name + "/" + utf8_of_path(entry.toc_path.filename());
    // One walker for the whole file list, so that the bound on file walks
    // holds for the plan and not for each line of the .toc.
    PlanWalker walker(entry, source, plan);
    for (const std::string& file : files) walker.walk(source.resolve(entry.folder, file), 0, toc_origin);

    if (!blizzard) add_bindings_xml(entry, source, plan);
    if (entry.origin == AddonOrigin::Workspace || entry.origin == AddonOrigin::WorkspaceOverride) {
        add_test_files(entry, source, plan);
    }
    return plan;
}

std::optional<AddonEntry> cached_blizzard_toc(const std::shared_ptr<AddonFileSource>& source, const std::string& name,
                                              BlizzardTocCache* cache) {
    if (cache) {
        std::lock_guard lock(cache->mutex);
        if (cache->source == source) {
            auto found = cache->entries.find(name);
            if (found != cache->entries.end()) return found->second;
        }
    }
    std::optional<AddonEntry> entry = load_blizzard_toc(*source, name);
    if (cache) {
        std::lock_guard lock(cache->mutex);
        if (cache->source != source) {
            cache->entries.clear();
            cache->source = source;
        }
        cache->entries.insert_or_assign(name, entry);
    }
    return entry;
}

std::vector<std::string> register_blizzard_addons(AddonRegistry& registry, std::shared_ptr<AddonFileSource> source,
                                                  std::span<const std::string> names, BlizzardTocCache* cache) {
    std::vector<std::string> missing;
    std::vector<std::string> stack(names.rbegin(), names.rend());
    while (!stack.empty()) {
        std::string name = std::move(stack.back());
        stack.pop_back();
        if (registry.addons.contains(name) || std::find(missing.begin(), missing.end(), name) != missing.end()) {
            continue;
        }
        std::optional<AddonEntry> entry = cached_blizzard_toc(source, name, cache);
        if (!entry) {
            missing.push_back(std::move(name));
            continue;
        }
        // Taken next: the optional dependencies in order, then the required.
        stack.insert(stack.end(), entry->required_deps.rbegin(), entry->required_deps.rend());
        stack.insert(stack.end(), entry->optional_deps.rbegin(), entry->optional_deps.rend());
        registry.addons.insert_or_assign(name, std::move(*entry));
    }
    registry.install_source = std::move(source);
    return missing;
}

std::vector<std::string> register_blizzard_addons_without_dependencies(AddonRegistry& registry,
                                                                       std::span<const std::string> names,
                                                                       BlizzardTocCache* cache) {
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        if (registry.addons.contains(name)) continue;
        std::optional<AddonEntry> entry;
        if (registry.install_source) entry = cached_blizzard_toc(registry.install_source, name, cache);
        if (!entry) {
            missing.push_back(name);
            continue;
        }
        registry.addons.insert_or_assign(name, std::move(*entry));
    }
    return missing;
}

std::optional<AddonLoadPlan> plan_blizzard_addon(const AddonFileSource& source, std::string_view name,
                                                 bool leave_out_bootstrap_files) {
    std::optional<AddonEntry> entry = load_blizzard_toc(source, name);
    if (!entry) return std::nullopt;
    entry->load_on_demand = false;
    if (leave_out_bootstrap_files) drop_bootstrap_files(entry->files, entry->bootstrap_files);
    return build_load_plan(*entry, &source);
}

std::optional<std::vector<std::string>> on_demand_load_order(const std::shared_ptr<AddonFileSource>& source,
                                                             std::string_view name) {
    AddonRegistry registry;
    registry.game = source->game_type();
    const std::string names[] = {std::string(name)};
    std::vector<std::string> missing = register_blizzard_addons(registry, source, names);
    if (std::find(missing.begin(), missing.end(), names[0]) != missing.end()) return std::nullopt;
    // Every dependency loads with the requested addon, load-on-demand ones
    // included: at this point nothing else would ever load them.
    std::set<std::string> visited;
    std::vector<std::string> order;
    visit_dependencies(registry, names[0], visited, order);
    return order;
}

std::optional<AddonLoadPlan> plan_registered_addon(const AddonRegistry& registry, std::string_view name) {
    auto found = registry.addons.find(std::string(name));
    if (found == registry.addons.end()) return std::nullopt;
    const AddonEntry& entry = found->second;
    if (!entry.enabled || entry.load_state) return std::nullopt;
    return build_load_plan(entry, registry.install_source.get());
}

}  // namespace skv
