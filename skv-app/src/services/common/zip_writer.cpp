/*
 * Builds a whole ZIP file in memory from named entries, all stamped with the same time. Counts,
 * names and sizes are checked first, since the format's plain fields hold 16 or 32 bits and a
 * larger number would be cut silently. Each entry then adds a local header, its name and its
 * deflated data to the archive, and a matching record to the directory, which is appended after
 * the last entry and followed by the end record. No entries give just the end record.
 */
#include "skv/app/common/zip_writer.h"

#include <zlib.h>

#include <fmt/format.h>

#include "skv/core/civil_time.h"

namespace skv {

namespace {

// Low byte first, as ZIP requires: 0x1234 becomes the bytes 34 12.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
    put16(out, static_cast<std::uint32_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint32_t>((value >> 16) & 0xFFFF));
}

// The entry is at most kMaxZipBytes long, so its size fits zlib's counts.
std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    // The negative window size makes zlib write a bare deflate stream without its own header and
    // checksum, which is the form a ZIP entry holds.
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single call with Z_FINISH has room even for
    // data that doesn't shrink.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

Result<std::string, std::string> write_zip(const std::vector<ZipEntry>& entries, std::uint64_t modified_at) {
    if (entries.size() > kMaxZipEntries) {
        return unexpected(fmt::format("A ZIP file holds at most {} files, and this one would hold {}.", kMaxZipEntries,
                                      entries.size()));
    }
    for (const ZipEntry& entry : entries) {
        if (entry.name.size() > 0xFFFF) {
            return unexpected(fmt::format("The name of a file in the ZIP file is {} bytes long; at most 65535 fit.",
                                          entry.name.size()));
        }
        if (entry.data.size() > kMaxZipBytes) {
            return unexpected(fmt::format("'{}' is {} bytes long; a ZIP file without 64-bit sizes holds at most {}.",
                                          entry.name, entry.data.size(), kMaxZipBytes));
        }
    }
    CivilTime t = civil_time(modified_at);
    // DOS time counts seconds in twos: 13:45:31 gives 13 * 2048 + 45 * 32 + 15 = 28079, which
    // reads back as 13:45:30.
    std::uint32_t dos_time = t.hour * 2048 + t.minute * 32 + t.second / 2;
    // DOS years count from 1980, so an earlier year is raised to it. Year 20 of that count, month
    // 3, day 5 gives 20 * 512 + 3 * 32 + 5 = 10341.
    std::int64_t year = t.year < 1980 ? 1980 : t.year;
    std::uint32_t dos_date = static_cast<std::uint32_t>(((year - 1980) * 512 + t.month * 32 + t.day) & 0xFFFF);

    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        std::uint32_t crc = static_cast<std::uint32_t>(
            crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size()));
        std::string compressed = raw_deflate(entry.data);
        // The archive's size at this point is the entry's offset, which the directory stores in 32
        // bits.
        if (compressed.size() > kMaxZipBytes || archive.size() > kMaxZipBytes) {
            return unexpected(fmt::format("The ZIP file grows past {} bytes at '{}'; it would need 64-bit sizes.",
                                          kMaxZipBytes, entry.name));
        }
        // The fields from the needed version to the extra field length stand in the same order in
        // both headers, so they are built once. 0x0800 marks the name as UTF-8, and 8 is the
        // deflate method.
        std::string common;
        put16(common, 20);
        put16(common, 0x0800);
        put16(common, 8);
        put16(common, dos_time);
        put16(common, dos_date);
        put32(common, crc);
        put32(common, compressed.size());
        put32(common, entry.data.size());
        put16(common, static_cast<std::uint32_t>(entry.name.size()));
        put16(common, 0);

        std::uint64_t offset = archive.size();
        put32(archive, 0x04034B50);
        archive += common;
        archive += entry.name;
        archive += compressed;

        put32(directory, 0x02014B50);
        // Only the directory's header has this field, the version that made the entry, before the
        // shared ones.
        put16(directory, 20);
        directory += common;
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += entry.name;
    }
    std::uint64_t directory_offset = archive.size();
    // The loop checks the archive before it appends to it, so what the last entry added is seen
    // only here.
    if (directory_offset > kMaxZipBytes || directory.size() > kMaxZipBytes) {
        return unexpected(fmt::format("The ZIP file grows past {} bytes; it would need 64-bit sizes.", kMaxZipBytes));
    }
    archive += directory;
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(entries.size() & 0xFFFF));
    put16(archive, static_cast<std::uint32_t>(entries.size() & 0xFFFF));
    put32(archive, directory.size());
    put32(archive, directory_offset);
    put16(archive, 0);
    return archive;
}

}  // namespace skv
