/*
 * Runs a frame by walking three constant lists of slot numbers and calling the function stored in
 * each slot, skipping null ones. The middle list repeats while the time manager grants fixed
 * steps. Per-frame flags that the steps query, such as whether the world runs, are kept here too.
 */
#include "player/loop/PlayerLoop.h"

#include <iterator>

#include "core/logging/Log.h"
#include "core/threads/Thread.h"
#include "objects/base/Object.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/PlayerShell.h"
#include "player/time/TimeManager.h"

namespace
{
PlayerLoopSlots gSlots = {};

bool gInsideFrame = false;
bool gWorldRunning = false;
bool gRendersFrame = true;
int32_t gTargetFrameRate = -1;

// The call order: not the numeric order of the slots.
constexpr int kBeforeFixedSlots[] = {
    0, 1, 3, 2, 4, 5, 6, 8, 9, 10, 11,                                   // frame start
    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 36, // early update
    28, 29, 30, 31, 32, 33, 34, 35, 37,
};
constexpr int kFixedSlots[] = {38, 51, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
constexpr int kAfterFixedSlots[] = {
    52, 53, 54, 55, 60, 56, 57, 58, 59,                                   // after fixed
    61, 63, 62, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73,                   // update
    74, 75, 80, 81, 112, 76, 77, 78, 82, 83, 84, 85, 86, 87, 88, 89, 90, // late update
    91, 79, 92, 93, 113,
    94, 95, 96, 97, 98,                                                   // render
    99, 111, 101, 102, 114, 103, 104, 105, 106, 107, 108, 109, 110,       // frame end
};
// Slots 0 to 114 without 7 and 100 make 113: 37 before, 14 fixed and 62 after. This checks the
// total only, so a slot moved between lists must be removed from its old place.
static_assert(std::size(kBeforeFixedSlots) + std::size(kFixedSlots) + std::size(kAfterFixedSlots) == 113,
              "the loop calls 113 slots");

template<size_t N>
void CallSlots(const int (&slots)[N])
{
    for (int slot : slots)
        if (PlayerLoopStep step = gSlots.steps[slot])
            step();
}

bool StepFixedTime()
{
    TimeManager* time = GetTimeManager();
    // Without a time manager the answer is false, so the frame runs no fixed block instead of
    // looping for ever.
    return time != nullptr && time->StepFixedTime();
}

// Cleared however the frame is left.
struct FrameGuard
{
    FrameGuard() { gInsideFrame = true; }
    ~FrameGuard() { gInsideFrame = false; }
};
} // namespace

PlayerLoopSlots& GetPlayerLoopSlots() { return gSlots; }

void PlayerLoop()
{
    // Returns before the guard is created; otherwise the nested call's guard would clear the flag
    // while the outer frame is still running.
    if (gInsideFrame)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, "", __LINE__, kLogError);
        return;
    }
    FrameGuard guard;
    // Read once before any step, so all steps of the frame get the same answer even if the world
    // stops midway.
    gWorldRunning = IsGameWorldRunning();
    CallSlots(kBeforeFixedSlots);
    while (StepFixedTime())
        CallSlots(kFixedSlots);
    CallSlots(kAfterFixedSlots);
}

bool IsPlayerLoopWorldRunning() { return gWorldRunning; }
bool IsPlayerLoopRenderingFrame() { return gRendersFrame; }
// Not latched like the world flag: a change during a frame applies to the steps still to come.
void SetPlayerLoopRendersFrame(bool renders) { gRendersFrame = renders; }

void SetTargetFrameRate(int32_t framesPerSecond)
{
    // Stored before the shell is told, so a query made during the notification already gets the
    // new rate.
    gTargetFrameRate = framesPerSecond;
    GetPlayerShell().NotifyFramerateChange(framesPerSecond);
}

int32_t GetTargetFrameRate() { return gTargetFrameRate; }

void WaitForPreloadPoll() { Thread::Sleep(0.01); }
