// Fuzz target: arbitrary bytes opened as a sound from memory, decoded whole and locked, then
// played; and the same bytes opened as a stream and played for a few blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sound/Result.h"
#include "sound/System.h"

#include "SoundLibraryLeaks.h"

namespace
{
sound::System* FuzzSoundSystem()
{
    static sound::System* system = [] {
        sound::System* created = nullptr;
        sound::System_Create(&created);
        created->setOutput(sound::kOutputNoSound);
        // A low rate keeps tracker rendering cheap.
        created->setSoftwareFormat(8000, sound::kFormatPCMFloat, 2, 8, 1);
        created->setDSPBufferSize(256, 4);
        created->init(8, sound::kInitMixBlocks, nullptr);
        return created;
    }();
    return system;
}

// Reads every byte of a locked range in large copies, so the sanitizer checks the whole range
// at the cost of one shadow scan per copy instead of one check per byte.
void TouchWhole(const void* bytes, unsigned int length)
{
    static uint8_t scratch[1 << 16];
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (length > 0)
    {
        const unsigned int chunk = length < sizeof(scratch) ? length : static_cast<unsigned int>(sizeof(scratch));
        std::memcpy(scratch, at, chunk);
        at += chunk;
        length -= chunk;
    }
    volatile uint8_t keep = scratch[0]; // the copies must not be dropped as dead stores
    (void)keep;
}

void PlaySome(sound::System* system, sound::Sound* sound, int blocks)
{
    sound::Channel* channel = nullptr;
    if (system->playSound(sound::kChannelFree, sound, false, &channel) == sound::kOK)
    {
        channel->setFrequency(11025.0f);
        system->MixBlocks(blocks, nullptr);
        system->update();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    sound::System* system = FuzzSoundSystem();
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(size);
    const char* bytes = reinterpret_cast<const char*>(data);
    sound::Sound* sample = nullptr;
    if (system->createSound(bytes, sound::kOpenMemory | sound::kCreateSample, &info, &sample) == sound::kOK)
    {
        unsigned int length = 0;
        unsigned int rawBytes = 0;
        sample->getLength(&length, sound::kTimeUnitPCM);
        sample->getLength(&rawBytes, sound::kTimeUnitRawBytes);
        void* first = nullptr;
        void* second = nullptr;
        unsigned int firstLength = 0;
        unsigned int secondLength = 0;
        if (rawBytes > 0 &&
            sample->lock(rawBytes / 2, rawBytes, &first, &second, &firstLength, &secondLength) == sound::kOK)
        {
            TouchWhole(first, firstLength);
            TouchWhole(second, secondLength);
            sample->unlock(first, second, firstLength, secondLength);
        }
        if (length > 2)
            sample->setLoopPoints(1, sound::kTimeUnitPCM, length - 1, sound::kTimeUnitPCM);
        PlaySome(system, sample, 2);
        sample->release();
    }
    sound::Sound* stream = nullptr;
    if (system->createSound(bytes, sound::kOpenMemory | sound::kCreateStream, &info, &stream) == sound::kOK)
    {
        PlaySome(system, stream, 4);
        stream->release();
    }
    return 0;
}
