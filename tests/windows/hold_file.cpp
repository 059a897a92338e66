// hold_file PATH MILLISECONDS: holds PATH open with no sharing at all for
// that long, as a virus scanner or the search indexer does with a file that
// was just written, then lets it go. Exit status 1 when it cannot open it.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    Sleep(DWORD(std::atol(argv[2])));
    CloseHandle(file);
    return 0;
}
