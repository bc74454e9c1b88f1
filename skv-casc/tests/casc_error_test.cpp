/*
 * Pins the exact sentences that CascError values turn into, and the split between failures that
 * will last and those that may pass. The errors are made directly through their factory functions,
 * so no storage is needed.
 */
#include "skv/casc/casc_error.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(CascError, VariantsWithoutAReaderHereKeepTheirSentences) {
    struct Case { CascError error; const char* text; };
    // Block mode 0xE9 is above the ASCII range and is printed as the character U+00E9, which takes
    // the two UTF-8 bytes C3 A9; the raw byte alone would make the message invalid UTF-8.
    for (const Case& c : {
             Case{CascError::retail_dir_not_found("C:\\Games"), "WoW _retail_ directory not found at 'C:\\Games'"},
             Case{CascError::client_not_installed("PTR", "/wow", "no _ptr_ folder"),
                  "The PTR client isn't installed in '/wow': no _ptr_ folder"},
             Case{CascError::unknown_client_target("classic"),
                  "'classic' is not a client target SKV knows (retail, ptr, xptr, beta, forever)"},
             Case{CascError::bad_db2_magic(), "Invalid DB2 magic header (expected WDC4 or WDC5)"},
             Case{CascError::db2_definition("no layout"), "DB2 definition problem: no layout"},
             Case{CascError::zlib("incorrect header check"), "zlib decompression failed: incorrect header check"},
             Case{CascError::unsupported_block_mode(0xE9), "Unsupported BLTE block mode '\xC3\xA9'"},
             Case{casc_io_error("/x/data.001", ENOENT), "I/O error reading '/x/data.001': No such file or directory"},
         }) {
        EXPECT_EQ(c.error.text(), c.text);
    }
}

TEST(CascError, OnlyLastingFailuresAreUndeliverable) {
    EXPECT_TRUE(casc_error_is_undeliverable(CascError::path_not_in_root("a")));
    EXPECT_TRUE(casc_error_is_undeliverable(CascError::encrypted_block("AB")));
    // A retry could succeed after these, so they must not be treated like a path that isn't in the
    // root.
    for (const CascError& transient : {CascError::io("a", "b"), CascError::bad_container_header(), CascError::zlib("z"),
                                       CascError::unsupported_block_mode('X')})
        EXPECT_FALSE(casc_error_is_undeliverable(transient)) << transient.text();
}

}  // namespace
}  // namespace skv
