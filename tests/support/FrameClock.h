#pragma once
// A test clock for the delayed calls (coroutine continuations, delayed invokes): the tests set
// the time and the frame count; fixed time runs with frame time.
#include "objects/delayedcall/DelayedCallManager.h"

class FrameClock : public DelayedCallTimeSource
{
public:
    double GetFixedTime() override { return time; }
    double GetFrameTime() override { return time; }
    double GetCurrentTime() override { return time; }
    int32_t GetFrameCount() override { return frame; }
    double time = 0.0;
    int32_t frame = 0;
};
