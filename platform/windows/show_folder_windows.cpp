#include "platform/show_folder.h"

#include <windows.h>

#include <string>

namespace {

// Wide-character calls throughout: the folder's name may have letters that
// the ANSI code page cannot spell.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the running program's file, or an empty name.
std::wstring programFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size()) return L"";
    path.resize(length);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"" : path.substr(0, separator);
}

}  // namespace

bool enterFolderWithShowData() {
    if (isFolder(L"Data")) return true;
    const std::wstring folder = programFolder();
    return !folder.empty() && isFolder(folder + L"\\Data") && SetCurrentDirectoryW(folder.c_str());
}
