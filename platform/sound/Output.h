#pragma once
// Where the mixer's blocks go: nowhere (no sound), a WAV file, or an SDL2 audio device. The
// no-sound and WAV outputs take blocks at real-time pace when the mixer thread runs them.
#include <cstdint>

#include "sound/SoundTypes.h"

namespace sound
{
class Output
{
public:
    virtual ~Output() = default;
    virtual Result Open(int rate, int channels, SoundFormat format, unsigned int blockFrames, int numBuffers) = 0;
    // Whether the output takes another block now (real-time pace); the mixer thread sleeps
    // otherwise.
    virtual bool WantsBlock() = 0;
    virtual void Write(const float* block, unsigned int frames) = 0;
    virtual void Close() = 0;
};

// The output of a type; extra is the WAV writer's file name (null: "soundoutput.wav").
Output* CreateOutput(OutputType type, int driver, const void* extra);

// SDL2 playback devices (the SDL audio subsystem is started on first use).
int SDLDeviceCount();
bool SDLDeviceName(int index, char* name, int nameLength);
// A 16-byte identity derived from a device name.
Guid GuidFromName(const char* name);
} // namespace sound
