// ffmpeg on Windows: ffmpeg.exe found on the PATH, started with CreateProcessA
// and an anonymous pipe as its standard input. The process is put in a job
// that ends it when the capture ends, however the capture ends.
#include "capture/video_encoder.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "capture/video_arguments.h"
#include "platform/windows/file_replace_windows.h"

namespace {

// Uses the system's text for the code, or "error N" when there is none, and strips trailing
// newlines and a period so the text can end a longer message.
std::string systemErrorText(DWORD error) {
    char text[256] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                        sizeof text, nullptr))
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) result.pop_back();
    return result;
}

// One argument as the C runtime's parser of command lines reads it back:
// quoted, with the backslashes before a quote doubled.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are written back only once the next character is known: before a quote they
        // are doubled and one more escapes the quote, so a\"b becomes a\\\"b; elsewhere they stay
        // as they were.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// A job whose processes end when its last handle closes: the capture holds
// the only one, so ffmpeg never outlives it.
HANDLE endWithCaptureJob() {
    // The job is made once per process, on the first call, and its handle is never closed, so only
    // the end of the process closes it. A failed creation returns null and the caller skips the
    // job.
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made) SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

}  // namespace

// cancel closes the input, ends a running ffmpeg and removes the temporary file.
VideoEncoder::~VideoEncoder() { cancel(); }

bool VideoEncoder::start(const std::string& videoPath, int width, int height, int fps, double from, double duration,
                         const std::string& soundtrack, std::string& error) {
    // The path is stored first so every error message below can name the video.
    path = videoPath;
    char program[MAX_PATH];
    // ffmpeg.exe is found by the system's search order and started by its full path.
    if (!SearchPathA(nullptr, "ffmpeg.exe", nullptr, sizeof program, program, nullptr)) {
        error = "cannot write " + path + ": no ffmpeg.exe on the PATH (ffmpeg is needed for --video)";
        return false;
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // The extension is kept only when the dot is not the name's first character and it is at most
    // 16 characters long: "show.mp4" keeps ".mp4", ".mp4" alone keeps none.
    const std::string extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
    char unique[32];
    std::snprintf(unique, sizeof unique, ".%lu.%lu", GetCurrentProcessId(), GetTickCount());
    // With process 4120 and tick count 98765, "out/show.mp4" gives "out/.show.mp4.4120.98765.mp4";
    // a name without a folder goes in ".", and the name part is cut at 200 characters.
    temporary = folder + "/." + name.substr(0, 200) + unique + extension;

    std::string commandLine;
    for (const std::string& argument : ffmpegArguments(width, height, fps, from, duration, soundtrack, fileUrl(temporary)))
        commandLine += (commandLine.empty() ? "" : " ") + quoted(argument);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // The pipe is made inheritable so the read end can become ffmpeg's standard input; 1 << 20
    // asks for a buffer of 1 MiB.
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 20)) {
        error = "cannot write " + path + ": cannot make a pipe: " + systemErrorText(GetLastError());
        temporary.clear();
        return false;
    }
    // Only the reading end goes to ffmpeg.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    // ffmpeg's standard output goes to NUL, opened inheritable so the child receives it.
    HANDLE nothing = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                 nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = nothing;
    // ffmpeg's error messages go to the capture's own standard error.
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command line, so it gets a writable copy ending in a null
    // character.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // Handles are inherited so the standard handles reach ffmpeg; it starts suspended so it is in
    // the job before any of its code runs.
    const bool started = CreateProcessA(program, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process) != 0;
    // The error is kept before the CloseHandle calls can change it.
    const DWORD startError = GetLastError();
    // The parent drops its copy of the read end so that, once ffmpeg exits, writes fail instead of
    // waiting for a reader.
    CloseHandle(readEnd);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(writeEnd);
        error = "cannot write " + path + ": cannot start " + program + ": " + systemErrorText(startError);
        temporary.clear();
        return false;
    }
    if (HANDLE job = endWithCaptureJob()) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    child = std::intptr_t(process.hProcess);
    // The write handle becomes a C runtime descriptor, which _close later closes together with the
    // handle; if that fails, writeFrame refuses frames and finish reports the input as broken.
    input = _open_osfhandle(std::intptr_t(writeEnd), _O_WRONLY | _O_BINARY);
    inputBroken = input < 0;
    return true;
}

bool VideoEncoder::writeFrame(const unsigned char* rgba, std::size_t bytes) {
    if (input < 0 || inputBroken) return false;
    while (bytes > 0) {
        // _write takes an unsigned count and returns an int, so each call is limited to 1 GiB.
        const unsigned chunk = bytes > (1u << 30) ? (1u << 30) : unsigned(bytes);
        const int written = _write(input, rgba, chunk);
        // Zero or a negative count is taken as ffmpeg having ended, and every later frame is
        // refused.
        if (written <= 0) {
            inputBroken = true;  // ffmpeg has ended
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
    // Closing the input ends ffmpeg's stream so it can finish before the wait without a time
    // limit.
    if (input >= 0) _close(input);
    input = -1;
    HANDLE process = HANDLE(child);
    WaitForSingleObject(process, INFINITE);
    // The status stays 1 if GetExitCodeProcess fails, which counts as a failure.
    DWORD status = 1;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    child = -1;
    // A broken input fails even with exit status 0, since frames are missing from the video.
    if (inputBroken || status != 0) {
        error = "cannot write " + path + ": ffmpeg " + (inputBroken ? "stopped taking frames" : "failed") +
                " (exit status " + std::to_string(status) + ")";
        removeTemporary();
        return false;
    }
    return true;
}

bool VideoEncoder::publish(std::string& error) {
    // The temporary name is empty after a failed start or finish, a cancel or an earlier publish.
    if (temporary.empty()) {
        error = "cannot write " + path + ": no finished video";
        return false;
    }
    // Replaces an earlier video in one step, on disk before it returns,
    // waiting a moment for a file another program holds.
    std::string why;
    if (!replaceFileRetrying(temporary, path, why)) {
        error = "cannot write " + path + ": " + why;
        removeTemporary();
        return false;
    }
    // Clearing the name keeps a later cancel or the destructor from deleting the published video.
    temporary.clear();
    return true;
}

void VideoEncoder::cancel() {
    if (input >= 0) _close(input);
    input = -1;
    // Waiting after TerminateProcess lets ffmpeg release the temporary file before it is deleted.
    if (child >= 0) {
        HANDLE process = HANDLE(child);
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
        child = -1;
    }
    removeTemporary();
}

void VideoEncoder::removeTemporary() {
    // A failed deletion is ignored; the name is cleared either way.
    if (!temporary.empty()) DeleteFileA(temporary.c_str());
    temporary.clear();
}
