/*
 * Reads a 64-bit x86-64 PE image held in memory and reports whether it is a DLL, whether it
 * targets the Windows GUI subsystem, and the DLL names it imports. It checks the DOS and PE
 * signatures, the machine type and the PE32+ optional-header magic, then reads the section table.
 * It resolves the import and delay-load directories through that table and walks their
 * descriptors, turning each name's relative address into a file offset. Every read is
 * bounds-checked, so a truncated file or an out-of-range pointer ends in false rather than a bad
 * read. `error` keeps the "not a 64-bit" text until the magic has passed, then the "cut short"
 * text, and is cleared only on success.
 */
#include "release/pe_file.h"

#include <cstdint>
#include <cstring>

namespace {

// Checks the range without wrap-around. `offset` is tested alone first, so `bytes.size() - offset`
// cannot underflow. Example: with 100 bytes, offset 98 and size 4, 4 > 2 fails.
bool readAt(const std::vector<unsigned char>& bytes, std::uint64_t offset, void* value, std::size_t size) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(value, bytes.data() + offset, size);
    return true;
}

template <typename T>
bool readValue(const std::vector<unsigned char>& bytes, std::uint64_t offset, T& value) {
    return readAt(bytes, offset, &value, sizeof(T));
}

// One section header's placement: its span in memory (from virtualAddress) and its bytes in the
// file (from rawOffset).
struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// The file offset of a relative virtual address, through the section table.
bool fileOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t& offset) {
    for (const Section& section : sections) {
        // A section's span in memory is the larger of its virtual and raw sizes, so an address in
        // either part selects this section.
        const std::uint32_t extent = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
        if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) {
            const std::uint32_t within = rva - section.virtualAddress;
            // The part beyond rawSize is filled with zeros when loaded and has no bytes in the
            // file. An address there cannot be read, so it is refused rather than passed on to a
            // later section.
            if (within >= section.rawSize) return false;
            offset = std::uint64_t(section.rawOffset) + within;
            return true;
        }
    }
    return false;
}

// The name must end with a NUL inside the buffer. A string running to the end of the file is
// refused instead of being read past it.
bool textAt(const std::vector<unsigned char>& bytes, std::uint64_t offset, std::string& value) {
    if (offset >= bytes.size()) return false;
    const void* end = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
    if (!end) return false;
    value.assign(reinterpret_cast<const char*>(bytes.data() + offset),
                 static_cast<const unsigned char*>(end) - (bytes.data() + offset));
    return true;
}

// The names of one import table: entries of `entrySize` bytes whose name
// field (a relative address) sits at `nameField`, up to an all-zero entry.
bool readImportTable(const std::vector<unsigned char>& bytes, const std::vector<Section>& sections, std::uint32_t rva,
                     std::uint32_t entrySize, std::uint32_t nameField, std::vector<std::string>& names) {
    // A zero directory address means the file has no such table: success, with nothing added.
    if (rva == 0) return true;
    std::uint64_t at = 0;
    if (!fileOffset(sections, rva, at)) return false;
    for (;; at += entrySize) {
        std::vector<unsigned char> entry(entrySize);
        if (!readAt(bytes, at, entry.data(), entrySize)) return false;
        bool empty = true;
        // Every byte of the entry must be zero to end the table. An entry with only its name field
        // zero still has its name resolved.
        for (unsigned char byte : entry) empty = empty && byte == 0;
        if (empty) return true;
        std::uint32_t nameRva = 0;
        std::memcpy(&nameRva, entry.data() + nameField, sizeof nameRva);
        std::uint64_t nameAt = 0;
        std::string name;
        // A name address that falls outside every section, or that points at unterminated text,
        // fails the whole read.
        if (!fileOffset(sections, nameRva, nameAt) || !textAt(bytes, nameAt, name)) return false;
        names.push_back(name);
        if (names.size() > 4096) return false;  // no real file imports this many DLLs
    }
}

}  // namespace

bool readPeFile(const std::vector<unsigned char>& bytes, PeFile& file, std::string& error) {
    file = PeFile();
    // Each early return until the magic check reports that the file is not this kind of program.
    // Later failures mean a table or field lies outside the file.
    error = "not a 64-bit x86-64 Windows program or DLL";
    std::uint16_t mz = 0;
    std::uint32_t peAt = 0, signature = 0;
    // Reads the DOS signature at offset 0 and, at 0x3C, the offset of the four-byte PE signature
    // that the COFF header follows.
    if (!readValue(bytes, 0, mz) || mz != 0x5A4D || !readValue(bytes, 0x3C, peAt) || !readValue(bytes, peAt, signature) ||
        signature != 0x00004550)
        return false;
    // The COFF header.
    std::uint16_t machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0;
    // The COFF header starts after the four signature bytes. Its section count is at +2, the
    // optional header's size at +16 and the characteristics at +18.
    const std::uint64_t coff = std::uint64_t(peAt) + 4;
    if (!readValue(bytes, coff, machine) || machine != 0x8664 || !readValue(bytes, coff + 2, sectionCount) ||
        !readValue(bytes, coff + 16, optionalSize) || !readValue(bytes, coff + 18, characteristics))
        return false;
    // The optional header of a PE32+ file.
    const std::uint64_t optional = coff + 20;
    std::uint16_t magic = 0, subsystem = 0;
    std::uint32_t directoryCount = 0;
    if (!readValue(bytes, optional, magic) || magic != 0x20B) return false;
    error = "is cut short or points outside itself";
    // In a PE32+ optional header the subsystem is at +68, the number of data directories at +108,
    // and the directories themselves (8 bytes each) start at +112.
    if (!readValue(bytes, optional + 68, subsystem) || !readValue(bytes, optional + 108, directoryCount)) return false;
    file.isDll = (characteristics & 0x2000) != 0;
    file.guiProgram = subsystem == 2;

    std::vector<Section> sections(sectionCount);
    // The section table follows the optional header at the size the file declares, not a fixed
    // size, and each entry is 40 bytes.
    const std::uint64_t sectionTable = optional + optionalSize;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::uint64_t at = sectionTable + i * 40;
        if (!readValue(bytes, at + 8, sections[i].virtualSize) || !readValue(bytes, at + 12, sections[i].virtualAddress) ||
            !readValue(bytes, at + 16, sections[i].rawSize) || !readValue(bytes, at + 20, sections[i].rawOffset))
            return false;
    }
    // A directory index at or beyond the declared count is absent: it reads as address 0, which
    // readImportTable treats as no table.
    auto directory = [&](std::uint32_t index, std::uint32_t& rva) {
        rva = 0;
        return index >= directoryCount || readValue(bytes, optional + 112 + index * 8, rva);
    };
    std::uint32_t importRva = 0, delayRva = 0;
    // Index 1 is the import table and 13 the delay-load import table. Both append to the same
    // list, ordinary imports first.
    if (!directory(1, importRva) || !directory(13, delayRva)) return false;
    // Import descriptors are 20 bytes with the name at 12; delay-load
    // descriptors 32 bytes with the name at 4.
    if (!readImportTable(bytes, sections, importRva, 20, 12, file.imports) ||
        !readImportTable(bytes, sections, delayRva, 32, 4, file.imports))
        return false;
    error.clear();
    return true;
}
