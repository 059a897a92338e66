#include "platform/common/message_box_guard.h"

#include <atomic>
#include <thread>

#include "platform/message_box.h"

namespace {

// The guard and its owner. The functions and `steppedAside` are used only on
// the owner thread; other threads only compare their id with `owner`.
std::atomic<std::thread::id> owner{};
void (*stepAside)() = nullptr;
void (*comeBack)() = nullptr;
bool steppedAside = false;

// Boxes up right now that were shown from threads other than the owner.
std::atomic<int> boxesFromOtherThreads{0};

bool onOwnerThread() { return std::this_thread::get_id() == owner.load() && stepAside; }

}  // namespace

bool beginGuardedBox() {
    const bool fromOwner = onOwnerThread();
    if (fromOwner) {
        if (!steppedAside) stepAside();
        steppedAside = true;
    } else {
        ++boxesFromOtherThreads;
    }
    return fromOwner;
}

void endGuardedBox(bool fromOwner) {
    if (fromOwner) {
        // Boxes of other threads still up keep the room made; attendMessageBoxes
        // comes back after them.
        if (boxesFromOtherThreads.load() == 0) {
            comeBack();
            steppedAside = false;
            afterComingBack();
        }
    } else {
        --boxesFromOtherThreads;
    }
}

bool attendGuardedBoxes() {
    if (!onOwnerThread()) return false;
    const bool boxesUp = boxesFromOtherThreads.load() > 0;
    if (boxesUp && !steppedAside) {
        stepAside();
        steppedAside = true;
        return true;
    }
    if (!boxesUp && steppedAside) {
        comeBack();
        steppedAside = false;
        afterComingBack();
    }
    return false;
}

void setMessageBoxGuard(void (*stepAsideFunction)(), void (*comeBackFunction)()) {
    stepAside = stepAsideFunction;
    comeBack = comeBackFunction;
    steppedAside = false;
    owner.store(stepAsideFunction && comeBackFunction ? std::this_thread::get_id() : std::thread::id());
}
