/*
 * Carries mixed float blocks to one of three sinks behind the Output interface, and lists SDL
 * playback devices. The caller opens an output, asks WantsBlock before it hands over a block with
 * Write, and ends with Close. PacedOutput has no device to ask, so it compares a count of blocks
 * with a steady clock; the WAV writer builds on it and adds the file work. SDLOutput goes by the
 * fill level of SDL's own queue instead. The SDL audio subsystem is shared by open outputs and the
 * device queries through a counted acquire and release, so each successful acquire needs one
 * release.
 */
#include "sound/Output.h"

#include <SDL.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sound/Memory.h"
#include "sound/Result.h"

namespace sound
{
namespace
{
// Takes blocks at the pace a device would, letting numBuffers blocks run ahead.
class PacedOutput : public Output
{
public:
    Result Open(int rate, int channels, SoundFormat format, unsigned int blockFrames, int numBuffers) override
    {
        // Duration of one block: 1024 frames at 48000 Hz give about 0.0213 s.
        m_BlockSeconds = double(blockFrames) / rate;
        // One less than numBuffers, because the block whose time is now running is also accepted.
        // With 4 buffers the lead is 3, so four blocks go through at the start and the fifth waits
        // one block duration.
        m_Ahead = numBuffers > 1 ? numBuffers - 1 : 0;
        m_Start = std::chrono::steady_clock::now();
        m_Blocks = 0;
        m_Channels = channels;
        m_Format = format;
        return kOK;
    }
    bool WantsBlock() override
    {
        // The steady clock does not jump when the system time is set, so the pace holds.
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
        // Blocks taken so far against blocks due by now plus the lead. A caller that falls behind
        // keeps getting true until the count has caught up, so lost time is made up in a burst.
        return double(m_Blocks) < elapsed / m_BlockSeconds + m_Ahead;
    }
    // The count is what moves the pace on, so a derived Write has to call this one or WantsBlock
    // would go on answering true.
    void Write(const float*, unsigned int) override { ++m_Blocks; }
    void Close() override {}

protected:
    double m_BlockSeconds = 0.0;
    int m_Ahead = 0;
    std::chrono::steady_clock::time_point m_Start;
    uint64_t m_Blocks = 0;
    // Kept for derived outputs; the WAV writer needs it to count samples and fill its header.
    int m_Channels = 2;
    SoundFormat m_Format = kFormatPCM16;
};

// Inherits the pacing unchanged and drops the samples, so a program without a device still runs
// its mixer in real time.
class NoSoundOutput final : public PacedOutput
{
};

// Shifts instead of copying memory, so the byte order is the same on any host: 0x11223344 becomes
// 44 33 22 11.
void PutLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutLE16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// A RIFF WAVE file of 16-bit or float samples; the sizes in the header are written on close.
class WavWriterOutput final : public PacedOutput
{
public:
    // The path is copied, so the caller's string need not outlive this call; it is cut to 1023
    // characters.
    explicit WavWriterOutput(const char* path) { std::snprintf(m_Path, sizeof(m_Path), "%s", path); }
    ~WavWriterOutput() override { Close(); }
    Result Open(int rate, int channels, SoundFormat format, unsigned int blockFrames, int numBuffers) override
    {
        // Must come before WriteHeader, which reads the channel count stored here.
        PacedOutput::Open(rate, channels, format, blockFrames, numBuffers);
        // Every format other than float is written as 16-bit samples.
        m_Float = format == kFormatPCMFloat;
        m_Rate = rate;
        m_File = std::fopen(m_Path, "wb");
        if (m_File == nullptr)
            return kErrOutputInit;
        uint8_t header[44] = {};
        // A header with a data size of zero reserves the first 44 bytes, so that samples follow it
        // and Close can overwrite it in place.
        WriteHeader(header, 0);
        if (std::fwrite(header, 1, sizeof(header), m_File) != sizeof(header))
            return kErrOutputInit;
        m_DataBytes = 0;
        return kOK;
    }
    void Write(const float* block, unsigned int frames) override
    {
        // Counted even when no file is open, so the pace does not depend on the disk.
        PacedOutput::Write(block, frames);
        if (m_File == nullptr)
            return;
        size_t samples = size_t(frames) * m_Channels;
        if (m_Float)
        {
            // Adds what fwrite reports as written, not what was asked, so a short write does not
            // inflate the size in the header.
            m_DataBytes += std::fwrite(block, sizeof(float), samples, m_File) * sizeof(float);
            return;
        }
        int16_t converted[4096];
        // Converts through a fixed stack buffer in pieces: 1024 frames of 6 channels are 6144
        // samples, done as 4096 and then 2048.
        for (size_t done = 0; done < samples;)
        {
            size_t count = samples - done < 4096 ? samples - done : 4096;
            for (size_t i = 0; i < count; ++i)
            {
                float v = block[done + i] * 32768.0f;
                // Full scale is lopsided in 16 bits: 1.0 scales to 32768 and is held to 32767,
                // while -1.0 fits as -32768. Louder input is clipped here, since the cast below
                // cannot hold it.
                v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
                converted[i] = static_cast<int16_t>(std::lrint(v));
            }
            m_DataBytes += std::fwrite(converted, sizeof(int16_t), count, m_File) * sizeof(int16_t);
            done += count;
        }
    }
    void Close() override
    {
        // Makes a second call harmless, which the destructor relies on after an explicit Close.
        if (m_File == nullptr)
            return;
        uint8_t header[44];
        WriteHeader(header, m_DataBytes);
        // The header goes last because the data size is known only now; it replaces the one
        // written by Open.
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof(header), m_File);
        std::fclose(m_File);
        m_File = nullptr;
    }

private:
    void WriteHeader(uint8_t* header, uint64_t dataBytes)
    {
        // The RIFF size field holds 36 more than the data size, so the data size is capped to keep
        // that sum within 32 bits. Longer recordings keep their samples, but the header states the
        // cap.
        uint32_t data = dataBytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : static_cast<uint32_t>(dataBytes);
        uint16_t width = m_Float ? 4 : 2;
        std::memcpy(header, "RIFF", 4);
        PutLE32(header + 4, 36 + data);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutLE32(header + 16, 16);
        // The WAVE format tag: 3 for IEEE float, 1 for integer PCM.
        PutLE16(header + 20, m_Float ? 3 : 1);
        PutLE16(header + 22, static_cast<uint16_t>(m_Channels));
        PutLE32(header + 24, static_cast<uint32_t>(m_Rate));
        // Bytes per second: 48000 Hz, 2 channels and 2 bytes give 192000.
        PutLE32(header + 28, static_cast<uint32_t>(m_Rate) * m_Channels * width);
        PutLE16(header + 32, static_cast<uint16_t>(m_Channels * width));
        PutLE16(header + 34, static_cast<uint16_t>(width * 8));
        std::memcpy(header + 36, "data", 4);
        PutLE32(header + 40, data);
    }

    char m_Path[1024];
    FILE* m_File = nullptr;
    bool m_Float = false;
    int m_Rate = 48000;
    // 64 bits wide, so the count goes on past 4 GB; only the header value is capped.
    uint64_t m_DataBytes = 0;
};

// Guards g_SDLUsers together with the start and stop of the subsystem, so one thread cannot shut
// it down while another is joining.
std::mutex g_SDLLock;
int g_SDLUsers = 0;

// Starts the SDL audio subsystem; false when no audio driver could start.
bool AcquireSDLAudio()
{
    std::lock_guard<std::mutex> lock(g_SDLLock);
    // A failed start leaves the count at zero, so the caller owes no release.
    if (g_SDLUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    ++g_SDLUsers;
    return true;
}

void ReleaseSDLAudio()
{
    std::lock_guard<std::mutex> lock(g_SDLLock);
    if (g_SDLUsers > 0 && --g_SDLUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

class SDLOutput final : public Output
{
public:
    explicit SDLOutput(int driver) : m_Driver(driver) {}
    ~SDLOutput() override { Close(); }
    Result Open(int rate, int channels, SoundFormat, unsigned int blockFrames, int numBuffers) override
    {
        if (!AcquireSDLAudio())
            return kErrOutputInit;
        // Set before the device is opened, so that Close gives the subsystem back even when the
        // opening below fails.
        m_Acquired = true;
        // A driver index past the end of the list gives a null name, which asks SDL for the
        // default device.
        const char* name = SDL_GetNumAudioDevices(0) > m_Driver ? SDL_GetAudioDeviceName(m_Driver, 0) : nullptr;
        SDL_AudioSpec want{};
        want.freq = rate;
        // The callback field stays null from the zero initialization, which puts the device in
        // queue mode, as SDL_QueueAudio requires.
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = static_cast<Uint16>(blockFrames > 65535 ? 65535 : blockFrames);
        SDL_AudioSpec have{};
        // The last argument allows no changes, so SDL converts to the hardware's format itself and
        // blocks can stay in the format asked for.
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_Device == 0)
            return kErrOutputInit;
        // The queue threshold in bytes: 1024 frames, 2 channels, 4-byte floats and 4 buffers give
        // 32768. As WantsBlock tests before a write, the queue can pass it by less than one block.
        m_QueueLimit = uint32_t(blockFrames) * channels * sizeof(float) * uint32_t(numBuffers > 0 ? numBuffers : 1);
        // SDL opens devices paused; without this the queue would fill and never drain.
        SDL_PauseAudioDevice(m_Device, 0);
        return kOK;
    }
    bool WantsBlock() override { return m_Device != 0 && SDL_GetQueuedAudioSize(m_Device) < m_QueueLimit; }
    void Write(const float* block, unsigned int frames) override
    {
        if (m_Device != 0)
            SDL_QueueAudio(m_Device, block, frames * 2 * sizeof(float));
    }
    void Close() override
    {
        // The device goes before the subsystem is released, as the release may shut SDL audio
        // down.
        if (m_Device != 0)
            SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
        if (m_Acquired)
            ReleaseSDLAudio();
        m_Acquired = false;
    }

private:
    int m_Driver;
    SDL_AudioDeviceID m_Device = 0;
    uint32_t m_QueueLimit = 0;
    bool m_Acquired = false;
};
} // namespace

// Returns an output that is not yet open, or null for a type not handled here. Only the SDL output
// looks at driver, and only the WAV writer reads extra, which must then be a C string.
Output* CreateOutput(OutputType type, int driver, const void* extra)
{
    switch (type)
    {
    case kOutputNoSound: return KitNew<NoSoundOutput>();
    case kOutputWavWriter:
        return KitNew<WavWriterOutput>(extra != nullptr ? static_cast<const char*>(extra) : "soundoutput.wav");
    case kOutputSDL: return KitNew<SDLOutput>(driver);
    default: return nullptr;
    }
}

int SDLDeviceCount()
{
    if (!AcquireSDLAudio())
        return 0;
    int count = SDL_GetNumAudioDevices(0);
    ReleaseSDLAudio();
    // SDL may answer a negative number when it cannot tell the count; callers get 0.
    return count > 0 ? count : 0;
}

bool SDLDeviceName(int index, char* name, int nameLength)
{
    if (!AcquireSDLAudio())
        return false;
    const char* deviceName = index >= 0 && index < SDL_GetNumAudioDevices(0) ? SDL_GetAudioDeviceName(index, 0) : nullptr;
    bool found = deviceName != nullptr;
    // A caller may pass no buffer just to test whether the index exists. A long name is cut to fit
    // and still terminated.
    if (found && name != nullptr && nameLength > 0)
        std::snprintf(name, size_t(nameLength), "%s", deviceName);
    // Released only after the copy, because the name belongs to SDL and may go with the subsystem.
    ReleaseSDLAudio();
    return found;
}

// Depends on the bytes of the name alone, so a device keeps its identity between runs, and two
// devices with equal names share one.
Guid GuidFromName(const char* name)
{
    // Two 64-bit FNV-1a hashes of the name with different seeds fill the 16 bytes.
    uint64_t a = 0xcbf29ce484222325ull;
    // The first seed with its 32-bit halves swapped.
    uint64_t b = 0x84222325cbf29ce4ull;
    for (const char* c = name; c != nullptr && *c != '\0'; ++c)
    {
        // The cast stops characters above 127 from being sign-extended where char is signed, which
        // would change the hash between platforms.
        a = (a ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
        b = (b ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
    }
    Guid guid;
    // The first hash fills Data1 to Data3 from its top bits down; the second fills Data4 from its
    // lowest byte up.
    guid.Data1 = static_cast<uint32_t>(a >> 32);
    guid.Data2 = static_cast<uint16_t>(a >> 16);
    guid.Data3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
    return guid;
}
} // namespace sound
