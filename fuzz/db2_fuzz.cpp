// A DB2 file read with one layout that has a column of every kind the
// reader decodes, so that whatever storage the file's own field table gives
// a column meets each cell form. The array column comes second, where the
// pallet-array inputs of fuzz/regressions put theirs.

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "skv/casc/db2_table.h"
#include "skv/casc/dbd_definition.h"

namespace {

constexpr std::string_view kDefinition =
    "COLUMNS\n"
    "int ID\n"
    "int Small\n"
    "int Signed\n"
    "float Scale\n"
    "string Name\n"
    "locstring Title\n"
    "int Ints\n"
    "float Floats\n"
    "string Names\n"
    "int<Other::ID> OtherID\n"
    "\n"
    "LAYOUT 12345678\n"
    "$id$ID<32>\n"
    "Ints<32>[3]\n"
    "Small<u8>\n"
    "Signed<16>\n"
    "Scale\n"
    "Name\n"
    "Title\n"
    "Floats[2]\n"
    "Names[2]\n"
    "$relation$OtherID<32>\n";

const skv::DbdLayout& fuzz_layout() {
    static const skv::DbdLayout layout = [] {
        auto layouts = skv::parse_dbd_definition(kDefinition);
        if (!layouts || layouts->empty()) std::abort();
        return layouts->front();
    }();
    return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> columns = {"ID",     "Small",  "Signed", "Scale", "Name",
                                                     "Title",  "Ints",   "Floats", "Names", "OtherID"};
    const skv::ByteView bytes = skv::fuzz::as_bytes(data, size);
    (void)skv::parse_db2_header(bytes);
    (void)skv::parse_db2(bytes, fuzz_layout(), columns);
    return 0;
}
