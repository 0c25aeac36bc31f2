#pragma once
// The source names the sound layer's failed kit calls report, the same on every build so a log
// line reads alike wherever it came from.
inline constexpr const char* kSoundManagerSource = "Modules/Audio/Public/sound/SoundManager";
inline constexpr const char* kSoundChannelSource = "Modules/Audio/Public/sound/SoundChannel";
