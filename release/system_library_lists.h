#pragma once

// The texts of linux_system_libraries.txt and windows_system_dlls.txt,
// compiled in (system_library_lists.cpp.in).
extern const char* const kLinuxSystemLibraries;
extern const char* const kWindowsSystemDlls;
