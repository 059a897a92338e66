// The GTK message box on the X server, with a window of the test's own in the
// role of the show's full-screen window, and termination requests (SIGTERM)
// answering boxes. Each case runs in a child process: a termination request
// cannot be taken back.
#include "platform/message_box.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names clash with Xlib's macros (None, Bool).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/termination.h"

using namespace std::chrono_literals;

namespace {

// The test's own X connection: a full-screen window standing in for the
// show's, and a look at what lies on top and has the keyboard.
struct Screen {
    Display* display = XOpenDisplay(nullptr);
    Window cover = 0;

    ~Screen() {
        if (display) XCloseDisplay(display);
    }

    void coverEverything() {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        int screen = DefaultScreen(display);
        cover = XCreateWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                              DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect, &attributes);
        XMapRaised(display, cover);
        XSync(display, False);
    }

    // The viewable top-level window called "ERROR", or 0.
    Window box() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, "ERROR") == 0) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }

    // The viewable top-level window highest in the stacking order.
    Window topmost() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window top = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count; ++i) {  // bottom to top
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                top = children[i];
        }
        if (children) XFree(children);
        return top;
    }

    Window focus() {
        Window focused;
        int revert;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }
};

// Waits (up to ten seconds) until the box is on top and has the keyboard.
bool boxComesForward(Screen& screen) {
    for (int i = 0; i < 1000; ++i) {
        Window box = screen.box();
        if (box && screen.topmost() == box && screen.focus() == box) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<std::string> guardCalls;
void recordStepAside() { guardCalls.push_back("step aside"); }
void recordComeBack() { guardCalls.push_back("come back"); }

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Exit codes of the child processes below.
enum Outcome { kPassed, kNoDisplay, kNotForward, kWrongCalls, kSecondBoxWaited };

// A box shown by the guard's owner: room is made first, the box comes up above
// a full-screen window with the keyboard, SIGTERM answers it, room is given
// back, and the next box does not wait at all.
TEST_F(MessageBoxTest, BoxOfTheOwnerThreadComesForwardAndATerminationRequestAnswersIt) {
    EXPECT_EXIT(
        {
            catchTerminationRequests();
            Screen screen;
            if (!screen.display) std::_Exit(kNoDisplay);
            screen.coverEverything();
            setMessageBoxGuard(recordStepAside, recordComeBack);
            std::atomic<bool> wasForward{false};
            std::thread answer([&] {
                wasForward = boxComesForward(screen);
                guardCalls.push_back("box up");
                std::raise(SIGTERM);
            });
            showMessageBox("first");
            answer.join();
            if (!wasForward) std::_Exit(kNotForward);
            if (guardCalls != std::vector<std::string>{"step aside", "box up", "come back"}) std::_Exit(kWrongCalls);
            showMessageBox("second");  // returns at once: nobody would be there to answer it
            if (guardCalls.size() != 3) std::_Exit(kSecondBoxWaited);
            std::_Exit(kPassed);
        },
        ::testing::ExitedWithCode(kPassed), "ERROR: second");
}

// A box shown from another thread: the owner makes room only when it attends
// to boxes, and gives the room back once the box has been answered.
TEST_F(MessageBoxTest, OwnerMakesRoomForABoxOfAnotherThreadWhileItIsUp) {
    EXPECT_EXIT(
        {
            catchTerminationRequests();
            Screen screen;
            if (!screen.display) std::_Exit(kNoDisplay);
            screen.coverEverything();
            setMessageBoxGuard(recordStepAside, recordComeBack);
            std::atomic<bool> answered{false};
            std::thread watcher([&] {
                showMessageBox("from another thread");
                answered = true;
            });
            while (!screen.box()) {
                attendMessageBoxes();
                std::this_thread::sleep_for(10ms);
            }
            attendMessageBoxes();  // once room is made, more attendance changes nothing
            if (guardCalls != std::vector<std::string>{"step aside"}) std::_Exit(kWrongCalls);
            if (!boxComesForward(screen)) std::_Exit(kNotForward);
            std::raise(SIGTERM);
            while (!answered) std::this_thread::sleep_for(10ms);
            watcher.join();
            attendMessageBoxes();
            attendMessageBoxes();
            if (guardCalls != std::vector<std::string>{"step aside", "come back"}) std::_Exit(kWrongCalls);
            std::_Exit(kPassed);
        },
        ::testing::ExitedWithCode(kPassed), "");
}

// After the first request the program is ending; a second one ends it at once.
TEST(TerminationTest, SecondRequestEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchTerminationRequests();
            if (terminationRequested()) std::_Exit(1);
            std::raise(SIGTERM);
            if (!terminationRequested()) std::_Exit(2);
            std::raise(SIGINT);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
