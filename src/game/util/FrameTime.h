#pragma once
// Several behaviours step a fixed amount a frame, not scaled by the frame time. A frame with no
// time in it (the game paused: time scale 0) must leave them still, or a pause would move the play.
#include "api/time/Time.h"

namespace Game
{
inline bool FrameHasTime() { return TolvaEngine::Time::get_deltaTime() != 0.0f; }
} // namespace Game
