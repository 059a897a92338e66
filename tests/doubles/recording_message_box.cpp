/*
 * Records each shown message instead of displaying it, guarding the list with a mutex that
 * snapshots share. When the thread that registered a guard shows a message, the guard steps aside
 * first. It comes back only after the record and the hook are done, outside the lock.
 */
#include "doubles/recording_message_box.h"

#include <mutex>
#include <thread>

#include "platform/message_box.h"

namespace {
std::mutex messagesMutex;
std::thread::id guardOwner;
void (*guardStepAside)() = nullptr;
void (*guardComeBack)() = nullptr;
}  // namespace

std::vector<std::string>& shownMessages() {
    static std::vector<std::string> messages;
    return messages;
}

std::vector<std::string> shownMessagesSnapshot() {
    std::lock_guard<std::mutex> lock(messagesMutex);
    return shownMessages();
}

std::function<void()>& whileMessageShown() {
    static std::function<void()> hook;
    return hook;
}

void showMessageBox(const char* text) {
    const bool fromOwner = guardStepAside && std::this_thread::get_id() == guardOwner;
    if (fromOwner) guardStepAside();
    {
        std::lock_guard<std::mutex> lock(messagesMutex);
        shownMessages().push_back(text);
        if (whileMessageShown()) whileMessageShown()();
    }
    if (fromOwner) guardComeBack();
}

// Boxes of other threads are only recorded here; they need no room.
void setMessageBoxGuard(void (*stepAside)(), void (*comeBack)()) {
    // Both functions are needed: a missing one leaves stepAside null, which showMessageBox reads
    // as no guard.
    guardStepAside = stepAside && comeBack ? stepAside : nullptr;
    guardComeBack = comeBack;
    guardOwner = std::this_thread::get_id();
}

void attendMessageBoxes() {}
