#pragma once

#include <string>
#include <vector>

// What the dynamic loader reads from a 64-bit x86 ELF file: the libraries it
// needs, where it looks for them, and the symbol versions it asks of each.

struct ElfVersionNeed {
    std::string library;  // "libc.so.6"
    std::string version;  // "GLIBC_2.34"
};

struct ElfFile {
    std::string soname;                  // empty for a program
    std::vector<std::string> needed;     // DT_NEEDED, in file order
    std::string rpath;                   // DT_RPATH (searched for every library of the program)
    std::string runpath;                 // DT_RUNPATH (searched for this file's own needs only)
    std::vector<ElfVersionNeed> versions;  // every version the file asks of a library
};

// True when the bytes start like an ELF file (of any kind).
bool looksLikeElf(const std::vector<unsigned char>& bytes);

// Reads a 64-bit little-endian x86-64 ELF file with a dynamic section. False
// with `error` saying why for anything else ("not a 64-bit x86-64 ELF file",
// "has no dynamic section", "is cut short") or for a table that points
// outside the file.
bool readElfFile(const std::vector<unsigned char>& bytes, ElfFile& file, std::string& error);
