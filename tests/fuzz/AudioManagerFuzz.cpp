// Fuzz target: the audio settings read from arbitrary bytes by the stream reader and by the
// converting reader with the class's own tree, then clamped and checked against their ranges.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/manager/AudioManager.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

namespace
{
int SilentAudioHook(int, const char*, va_list)
{
    return 0;
}

// Each float test is written as !(x >= low && x <= high) on purpose: both comparisons are false
// for NaN, so a NaN left after the clamp aborts. Written as x < low || x > high, it would let NaN
// through. The integers have no such case and are tested directly.
void CheckSettings(AudioManager& manager)
{
    manager.CheckConsistency();
    if (!(manager.GetVolume() >= 0.0f && manager.GetVolume() <= 1.0f) ||
        !(manager.GetRolloffScale() >= 0.0f && manager.GetRolloffScale() <= 10.0f) ||
        !(manager.GetDopplerFactor() >= 0.0f && manager.GetDopplerFactor() <= 10.0f) || manager.GetSpeakerMode() < 1 ||
        manager.GetSpeakerMode() > 7 || manager.GetSampleRate() < 0 || manager.GetSampleRate() > 96000 ||
        manager.GetDSPBufferSize() < 0 || manager.GetDSPBufferSize() > 8192 || manager.GetVirtualVoiceCount() < 1 ||
        manager.GetVirtualVoiceCount() > 4095 || manager.GetRealVoiceCount() < 1 || manager.GetRealVoiceCount() > 255)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process, so the flag keeps the class
    // registration to the first call.
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterAudioClasses(); });
        started = true;
    }
    SetConsoleOutputHook(SilentAudioHook);
    const std::vector<uint8_t> bytes(data, data + size);
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    // Both readers fill the same manager. Reset runs once, so the converting read starts from the
    // values the stream read and its clamp left behind. A rejected read is not checked.
    if (ReadObjectBytesExactly(*manager, bytes))
        CheckSettings(*manager);
    TypeTree tree;
    // The tree comes from the manager itself, so the stored layout it describes is that of the
    // current class.
    GenerateObjectTypeTree(*manager, tree, 0);
    if (ReadObjectConverting(*manager, tree, bytes))
        CheckSettings(*manager);
    DestroySingleObject(manager);
    SetConsoleOutputHook(nullptr);
    return 0;
}
