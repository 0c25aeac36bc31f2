#pragma once
// What an animator reports of a state: its identifying hashes, where it is and how fast it
// plays. Scripts receive it by value; clip playables carry one for the state they play.
#include <cstdint>

struct AnimatorStateInfo
{
    int32_t m_Name = 0;     // name hash
    int32_t m_Path = 0;     // path hash
    int32_t m_FullPath = 0; // full path hash
    float m_NormalizedTime = 0;
    float m_Length = 0;
    float m_Speed = 0;
    float m_SpeedMultiplier = 0;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "nine 4-byte fields");
