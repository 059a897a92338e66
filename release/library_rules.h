#pragma once

#include <string>

// What the machines a release is made for provide by themselves: the system
// libraries of a stock desktop Linux and of Windows (the lists beside this
// file), and the newest symbol versions of the C and C++ runtimes that such a
// Linux has (glibc 2.35 and GCC 12's runtimes, as Ubuntu 22.04 LTS ships them).

// True when a stock desktop Linux has the library of that soname.
bool isLinuxSystemLibrary(const std::string& soname);

// True when a need of the library is refused outright: it may be neither
// bundled nor taken from the system (GLVND's libOpenGL.so.0, which stock
// desktops often lack; a vendor's GL driver). `why` then says so.
bool isRefusedLinuxLibrary(const std::string& soname, std::string& why);

// True when every Windows 10 and 11 installation has the DLL (letter case
// does not matter).
bool isWindowsSystemDll(const std::string& name);

// True when a stock desktop Linux provides the symbol version ("GLIBC_2.34",
// "GLIBCXX_3.4.30"). False with `why` saying what it provides instead
// ("newer than GLIBC_2.35, the newest Ubuntu 22.04 LTS has"). Versions of
// other libraries (their own, such as "ZLIB_1.2.9") are always true: the
// archive carries those libraries or the system has them.
bool isSystemVersionAvailable(const std::string& version, std::string& why);
