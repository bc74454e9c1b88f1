// A minisign signature and public key as the update check reads them from
// the network and the build: the bytes are decoded as both, and a decoded
// signature is checked against a fixed key and message.

#include "fuzz_input.h"
#include "skv/app/update/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = skv::fuzz::as_text(data, size);
    static const auto key =
        skv::decode_minisign_public_key("RWTQmGrOw06RzxM9LDOGCfJTytf8WYzsZ7BINiA50EFJfSUdQH0UzxMV");
    (void)skv::decode_minisign_public_key(text);
    if (auto signature = skv::decode_minisign_signature(text); signature && key) {
        (void)skv::verify_minisign(*key, *signature, "{\"version\":\"0.15.1\"}\n");
    }
    return 0;
}
