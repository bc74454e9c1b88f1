/*
 * Looks up asset files in the folders of known addons and in the game storage, and returns bytes
 * or decoded textures. read_interface_file keeps a known addon's path to that addon's folder,
 * while read_texture_image goes on to the storage when the addon has no such file. Both go through
 * find_addon_root and read_addon_file. update_asset_roots gives the same roots to the texture
 * library and, through a reader that owns its copy of them, to a world's fonts.
 */
#include "skv/app/paint/asset_roots.h"

#include <fmt/format.h>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/file_source.h"
#include "skv/app/paint/font_catalog.h"
#include "skv/app/paint/texture_library.h"
#include "skv/casc/casc_storage.h"
#include "skv/core/ascii_text.h"
#include "skv/core/files.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

// Lower case with backslashes, because read_interface_file compares it with a path already brought
// into that form.
constexpr std::string_view kAddonsPrefix = "interface\\addons\\";

const AddonRoot* find_addon_root(const AssetRoots& roots, std::string_view name) {
    for (const AddonRoot& root : roots.addons) {
        if (ascii::equals_ignoring_case(root.name, name)) return &root;
    }
    return nullptr;
}

std::string read_failure_reason(const FileReadError& error) {
    if (error.kind == FileReadErrorKind::TooLarge) return fmt::format("the file is larger than {} bytes", error.limit);
    return error.code.message();
}

// The file under the addon's folder, or the resolved path and why it could
// not be read.
Result<std::string, std::string> read_addon_file(const AssetRoots& roots, const AddonRoot& addon,
                                                 std::string_view relative) {
    // Used only when the roots carry no shared path cache; what it learns is gone after this call.
    const CaseInsensitivePaths fresh_listings;
    const CaseInsensitivePaths& paths = roots.path_cache ? *roots.path_cache : fresh_listings;
    const std::filesystem::path file = resolve_case_insensitive_path(paths, addon.folder, relative);
    // The size cap makes an oversized file an error, which read_failure_reason words with the
    // limit.
    Result<std::string, FileReadError> bytes = read_file_at_most(file, kMaxAddonFileBytes);
    if (!bytes) return unexpected(fmt::format("{}: {}", utf8_of_path(file), read_failure_reason(bytes.error())));
    return std::move(*bytes);
}

bool addon_file_exists(const AssetRoots& roots, const AddonRoot& addon, std::string_view relative,
                       std::filesystem::path& resolved) {
    const CaseInsensitivePaths fresh_listings;
    const CaseInsensitivePaths& paths = roots.path_cache ? *roots.path_cache : fresh_listings;
    // Set even when the answer is false, and kept by the caller to name the file if decoding
    // fails.
    resolved = resolve_case_insensitive_path(paths, addon.folder, relative);
    std::error_code error;
    // The overload with an error code doesn't throw; a path that can't be inspected counts as no
    // file.
    return std::filesystem::is_regular_file(resolved, error);
}

// A relative path whose pieces stay inside the folder they are joined to:
// no "..", no drive and no other separator than "\".
bool stays_inside(std::string_view relative) {
    std::size_t start = 0;
    // Runs once more when start equals the size, so an empty path or a trailing separator yields
    // an empty last piece, which is allowed. "Fonts\..\a.ttf" splits into "Fonts" and "..", and
    // fails at the second.
    while (start <= relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view piece = relative.substr(start, end - start);
        if (piece == ".." || piece.find(':') != std::string_view::npos || piece.find('/') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// The window's default proportional family, parsed once: the frame
// engine's text falls back to it where a game font is missing.
const std::vector<FontFaceHandle>& fallback_faces() {
    // A local static is set up once even when several threads arrive together, and the returned
    // reference stays valid until the program ends.
    static const std::vector<FontFaceHandle> kFaces = [] {
        std::vector<FontFaceHandle> faces;
        for (std::span<const unsigned char> bytes : proportional_family_font_bytes()) {
            auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
            // A font that doesn't parse is left out, so the list can be shorter than the family,
            // or empty.
            if (auto face = FontFace::parse(std::move(copy))) faces.push_back(std::move(*face));
        }
        return faces;
    }();
    return kFaces;
}

}  // namespace

void update_asset_roots(const AssetRoots& roots, TextureLibrary* textures, lua::World* world) {
    // Either target may be null and is then skipped.
    if (textures != nullptr) textures->set_roots(roots);
    if (world == nullptr) return;
    std::shared_ptr<const AssetFileReader> reader = make_asset_file_reader(roots);
    world->stores().font_cache.write([&](FontStore& fonts) {
        fonts.set_font_source(std::move(reader));
        // Hands over a function instead of the faces; the parsing happens on the first call to
        // fallback_faces.
        fonts.set_fallback_fonts_when_needed([] { return fallback_faces(); });
    });
}

Result<std::vector<std::uint8_t>, std::string> read_interface_file(std::string_view path, const AssetRoots& roots) {
    std::string normalised(path);
    std::replace(normalised.begin(), normalised.end(), '/', '\\');
    // Serves only the prefix test. The text cut up below keeps its letter case, and lowering ASCII
    // letters keeps the length, so the prefix ends at the same place in both.
    const std::string lowered = ascii::lowered(normalised);
    if (lowered.starts_with(kAddonsPrefix)) {
        // "Interface/AddOns/Foo/Fonts/a.ttf" leaves "Foo\Fonts\a.ttf", which gives the name "Foo"
        // and the relative path "Fonts\a.ttf". Without a separator the whole rest is the name and
        // the relative path is empty.
        const std::string_view rest = std::string_view(normalised).substr(kAddonsPrefix.size());
        const std::size_t separator = rest.find('\\');
        const std::string_view addon_name = rest.substr(0, separator);
        const std::string_view relative =
            separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
        if (const AddonRoot* addon = find_addon_root(roots, addon_name)) {
            // A known addon's path is answered by its folder alone, so one
            // that climbs out of it fails here rather than reading elsewhere.
            if (!stays_inside(relative)) {
                return unexpected(fmt::format("'{}' leaves the folder of the addon '{}'", normalised, addon->name));
            }
            std::string bytes = SKV_TRY(read_addon_file(roots, *addon, relative));
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        }
        // Only the bare prefix ends here; a name that matches no known addon goes on to the
        // storage.
        if (rest.empty()) return unexpected(std::string("empty font path"));
    }
    if (!roots.storage) return unexpected(std::string(kNoAssetSourceText));
    Result<Bytes, CascError> bytes = read_file_by_path(*roots.storage, normalised);
    if (!bytes) return unexpected(bytes.error().text());
    return std::move(*bytes);
}

std::shared_ptr<const AssetFileReader> make_asset_file_reader(AssetRoots roots) {
    // The closure owns its roots, so the reader can outlive the caller's copy. Later changes to
    // the caller's list of roots don't reach it, which is why a change needs a new reader.
    return std::make_shared<const AssetFileReader>(
        [roots = std::move(roots)](std::string_view path) { return read_interface_file(path, roots); });
}

Result<DecodedTexture, std::string> read_texture_image(const AssetRoots& roots, std::string_view reference) {
    const std::optional<TextureRef> ref = parse_texture_ref(reference);
    if (!ref) return unexpected(std::string("empty texture path"));
    // split_addon_texture_path answers nothing for a path that would leave
    // the addon's folder, which then is only looked for in the install.
    if (const auto addon_path = split_addon_texture_path(*ref)) {
        if (const AddonRoot* addon = find_addon_root(roots, addon_path->first)) {
            const TextureRef inside = TextureRef::of_path(addon_path->second);
            // Candidates are tried in order and the first that exists settles the matter: if it
            // can't be read or decoded, that error is returned, and neither the next candidate nor
            // the storage is tried.
            for (const std::string& candidate : texture_path_candidates(inside)) {
                std::filesystem::path resolved;
                if (!addon_file_exists(roots, *addon, candidate, resolved)) continue;
                const std::string bytes = SKV_TRY(read_addon_file(roots, *addon, candidate));
                const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
                Result<DecodedTexture, CascError> decoded = decode_texture(ByteView(data, bytes.size()));
                if (!decoded) return unexpected(fmt::format("{}: {}", utf8_of_path(resolved), decoded.error().text()));
                return std::move(*decoded);
            }
        }
    }
    if (!roots.storage) return unexpected(std::string(kNoAssetSourceText));
    // Gets the whole reference, not the part inside the addon, since the storage is searched by
    // full path.
    Result<DecodedTexture, CascError> decoded = read_texture(*roots.storage, *ref);
    if (!decoded) return unexpected(decoded.error().text());
    return std::move(*decoded);
}

}  // namespace skv
