#pragma once

#include <string>
#include <vector>

// What Windows' loader reads from a 64-bit program or DLL before it runs: the
// DLLs it imports (ordinary and delay-loaded).
struct PeFile {
    bool isDll = false;
    bool guiProgram = false;           // the Windows subsystem (no console)
    std::vector<std::string> imports;  // DLL names as the file spells them, in file order
};

// Reads a PE32+ x86-64 file. False with `error` saying why for anything else
// ("not a 64-bit x86-64 Windows program or DLL") or for a table that points
// outside the file.
bool readPeFile(const std::vector<unsigned char>& bytes, PeFile& file, std::string& error);
