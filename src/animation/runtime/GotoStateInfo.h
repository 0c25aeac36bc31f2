#pragma once
// A layer's request to play or cross-fade to a state, owned by the controller playable;
// a fired transition writes it too, as the record that starts its destination (state ID 0).
#include <cstdint>

namespace kinetor
{
namespace animation
{
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_FixedTime = 0; // seconds
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0; // starting progress of the cross-fade, 0..1
    bool m_FixedDuration = false;
};
} // namespace animation
} // namespace kinetor
