/*
 * Makes the working directory one that holds a Data folder: the current directory if it has one,
 * otherwise the folder of the program's own file.
 */
#include "platform/show_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder of the running program's file (links resolved), or "".
std::string programFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink does not terminate the text, and a result that fills the whole buffer may be cut
    // short, so both cases give "".
    if (length <= 0 || std::size_t(length) >= path.size()) return "";
    path.resize(std::size_t(length));
    const std::size_t slash = path.rfind('/');
    // A program at the root, such as "/demo", gives "/" rather than "".
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool enterFolderWithShowData() {
    if (isFolder("Data")) return true;
    const std::string folder = programFolder();
    // chdir is tried only once Data has been found there; on failure the directory stays as it
    // was.
    return !folder.empty() && isFolder(folder + "/Data") && chdir(folder.c_str()) == 0;
}
