#pragma once
// The range of one clip's animation events crossed in a frame, as the clip playables of an
// animator report it; the animator fires the events after the root-motion pass.
#include <cstddef>
#include <cstdint>

#include "animation/playables/AnimatorStateInfo.h"

class AnimationClip;

struct ClipEventInfo
{
    AnimationClip* m_Clip = nullptr;
    float m_Time = 0;
    float m_PreviousTime = 0;
    AnimatorStateInfo m_StateInfo;
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0;
    float m_Speed = 0;
    bool m_EndInclusive = true; // an event exactly at m_Time fires
};
static_assert(sizeof(ClipEventInfo) == 72 && offsetof(ClipEventInfo, m_StateInfo) == 16 && offsetof(ClipEventInfo, m_EndInclusive) == 64,
              "the clip event record");
