#include "capture/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "capture/linux/child_process.h"
#include "capture/video_arguments.h"

namespace {

// The process's umask, read while the program starts and has no other
// thread: umask(2) can only be read by setting it.
const mode_t creationMask = [] {
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}();

}  // namespace

VideoEncoder::~VideoEncoder() { cancel(); }

bool VideoEncoder::start(const std::string& videoPath, int width, int height, int fps, double from, double duration,
                         const std::string& soundtrack, std::string& error) {
    path = videoPath;
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    std::string extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
    // Within the system's limit of 255 bytes for a name.
    temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX" + extension;
    int fd = mkostemps(&temporary[0], int(extension.size()), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": cannot make a temporary file in " + folder + ": " + std::strerror(errno);
        temporary.clear();
        return false;
    }
    // The video gets the permission bits of the file it replaces, or those
    // of a newly made file.
    struct stat old;
    mode_t mode = stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~creationMask;
    fchmod(fd, mode);
    close(fd);

    std::vector<std::string> arguments =
        ffmpegArguments(width, height, fps, from, duration, soundtrack, fileUrl(temporary));
    ChildSetup setup;
    setup.stdinPipe = true;
    // A half-made video is of no use once the capture has gone.
    setup.parentDeathSignal = SIGKILL;
    child = startChild(arguments, setup, input, error);
    if (child < 0) {
        error = "cannot write " + path + ": " + error + " (ffmpeg is needed for --video)";
        removeTemporary();
        return false;
    }
    inputBroken = false;
    return true;
}

bool VideoEncoder::writeFrame(const unsigned char* rgba, std::size_t bytes) {
    if (input < 0 || inputBroken) return false;
    while (bytes > 0) {
        ssize_t written = write(input, rgba, bytes);
        if (written < 0) {
            if (errno == EINTR) continue;
            // EPIPE: ffmpeg has ended (the capture ignores SIGPIPE).
            inputBroken = true;
            return false;
        }
        rgba += written;
        bytes -= std::size_t(written);
    }
    return true;
}

bool VideoEncoder::finish(std::string& error) {
    if (child < 0) {
        error = "cannot write " + path + ": ffmpeg is not running";
        return false;
    }
    if (input >= 0) close(input);
    input = -1;
    int status = waitChild(child);
    child = -1;
    bool encoded = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (inputBroken || !encoded) {
        error = "cannot write " + path + ": ffmpeg " +
                (inputBroken ? "stopped taking frames" : "failed") + " (" + describeChildEnd(status) + ")";
        removeTemporary();
        return false;
    }
    return true;
}

bool VideoEncoder::publish(std::string& error) {
    if (temporary.empty()) {
        error = "cannot write " + path + ": no finished video";
        return false;
    }
    // On disk before it takes the name, so a crash cannot leave an empty
    // file under it.
    int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool flushed = fd >= 0 && fsync(fd) == 0;
    int reason = errno;
    if (fd >= 0) close(fd);
    if (!flushed || rename(temporary.c_str(), path.c_str()) != 0) {
        if (flushed) reason = errno;
        error = "cannot write " + path + ": " + std::strerror(reason);
        removeTemporary();
        return false;
    }
    temporary.clear();
    return true;
}

void VideoEncoder::cancel() {
    if (input >= 0) close(input);
    input = -1;
    if (child > 0) {
        kill(pid_t(child), SIGKILL);
        waitChild(child);
        child = -1;
    }
    removeTemporary();
}

void VideoEncoder::removeTemporary() {
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}
