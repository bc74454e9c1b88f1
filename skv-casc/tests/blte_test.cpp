#include "skv/casc/blte.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "casc_test_support.h"
#include "skv/casc/casc_builder.h"

namespace skv {
namespace {

using test::bytes_of;
using test::text_of;

Bytes zlib_of(const Bytes& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

Bytes chunk_of(char mode, const Bytes& payload) {
    Bytes chunk(payload.size() + 1);
    chunk[0] = std::uint8_t(mode);
    std::copy(payload.begin(), payload.end(), chunk.begin() + 1);
    return chunk;
}

TEST(Blte, HeaderSizeZeroHoldsOnePlainChunk) {
    Bytes container = {'B', 'L', 'T', 'E', 0, 0, 0, 0, 'N', 'a', 'b', 'c'};
    auto out = decode_blte(container, false);
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(text_of(*out), "abc");
}

TEST(Blte, DecodesEveryLayoutTheBuilderWrites) {
    Bytes content;
    for (int i = 0; i < 5000; ++i) content.push_back(std::uint8_t(i * 7 % 251));
    for (BlteLayout layout : {BlteLayout::Single, BlteLayout::Plain, BlteLayout::Zlib, BlteLayout::Mixed,
                              BlteLayout::Nested}) {
        for (const Bytes& bytes : {content, Bytes{}}) {
            auto out = decode_blte(encode_blte(bytes, layout, 1024), false);
            ASSERT_TRUE(out) << int(layout) << ": " << out.error().text();
            EXPECT_EQ(*out, bytes) << int(layout);
        }
    }
}

TEST(Blte, PlainThenZlibChunksAreJoined) {
    Bytes container = encode_blte_chunks({{'N', bytes_of("plain-"), 6}, {'Z', zlib_of(bytes_of("inflated")), 8}});
    auto out = decode_blte(container, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(text_of(*out), "plain-inflated");
}

TEST(Blte, ZlibChunkLargerThanItsTableEntryIsKeptWhole) {
    Bytes big(100000, 'x');
    auto out = decode_blte(encode_blte_chunks({{'Z', zlib_of(big), 10}}), false);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, big);
}

TEST(Blte, EncryptedChunkIsZeroFilledOnlyWhenAskedAndSized) {
    const Bytes key = {0x01, 0x02, 0x03, 0xAB};
    Bytes container = encode_blte_chunks(
        {{'N', bytes_of("head"), 4}, {'E', encrypted_chunk_payload(key), 4096}, {'N', bytes_of("tail"), 4}});
    auto filled = decode_blte(container, true);
    ASSERT_TRUE(filled) << filled.error().text();
    ASSERT_EQ(filled->size(), 4u + 4096 + 4);
    EXPECT_EQ(text_of(Bytes(filled->begin(), filled->begin() + 4)), "head");
    EXPECT_TRUE(std::all_of(filled->begin() + 4, filled->begin() + 4100, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(text_of(Bytes(filled->end() - 4, filled->end())), "tail");

    const std::string expected = "BLTE block is encrypted with TACT key AB030201; SKV has no decryption keys";
    auto refused = decode_blte(container, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), expected);

    Bytes single = {'B', 'L', 'T', 'E', 0, 0, 0, 0};
    Bytes chunk = chunk_of('E', encrypted_chunk_payload(key));
    single.insert(single.end(), chunk.begin(), chunk.end());
    auto unsized = decode_blte(single, true);
    ASSERT_FALSE(unsized);
    EXPECT_EQ(unsized.error().text(), expected);
}

TEST(Blte, EncryptedKeyNameEdgeCases) {
    struct Case { Bytes payload; const char* key; };
    for (const Case& c : {Case{{}, "unknown"}, Case{{5, 1, 2}, "unknown"}, Case{{2, 1}, "unknown"},
                          Case{{0, 9, 9}, ""}, Case{{1, 0xfe}, "FE"}, Case{{2, 0xfe, 0x01, 0}, "01FE"}}) {
        Bytes chunk = chunk_of('E', c.payload);
        Bytes out;
        auto result = decode_blte_block(chunk, 0, out, true);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().value, c.key);
    }
}

TEST(Blte, ReportsUnknownModesAndZlibErrors) {
    auto unknown = decode_blte(encode_blte_chunks({{'X', bytes_of("abc"), 3}}), false);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(), "Unsupported BLTE block mode 'X'");

    auto broken = decode_blte(encode_blte_chunks({{'Z', bytes_of("not a zlib stream"), 3}}), false);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, CascErrorKind::Zlib);
    EXPECT_EQ(broken.error().text().rfind("zlib decompression failed: ", 0), 0u) << broken.error().text();

    Bytes cut = zlib_of(Bytes(1000, 'y'));
    cut.resize(cut.size() / 2);
    auto truncated = decode_blte(encode_blte_chunks({{'Z', cut, 1000}}), false);
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().kind, CascErrorKind::Zlib);
}

TEST(Blte, MalformedContainersAreBadHeaders) {
    Bytes good = encode_blte_chunks({{'N', bytes_of("abc"), 3}});
    Bytes zero_size = good;
    zero_size[12] = zero_size[13] = zero_size[14] = zero_size[15] = 0;
    Bytes past_end = good;
    past_end[15] = 200;
    Bytes table_past_end = good;
    table_past_end[11] = 9;
    Bytes header_past_end = good;
    header_past_end[6] = 1;
    Bytes huge_claims = good;
    huge_claims[16] = 0xFF;
    Bytes wrong_magic = good;
    wrong_magic[0] = 'b';
    for (const Bytes& container : {Bytes{'B', 'L', 'T', 'E', 0, 0, 0}, Bytes{'B', 'L', 'T', 'E', 0, 0, 0, 0},
                                   Bytes{'B', 'L', 'T', 'E', 0, 0, 0, 11}, zero_size, past_end, table_past_end,
                                   header_past_end, huge_claims, wrong_magic, Bytes{}}) {
        auto out = decode_blte(container, true);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().text(), "Invalid CASC .idx or BLTE container header");
    }
}

TEST(Blte, ZeroFillCannotDemandMoreThanTheOutputLimit) {
    Bytes container = encode_blte_chunks({{'E', encrypted_chunk_payload(Bytes{1}), 0xFFFFFFFF}});
    auto out = decode_blte(container, true);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, CascErrorKind::BadContainerHeader);
}

TEST(Blte, ZeroFillIsBoundedByTheEncryptedBytes) {
    // 37 bytes: a table of one chunk that claims 512 MiB, and a chunk of the mode byte alone.
    Bytes container = {'B', 'L', 'T', 'E', 0, 0, 0, 0x24, 0x0F, 0, 0, 1, 0, 0, 0, 1, 0x20, 0, 0, 0};
    container.resize(0x24, 0);
    container.push_back('E');
    auto out = decode_blte(container, true);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, CascErrorKind::BadContainerHeader);
}

TEST(Blte, NestingIsBounded) {
    Bytes container = encode_blte(bytes_of("deep"), BlteLayout::Plain);
    for (int depth = 1; depth <= kMaxBlteNesting + 1; ++depth) {
        container = encode_blte_chunks({{'F', container, 4}});
        auto out = decode_blte(container, false);
        if (depth <= kMaxBlteNesting) {
            ASSERT_TRUE(out) << depth;
            EXPECT_EQ(text_of(*out), "deep");
        } else {
            ASSERT_FALSE(out);
            EXPECT_EQ(out.error().kind, CascErrorKind::BadContainerHeader);
        }
    }
}

}  // namespace
}  // namespace skv
