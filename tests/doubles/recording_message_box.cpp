#include "doubles/recording_message_box.h"

#include <mutex>

#include "platform/message_box.h"

namespace {
std::mutex messagesMutex;
}

std::vector<std::string>& shownMessages() {
    static std::vector<std::string> messages;
    return messages;
}

void showMessageBox(const char* text) {
    std::lock_guard<std::mutex> lock(messagesMutex);
    shownMessages().push_back(text);
}
