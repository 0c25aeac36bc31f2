#pragma once
// The white flash both health components answer a hit with: passes of a step each way, the
// body shaken by the shift and back.
#include <cstdint>

namespace Game::HitFlashPattern
{
inline constexpr float kStep = 0.03f;
inline constexpr float kShift = 0.5f;
inline constexpr int32_t kPasses = 3;
} // namespace Game::HitFlashPattern
