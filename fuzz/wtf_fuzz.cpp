// The client's WTF text files: SavedVariables cut into assignments, the
// chat and bindings caches and the Edit Mode caches.

#include <map>
#include <string>

#include "fuzz_input.h"
#include "skv/addon_loader/client_caches.h"
#include "skv/addon_loader/edit_mode_cache.h"
#include "skv/addon_loader/wtf_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = skv::fuzz::as_text(data, size);
    std::map<std::string, std::string> variables;
    skv::split_saved_variables(variables, text);
    skv::parse_chat_cache(text);
    skv::parse_bindings_cache(text);
    (void)skv::read_edit_mode_account_cache(text);
    (void)skv::read_edit_mode_character_cache(text);
    return 0;
}
