/*
 * Parses a byte buffer as a 64-bit little-endian x86-64 ELF file and fills an ElfFile with what
 * its dynamic section names: needed libraries, soname, run paths and the symbol versions it asks
 * of each library. Every read goes through Bytes, which refuses any range that is not wholly
 * inside the buffer. Addresses found in the dynamic section are turned into file offsets through
 * the PT_LOAD program headers by fileOffset. readElfFile walks the header, program headers,
 * dynamic entries, string table and version-need records in that order, each step using what the
 * one before found.
 */
#include "release/elf_file.h"

#include <elf.h>

#include <cstring>

namespace {

// Bounds-checked views of the file's bytes: every table the file points at
// is checked to lie inside it before it is read.
class Bytes {
public:
    explicit Bytes(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    // Compares against the bytes left after `offset` instead of adding `offset + size`, so huge
    // values cannot wrap around; e.g. a 100-byte file with offset 96 and size 8 gives 8 <= 4,
    // false.
    bool has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }

    template <typename T>
    bool read(std::uint64_t offset, T& value) const {
        if (!has(offset, sizeof(T))) return false;
        // memcpy rather than a pointer cast, because a table offset inside the file need not be
        // aligned for T.
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return true;
    }

    // The zero-ended text at `offset`; false when it runs past the end.
    bool text(std::uint64_t offset, std::string& value) const {
        if (offset >= bytes_.size()) return false;
        const auto* start = bytes_.data() + offset;
        // The search is bounded by the bytes left, so a string with no terminator before the end
        // fails instead of reading past the buffer.
        const void* end = std::memchr(start, 0, bytes_.size() - offset);
        if (!end) return false;
        value.assign(reinterpret_cast<const char*>(start), static_cast<const unsigned char*>(end) - start);
        return true;
    }

private:
    const std::vector<unsigned char>& bytes_;
};

// The file offset of a virtual address, through the loadable segments.
bool fileOffset(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, std::uint64_t& offset) {
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        // Only p_filesz counts, so an address in a segment's zero-filled tail has no file offset;
        // e.g. vaddr 0x1000, offset 0x400, filesz 0x200 maps 0x1080 to 0x480 and refuses 0x1200.
        if (address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
            offset = segment.p_offset + (address - segment.p_vaddr);
            return true;
        }
    }
    return false;
}

}  // namespace

bool looksLikeElf(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

bool readElfFile(const std::vector<unsigned char>& bytes, ElfFile& file, std::string& error) {
    // Reset first so a failed read leaves no fields from an earlier call.
    file = ElfFile();
    const Bytes in(bytes);
    Elf64_Ehdr header;
    if (!looksLikeElf(bytes) || !in.read(0, header) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_X86_64) {
        error = "not a 64-bit x86-64 ELF file";
        return false;
    }
    // Set before the remaining checks so every bare `return false` below carries this message; it
    // is cleared only on success.
    error = "is cut short or points outside itself";
    // Entries are read as Elf64_Phdr, so any other entry size would misplace every header after
    // the first.
    if (header.e_phentsize != sizeof(Elf64_Phdr)) return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!in.read(header.e_phoff + i * sizeof(Elf64_Phdr), segments[i])) return false;

    const Elf64_Phdr* dynamicSegment = nullptr;
    for (const Elf64_Phdr& segment : segments)
        if (segment.p_type == PT_DYNAMIC) dynamicSegment = &segment;
    if (!dynamicSegment) {
        error = "has no dynamic section (a static program)";
        return false;
    }

    std::vector<Elf64_Dyn> entries;
    // Stops at DT_NULL or at the end of the segment's file bytes, whichever comes first; a
    // trailing partial entry is ignored.
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamicSegment->p_filesz; at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!in.read(dynamicSegment->p_offset + at, entry)) return false;
        if (entry.d_tag == DT_NULL) break;
        entries.push_back(entry);
    }
    std::uint64_t stringTable = 0, stringTableSize = 0, verneedAddress = 0, verneedCount = 0;
    bool hasStrings = false;
    // A separate pass before resolving names, because DT_NEEDED and the others may come before
    // DT_STRTAB in the entries.
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag == DT_STRTAB) {
            if (!fileOffset(segments, entry.d_un.d_ptr, stringTable)) return false;
            hasStrings = true;
        }
        if (entry.d_tag == DT_STRSZ) stringTableSize = entry.d_un.d_val;
        if (entry.d_tag == DT_VERNEED) verneedAddress = entry.d_un.d_ptr;
        if (entry.d_tag == DT_VERNEEDNUM) verneedCount = entry.d_un.d_val;
    }
    // Without DT_STRSZ the size stays 0, so every later name lookup fails and any file with a
    // needed library or version record is refused.
    if (!hasStrings || !in.has(stringTable, stringTableSize)) return false;
    auto name = [&](std::uint64_t offset, std::string& value) {
        // The offset must lie inside the table, but the text itself only has to end somewhere
        // before the end of the file.
        return offset < stringTableSize && in.text(stringTable + offset, value);
    };

    for (const Elf64_Dyn& entry : entries) {
        std::string value;
        switch (entry.d_tag) {
        case DT_NEEDED:
            if (!name(entry.d_un.d_val, value)) return false;
            // needed keeps file order; a repeated DT_SONAME, DT_RPATH or DT_RUNPATH overwrites the
            // earlier value.
            file.needed.push_back(value);
            break;
        case DT_SONAME:
            if (!name(entry.d_un.d_val, file.soname)) return false;
            break;
        case DT_RPATH:
            if (!name(entry.d_un.d_val, file.rpath)) return false;
            break;
        case DT_RUNPATH:
            if (!name(entry.d_un.d_val, file.runpath)) return false;
            break;
        default:
            break;
        }
    }

    if (verneedCount > 0) {
        std::uint64_t at = 0;
        if (!fileOffset(segments, verneedAddress, at)) return false;
        // Each library's record, then its versions; the counts bound the walk.
        for (std::uint64_t i = 0; i < verneedCount; ++i) {
            Elf64_Verneed need;
            if (!in.read(at, need)) return false;
            std::string library;
            if (!name(need.vn_file, library)) return false;
            // vn_aux and vn_next are relative to this record and vna_next to the current aux
            // record; a zero link ends its chain even before the count is reached.
            std::uint64_t auxAt = at + need.vn_aux;
            for (unsigned j = 0; j < need.vn_cnt; ++j) {
                Elf64_Vernaux aux;
                if (!in.read(auxAt, aux)) return false;
                std::string version;
                if (!name(aux.vna_name, version)) return false;
                file.versions.push_back({library, version});
                if (aux.vna_next == 0) break;
                auxAt += aux.vna_next;
            }
            if (need.vn_next == 0) break;
            at += need.vn_next;
        }
    }
    error.clear();
    return true;
}
