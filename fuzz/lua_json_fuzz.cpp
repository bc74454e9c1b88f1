// DeserializeJSON's reader, into a fresh Lua state per input.

#include "fuzz_input.h"
#include "skv/lua/vm/lua_json.h"
#include "skv/lua/vm/lua_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto vm = skv::lua::LuaVm::create();
    (void)skv::lua::deserialize_json(vm->state(), skv::fuzz::as_text(data, size));
    return 0;
}
