#pragma once

#include <functional>
#include <string>
#include <vector>

// The messages shown so far, in order. Tests clear it before acting.
std::vector<std::string>& shownMessages();

// A copy of them taken under the lock that showing a message holds: for
// reading while another thread (the directory watcher's) may show one.
std::vector<std::string> shownMessagesSnapshot();

// Runs while each message is "on screen", after the registered guard (if the
// message came from the guard's thread) has stepped aside and before it comes
// back. Empty by default.
std::function<void()>& whileMessageShown();
