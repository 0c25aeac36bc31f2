#pragma once
// The 200 channels a clip can animate on the animator itself: the motion transform, the root
// (body) transform, the four IK goals, the body muscles, the finger muscles and the
// translation DoFs. Each has a fixed generic binding index and name; clip curves name their
// channel by the name's CRC-32, which this table maps back to the index.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

namespace kinetor
{
namespace animation
{
inline constexpr int32_t kGenericBindingCount = 200;
// Indices above this are human channels.
inline constexpr int32_t kLastRootGenericBinding = 13;

// Builds the names and the sorted ID table; run by the animation module's start-up.
void InitializeGenericBindingNames();
// Frees the names (the ID table stays valid); run by the module's shutdown.
void CleanupGenericBindingNames();
// The index whose name has this ID, or -1.
int32_t GetGenericBindingIndex(uint32_t id);
// The names between start-up and shutdown (empty otherwise).
const dynamic_array<core::string>& GetGenericBindingNames();
} // namespace animation
} // namespace kinetor
