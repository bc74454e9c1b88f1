// An addon's XML file.

#include "fuzz_input.h"
#include "skv/addon_loader/xml_reader.h"

// The document name is fixed, so only the XML text varies between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::parse_xml_document(skv::fuzz::as_text(data, size), "Fuzz.xml");
    return 0;
}
