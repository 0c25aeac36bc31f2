/*
 * Each notice is one atomic flag: a Raise call sets it, and a later run takes it down and performs
 * the action. Several raises before a run therefore collapse into one action, and the order in
 * which different notices were raised is not kept.
 */
#include "shell/engine/DeferredNotices.h"

#include <atomic>

#include "objects/application/ApplicationPause.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
std::atomic<bool> gDisplayListChanged{false};
std::atomic<bool> gWillPause{false};
std::atomic<bool> gWillResume{false};
std::atomic<bool> gKeyboardShow{false};

// Clears the flag and says whether it was raised; a raise after the clear waits for the
// next pass.
bool Take(std::atomic<bool>& flag)
{
    // The exchange reads and clears in one step; a separate load and store could wipe out a raise
    // landing between them.
    return flag.exchange(false, std::memory_order_acq_rel);
}
} // namespace

void DeferredNotices::RaiseDisplayListChanged() { gDisplayListChanged.store(true, std::memory_order_release); }
void DeferredNotices::RaiseWillPause() { gWillPause.store(true, std::memory_order_release); }
void DeferredNotices::RaiseWillResume() { gWillResume.store(true, std::memory_order_release); }
void DeferredNotices::RaiseKeyboardShow() { gKeyboardShow.store(true, std::memory_order_release); }
bool DeferredNotices::IsWillPausePending() { return gWillPause.load(std::memory_order_acquire); }
bool DeferredNotices::IsWillResumePending() { return gWillResume.load(std::memory_order_acquire); }

void DeferredNotices::RunDeferredNotices()
{
    if (Take(gDisplayListChanged))
        GetShellNeighbours().FireDisplayListChanged();
    // Pause is tested before resume: with both raised since the last pass, the scripts get true,
    // then false, whichever was raised first.
    if (Take(gWillPause))
        SendApplicationPauseMessage(true);
    if (Take(gWillResume))
        SendApplicationPauseMessage(false);
}

void DeferredNotices::RunDeferredShellNotices()
{
    if (Take(gKeyboardShow))
        GetShellNeighbours().ShowKeyboard();
}
