// The file holds entries of the X authority format (Xau): a 16-bit family,
// then address, display number, protocol name and data, each a 16-bit length
// and its bytes, all big-endian. Family 0xffff with an empty address and an
// empty display number matches every connection the client makes.
#include "capture/linux/display_authority.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// With the two empty fields below, this family matches any host and display.
constexpr std::uint16_t kAnyHost = 0xffff;
constexpr char kProtocol[] = "MIT-MAGIC-COOKIE-1";
constexpr std::size_t kCookieBytes = 16;

// Big-endian: the protocol name's length 18 becomes the bytes 0x00, 0x12.
void put16(std::vector<unsigned char>& out, std::size_t value) {
    out.push_back((value >> 8) & 0xff);
    out.push_back(value & 0xff);
}

void putField(std::vector<unsigned char>& out, const void* bytes, std::size_t size) {
    put16(out, size);
    const unsigned char* first = static_cast<const unsigned char*>(bytes);
    out.insert(out.end(), first, first + size);
}

// getrandom may return fewer bytes than asked, so the loop runs until all are filled, retrying
// only on EINTR; errno is left for the caller's message.
bool randomBytes(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

}  // namespace

bool makeDisplayAuthority(std::string& path, std::string& error) {
    unsigned char cookie[kCookieBytes];
    if (!randomBytes(cookie, sizeof cookie)) {
        error = std::string("cannot make a cookie for the virtual display: ") + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> entry;
    put16(entry, kAnyHost);
    putField(entry, "", 0);  // address
    putField(entry, "", 0);  // display number
    putField(entry, kProtocol, std::strlen(kProtocol));
    putField(entry, cookie, sizeof cookie);

    const char* folder = std::getenv("TMPDIR");
    path = std::string(folder && *folder ? folder : "/tmp") + "/emberwick-capture-auth.XXXXXX";
    // mkostemp replaces the XXXXXX in place and makes the file with mode 0600; O_CLOEXEC keeps it
    // out of children started later.
    int fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0) {
        error = "cannot make an authority file for the virtual display (" + path + "): " + std::strerror(errno);
        return false;
    }
    const unsigned char* bytes = entry.data();
    std::size_t left = entry.size();
    int failure = 0;
    // write may take only part of the entry; a return of 0 counts as EIO so the loop cannot spin.
    while (left > 0 && failure == 0) {
        ssize_t written = write(fd, bytes, left);
        if (written < 0 && errno != EINTR) failure = errno;
        if (written == 0) failure = EIO;
        if (written > 0) {
            bytes += written;
            left -= std::size_t(written);
        }
    }
    // A failed close can still mean lost data, so it counts unless an earlier failure is already
    // recorded.
    if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        // On any failure the file is removed, so the caller never has to clean up after false.
        unlink(path.c_str());
        error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}
