/*
 * Holds the hook and the read-back function in two independent atomics; release stores paired with
 * acquire loads let a presenting thread that sees a pointer also see what was written before it
 * was installed.
 */
#include "gfx/shell/FrameCaptureHook.h"

#include <atomic>

namespace
{
std::atomic<FrameCaptureHook*> gHook{nullptr};
std::atomic<FrameReadBackFunction> gReadBack{nullptr};
}

void SetFrameCaptureHook(FrameCaptureHook* hook)
{
    gHook.store(hook, std::memory_order_release);
}

FrameCaptureHook* GetFrameCaptureHook()
{
    return gHook.load(std::memory_order_acquire);
}

bool IsFrameCapturePending()
{
    // Loaded once, so the null test and the call use the same pointer.
    FrameCaptureHook* hook = GetFrameCaptureHook();
    return hook != nullptr && hook->IsFrameCapturePending();
}

void CaptureFrame()
{
    if (FrameCaptureHook* hook = GetFrameCaptureHook())
        hook->CaptureFrame();
}

void SetFrameReadBack(FrameReadBackFunction readBack)
{
    gReadBack.store(readBack, std::memory_order_release);
}

FrameReadBackFunction GetFrameReadBack()
{
    return gReadBack.load(std::memory_order_acquire);
}
