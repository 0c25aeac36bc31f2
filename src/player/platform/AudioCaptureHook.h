#pragma once
// The audio output's capture hook: when one is installed the output hands it every block
// it mixes, as it goes to the device. An audio output says that it does so
// (SetAudioOutputFillsCapture) when it starts; until one does, an installed hook hears
// nothing.
//
// Installed before start-up; the output calls it from its mixing thread.
#include <cstddef>
#include <cstdint>

class AudioCaptureHook
{
public:
    virtual ~AudioCaptureHook() = default;
    // Interleaved samples in [-1, 1]: frames times channels values.
    virtual void CaptureAudio(const float* samples, size_t frames, int32_t channels, int32_t sampleRate) = 0;
};

// Null removes the hook.
void SetAudioCaptureHook(AudioCaptureHook* hook);
AudioCaptureHook* GetAudioCaptureHook();
// Set by an audio output that fills the hook.
void SetAudioOutputFillsCapture(bool fills);
bool DoesAudioOutputFillCapture();
