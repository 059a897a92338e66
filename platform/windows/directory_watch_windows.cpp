// Directory change notification on Windows: the folder opened with
// CreateFileA for listing (FILE_LIST_DIRECTORY, shared for reading, writing
// and deleting, backup semantics to open a folder, overlapped),
// ReadDirectoryChangesW over the whole subtree in overlapped mode with a
// completion routine, and SleepEx as the alertable wait in which that routine
// runs. The routine issues the next read before it walks what arrived, so
// changes that come meanwhile are collected. One handle watches the whole
// tree, folders made later included: no folder is ever left unwatched.
#include "platform/directory_watch.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

// What a watch of writes and arrivals asks for: new contents and new
// creation times (which a file made by copying or saving gets).
constexpr DWORD kWritesAndArrivals = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
// A watch of all reports adds names: files created, removed and renamed.
constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
// Bytes of notifications one read takes.
constexpr std::size_t kNotifyBytes = 16384;

// The reported name in the thread's ANSI code page, with "/" between components.
std::string narrowName(const wchar_t* name, int units) {
    std::string text;
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, name, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return text;
    text.resize(std::size_t(bytes));
    WideCharToMultiByte(CP_THREAD_ACP, 0, name, units, &text[0], bytes, nullptr, nullptr);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// A name reported in its short (8.3) form ("FILTER~1.FRA") becomes the long
// one when the file still exists; otherwise it stays as reported.
std::string longName(const std::string& root, const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.size() > 12 || last.find('~') == std::string::npos) return name;
    const std::string full = root + "\\" + name;
    char longer[MAX_PATH];
    const DWORD length = GetLongPathNameA(full.c_str(), longer, sizeof longer);
    if (length == 0 || length >= sizeof longer) return name;
    const std::size_t cut = std::string(longer).find_last_of("\\/");
    const std::string longLast = cut == std::string::npos ? std::string(longer) : std::string(longer).substr(cut + 1);
    return (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + longLast;
}

// Opens every folder below `folder` once. Wine watches a folder of a subtree
// watch only once the program has opened it (folders made later it watches
// by itself); on Windows this costs a handle per folder and changes nothing.
void openSubfolders(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == ".." ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::string path = folder + "\\" + name;
        HANDLE opened = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
        openSubfolders(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

struct DirectoryWatch::Watch {
    HANDLE directory = INVALID_HANDLE_VALUE;
    std::string root;
    DWORD filter = kWritesAndArrivals;
    Reports reports = Reports::WritesAndArrivals;
    OVERLAPPED overlapped{};
    std::vector<char> notifyBuffer;  // the pending read's; the system writes it
    bool readPending = false;
    DWORD readerThread = 0;  // the thread that issued the pending read

    // Filled by the completion routine, which runs on the waiting thread
    // inside SleepEx, for the wait in progress.
    std::vector<ReportedChange>* changes = nullptr;
    bool completed = false;
    bool overflow = false;

    // Stopping: the flag, and the thread whose wait an APC wakes.
    std::mutex stopLock;
    std::atomic<bool> stopped{false};
    HANDLE waiter = nullptr;

    bool issueRead() {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = this;  // unused by the system with a completion routine: carries the watch
        readerThread = GetCurrentThreadId();
        readPending = ReadDirectoryChangesW(directory, notifyBuffer.data(), DWORD(notifyBuffer.size()), TRUE, filter,
                                            nullptr, &overlapped, &Watch::onDirectoryChanged) != 0;
        return readPending;
    }

    void walk(const char* records, DWORD bytes) {
        DWORD offset = 0;
        for (;;) {
            if (offset + sizeof(FILE_NOTIFY_INFORMATION) > bytes) break;
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(records + offset);
            const int units = int(record->FileNameLength / sizeof(wchar_t));
            std::string name = longName(root, narrowName(record->FileName, units));
            bool reported = true;
            ChangeKind kind = ChangeKind::Written;
            switch (record->Action) {
                case FILE_ACTION_ADDED: kind = ChangeKind::Created; break;
                case FILE_ACTION_RENAMED_NEW_NAME: kind = ChangeKind::MovedIn; break;
                case FILE_ACTION_REMOVED: kind = ChangeKind::Removed; reported = reports == Reports::All; break;
                case FILE_ACTION_RENAMED_OLD_NAME: reported = false; break;
                default: break;
            }
            if (reported && changes) changes->push_back({std::move(name), kind});
            if (record->NextEntryOffset == 0) break;
            offset += record->NextEntryOffset;
        }
    }

    static void CALLBACK onDirectoryChanged(DWORD error, DWORD bytes, OVERLAPPED* overlapped) {
        Watch& watch = *static_cast<Watch*>(overlapped->hEvent);
        watch.readPending = false;
        watch.completed = true;
        // An aborted read (the handle closed) or 0 bytes (more changes than
        // the buffer held): no new read, the wait reports the loss.
        if (error == ERROR_OPERATION_ABORTED || error != ERROR_SUCCESS || bytes == 0) {
            watch.overflow = error != ERROR_OPERATION_ABORTED;
            return;
        }
        // The records are copied before the next read reuses the buffer.
        std::vector<char> copy(watch.notifyBuffer.begin(), watch.notifyBuffer.begin() + bytes);
        watch.issueRead();
        watch.walk(copy.data(), bytes);
    }

    static void CALLBACK onStop(ULONG_PTR) {}

    // Cancels the pending read and, on the thread that issued it, lets its
    // completion run, so the system writes nothing into the buffer after this
    // returns. The waiting thread does so before it leaves a stopped wait, so
    // a later close from another thread finds no read pending.
    void cancelRead() {
        if (directory == INVALID_HANDLE_VALUE || !readPending) return;
        CancelIoEx(directory, nullptr);
        if (GetCurrentThreadId() == readerThread)
            while (readPending) SleepEx(INFINITE, TRUE);
    }
};

DirectoryWatch::DirectoryWatch() : watch(new Watch) {}

DirectoryWatch::~DirectoryWatch() {
    close();
    if (watch->waiter) CloseHandle(watch->waiter);
}

bool DirectoryWatch::open(const std::string& path, Reports reports) {
    close();
    Watch& w = *watch;
    {
        std::lock_guard<std::mutex> lock(w.stopLock);
        if (!w.waiter)
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &w.waiter, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
    }
    if (path.empty() || path.size() >= MAX_PATH) return false;
    w.directory = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (w.directory == INVALID_HANDLE_VALUE) return false;
    w.root = path;
    w.reports = reports;
    w.filter = reports == Reports::All ? kWritesAndArrivals | kNames : kWritesAndArrivals;
    w.overflow = false;
    // The first read goes out at once: the system collects changes for the
    // handle from then on, also while nobody waits yet.
    w.notifyBuffer.assign(kNotifyBytes, 0);
    w.issueRead();
    openSubfolders(path);
    return true;
}

DirectoryWatch::Wait DirectoryWatch::waitForChanges(std::vector<char>&, std::vector<ReportedChange>& changes) {
    Watch& w = *watch;
    if (w.directory == INVALID_HANDLE_VALUE) {
        while (!w.stopped.load()) SleepEx(INFINITE, TRUE);
        return Wait::Stopped;
    }
    if (!w.readPending && !w.issueRead()) return w.stopped.load() ? Wait::Stopped : Wait::Overflow;
    w.changes = &changes;
    w.completed = false;
    while (!w.completed && !w.stopped.load()) SleepEx(INFINITE, TRUE);
    w.changes = nullptr;
    if (w.stopped.load()) {
        w.cancelRead();
        return Wait::Stopped;
    }
    if (w.overflow) return Wait::Overflow;
    return Wait::Changes;
}

std::vector<UnwatchedFolder> DirectoryWatch::takeUnwatchedFolders() { return {}; }

DirectoryWatch::Wait DirectoryWatch::waitForDirectory(const std::string& path, std::vector<char>&) {
    // Looked for four times a second, in an alertable wait that stop() ends.
    while (!watch->stopped.load()) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Wait::Changes;
        SleepEx(250, TRUE);
    }
    return Wait::Stopped;
}

void DirectoryWatch::close() {
    Watch& w = *watch;
    w.cancelRead();
    if (w.directory != INVALID_HANDLE_VALUE) CloseHandle(w.directory);
    w.directory = INVALID_HANDLE_VALUE;
}

void DirectoryWatch::stop() {
    Watch& w = *watch;
    std::lock_guard<std::mutex> lock(w.stopLock);
    w.stopped.store(true);
    // Wakes the alertable wait of the watching thread.
    if (w.waiter) QueueUserAPC(&Watch::onStop, w.waiter, 0);
}

// The relative name: CreateFileA resolves it against the process's current
// directory, which the system keeps in UTF-16, so a folder named in any
// language leads to Data. (GetCurrentDirectoryA turns letters outside the
// ANSI code page into "?", and std::filesystem's UTF-8 form is misread by
// every ANSI call.) The programs never change their current directory.
std::string watchPathInCurrentDirectory(const std::string& name) { return name; }
