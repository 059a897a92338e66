/*
 * Builds a release archive (zip or gzip-compressed tar) in a hidden temporary file beside its
 * final name, using libarchive through the Writer helper. writeArchive emits the top folder, each
 * intermediate folder once, and every file, either as literal text or copied from disk. It then
 * closes, syncs and reopens the result with verifyArchive, which checks that every entry stays
 * inside the top folder and that the set of files is exactly what was written. Writer keeps the
 * first failure's message, and any failure removes the temporary file. On success the caller
 * passes the temporary path to commitArchive, which renames it over the final name.
 */
#include "release/release_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace {

// Every entry gets the time the archive is made, so the release unpacks with
// one date throughout.
struct Writer {
    // The open libarchive write handle. header and data need it set; once it is null, fail takes
    // its reason from errno alone.
    archive* out = nullptr;
    std::string archiveName;
    // Captured once when the Writer is made, so every entry carries the same modification time.
    std::time_t now = std::time(nullptr);
    std::string error;

    // The system's reason when there is one ("No space left on device"),
    // else libarchive's.
    bool fail(const std::string& what) {
        // Example: when the write fails with ENOSPC, number is positive and the message ends "No
        // space left on device". Only when there is no positive number but libarchive has a text
        // is that text used.
        const int number = out ? archive_errno(out) : errno;
        const char* reason = out ? archive_error_string(out) : nullptr;
        error = what + ": " + (number > 0 || !reason ? std::strerror(number > 0 ? number : errno) : reason);
        return false;
    }

    bool header(const std::string& path, mode_t type, int permissions, la_int64_t size) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, permissions);
        archive_entry_set_size(entry, size);
        archive_entry_set_mtime(entry, now, 0);
        const int result = archive_write_header(out, entry);
        archive_entry_free(entry);
        // The entry is freed whether or not the header was written, since libarchive has already
        // consumed it.
        return result == ARCHIVE_OK || fail("cannot write " + archiveName + " (at " + path + ")");
    }

    bool data(const std::string& path, const void* bytes, std::size_t size) {
        // A zero-length write is skipped and counts as success. Any short write counts as failure.
        return size == 0 || archive_write_data(out, bytes, size) == la_ssize_t(size) ||
               fail("cannot write " + archiveName + " (at " + path + ")");
    }

    // Folder entries end in "/", which verifyArchive strips again before comparing names.
    bool folder(const std::string& path) { return header(path + "/", AE_IFDIR, 0755, 0); }

    bool text(const std::string& path, const std::string& content, bool executable) {
        return header(path, AE_IFREG, executable ? 0755 : 0644, la_int64_t(content.size())) &&
               data(path, content.data(), content.size());
    }

    bool copy(const std::string& path, const std::string& source, bool executable) {
        std::FILE* in = std::fopen(source.c_str(), "rb");
        if (!in) return fail("cannot read " + source);
        struct stat status;
        // Only regular files are packed. A directory or device fails with EINVAL as the reason.
        bool ok = fstat(fileno(in), &status) == 0 && S_ISREG(status.st_mode);
        if (!ok) errno = EINVAL;
        // The header declares the size fstat saw, so the data written must match it exactly.
        ok = ok ? header(path, AE_IFREG, executable ? 0755 : 0644, la_int64_t(status.st_size)) : fail("cannot read " + source);
        la_int64_t copied = 0;
        char buffer[1 << 16];
        while (ok) {
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
            if (got == 0) break;
            ok = data(path, buffer, got);
            copied += la_int64_t(got);
        }
        // The data written must equal the size declared in the header. A read error, or a file
        // that grew or shrank between fstat and reading, is reported instead of leaving an entry
        // whose length disagrees with its header.
        if (ok && (std::ferror(in) || copied != status.st_size)) {
            errno = std::ferror(in) ? EIO : EAGAIN;
            ok = fail("cannot read " + source + " (it changed while being packed)");
        }
        std::fclose(in);
        return ok;
    }
};

// The folders on the way to `path` ("a/b/c" -> "a", "a/b"), outermost first.
std::vector<std::string> foldersOf(const std::string& path) {
    std::vector<std::string> folders;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        folders.push_back(path.substr(0, slash));
    return folders;
}

// Reads the archive back: every entry lies inside `topFolder` (no absolute
// path, no ".."), and the files are exactly `expected`.
bool verifyArchive(const std::string& path, const std::string& topFolder, std::set<std::string> expected,
                   std::string& error) {
    archive* in = archive_read_new();
    // Both formats are accepted, so one reader checks either kind of archive.
    archive_read_support_format_zip(in);
    archive_read_support_format_tar(in);
    archive_read_support_filter_gzip(in);
    bool ok = archive_read_open_filename(in, path.c_str(), 1 << 16) == ARCHIVE_OK;
    if (!ok) error = std::string("cannot read it back: ") + archive_error_string(in);
    archive_entry* entry = nullptr;
    while (ok) {
        const int result = archive_read_next_header(in, &entry);
        if (result == ARCHIVE_EOF) break;
        if (result != ARCHIVE_OK) {
            error = std::string("cannot read it back: ") + archive_error_string(in);
            ok = false;
            break;
        }
        std::string name = archive_entry_pathname(entry);
        const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        // Folder entries are compared without their trailing slash, so "top/" matches topFolder.
        if (isFolder && !name.empty() && name.back() == '/') name.pop_back();
        const bool inside = name == topFolder || name.compare(0, topFolder.size() + 1, topFolder + "/") == 0;
        // An entry must be topFolder itself or start with "topFolder/". Separately, any ".." path
        // component in the middle or at the end is refused, so "top/a/.." fails even though it
        // begins inside.
        if (!inside || name.find("/../") != std::string::npos || (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)) {
            error = "the entry " + name + " would unpack outside the folder " + topFolder;
            ok = false;
        } else if (!isFolder && expected.erase(name) != 1) {
            error = "it holds " + name + ", which was not packed";
            ok = false;
        }
    }
    if (ok && !expected.empty()) {
        // Reports the first still-missing file in sorted order.
        error = "it lacks " + *expected.begin();
        ok = false;
    }
    archive_read_free(in);
    return ok;
}

}  // namespace

bool writeArchive(const std::string& finalPath, ArchiveFormat format, const std::string& topFolder,
                  const std::vector<ArchiveFile>& files, std::string& temporaryPath, std::string& error) {
    // Example: "dist/x.zip" gives the pattern "dist/.x.zip.partial-XXXXXX", and a bare "x.zip"
    // gives "./.x.zip.partial-XXXXXX". Being in the same folder keeps the later rename within one
    // file system.
    const auto slash = finalPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    std::string pattern = folder + "/." + name + ".partial-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot make a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    temporaryPath = pattern;
    // mkstemp makes the file private; the release is for everyone to read.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    Writer writer;
    writer.archiveName = finalPath;
    writer.out = archive_write_new();
    bool ok = true;
    if (format == ArchiveFormat::Zip) {
        ok = archive_write_set_format_zip(writer.out) == ARCHIVE_OK;
    } else {
        // The tar form uses the restricted pax format, with gzip added as a filter.
        ok = archive_write_set_format_pax_restricted(writer.out) == ARCHIVE_OK &&
             archive_write_add_filter_gzip(writer.out) == ARCHIVE_OK;
    }
    ok = ok && archive_write_open_fd(writer.out, fd) == ARCHIVE_OK;
    // A failed setup leaves ok false, which skips every entry. Only closing, freeing and removal
    // of the file still happen.
    if (!ok) writer.fail("cannot start " + finalPath);

    std::set<std::string> folders{topFolder}, expected;
    // `folders` already holds topFolder, so it is emitted here once and foldersOf's first result
    // never repeats it.
    ok = ok && writer.folder(topFolder);
    for (const ArchiveFile& file : files) {
        if (!ok) break;
        const std::string path = topFolder + "/" + file.path;
        for (const std::string& inner : foldersOf(path))
            if (folders.insert(inner).second) ok = ok && writer.folder(inner);
        ok = ok && (file.sourcePath.empty() ? writer.text(path, file.text, file.executable)
                                            : writer.copy(path, file.sourcePath, file.executable));
        expected.insert(path);
    }
    // Closing writes the compressed tail; a full disk may show only here.
    if (archive_write_close(writer.out) != ARCHIVE_OK && ok) ok = writer.fail("cannot write " + finalPath);
    archive_write_free(writer.out);
    // Nulling the handle makes later fail calls take their reason from errno, as set by fsync or
    // close.
    writer.out = nullptr;
    // The data is forced to disk before the file is checked and renamed into place.
    if (ok && fsync(fd) != 0) ok = writer.fail("cannot write " + finalPath);
    if (close(fd) != 0 && ok) ok = writer.fail("cannot write " + finalPath);
    // The check runs only after close, so it reads the complete file from disk.
    if (ok && !verifyArchive(temporaryPath, topFolder, expected, writer.error)) {
        writer.error = finalPath + " is not sound: " + writer.error;
        ok = false;
    }
    if (!ok) {
        error = writer.error;
        unlink(temporaryPath.c_str());
        // Cleared so that a caller given false has no path to rename or remove.
        temporaryPath.clear();
    }
    return ok;
}

bool commitArchive(const std::string& temporaryPath, const std::string& finalPath, std::string& error) {
    // rename replaces an existing file at finalPath. On failure the temporary file is removed, so
    // nothing is left behind.
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) == 0) return true;
    error = "cannot move the archive to " + finalPath + ": " + std::strerror(errno);
    unlink(temporaryPath.c_str());
    return false;
}
