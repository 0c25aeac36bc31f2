// Fuzz target: an AudioSource read from arbitrary bytes by the stream reader and by the
// converting reader with the tree of a stored version (1 to 4, chosen by the first byte), then
// made consistent and checked: settings in their ranges, every curve with a key, roll-off in
// [0, 1] at every distance.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/sources/AudioSource.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

// The fields of version-1 data, for that version's tree.
class FuzzLegacyAudioSource : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(FuzzLegacyAudioSource, Behaviour)
public:
    FuzzLegacyAudioSource(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order, names and alignment of these calls become the version 1 tree, so changing
        // them changes how the old bytes are matched to fields. The values themselves do not
        // matter, which is why one flag can stand for two stored fields.
        Super::Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(flag, "m_PlayOnAwake");
        // The flag takes one byte. Aligning after it puts the floats that follow on a four-byte
        // boundary.
        transfer.Align();
        // The name is picked by comparing addresses, so the loop writes five floats in list order.
        // For &minVolume the first two tests fail and the third gives "m_MinVolume"; factor
        // matches none and takes the last name.
        for (float* value : {&volume, &pitch, &minVolume, &maxVolume, &factor})
            transfer.Transfer(*value, value == &volume      ? "m_Volume"
                                      : value == &pitch     ? "m_Pitch"
                                      : value == &minVolume ? "m_MinVolume"
                                      : value == &maxVolume ? "m_MaxVolume"
                                                            : "m_RolloffFactor");
        transfer.Transfer(flag, "Loop");
        transfer.Align();
    }
    // There is nothing to join or leave, as the object exists only until its tree has been
    // generated.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    ObjectReferenceField<AudioClip> clip;
    bool flag = false;
    float volume = 1.0f, pitch = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, factor = 1.0f;
};

// Has to run during the object model's set-up, before Produce is asked for this type.
void FuzzLegacyAudioSource::RegisterClass()
{
    RegisterObjectClass<FuzzLegacyAudioSource>(
        ObjectClassDescription{"FuzzLegacyAudioSource", "", 9399, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(FuzzLegacyAudioSource)

namespace
{
int SilentSourceHook(int, const char*, va_list)
{
    return 0;
}

// False for NaN, since both comparisons fail, so callers treat NaN as out of range.
bool InRange(float x, float lo, float hi)
{
    return x >= lo && x <= hi;
}

void Check(AudioSource& source)
{
    source.CheckConsistency();
    // The distances have no fixed upper limit. They are tested as !(a >= b) so that a NaN in
    // either one aborts as well.
    if (!InRange(source.GetVolume(), 0.0f, 1.0f) || source.GetPriority() < 0 || source.GetPriority() > 256 ||
        !InRange(source.GetPitch(), -3.0f, 3.0f) || !InRange(source.GetDopplerLevel(), 0.0f, 5.0f) ||
        !(source.GetMinDistance() >= 0.0f) || !(source.GetMaxDistance() >= source.GetMinDistance()))
        abort();
    for (const AnimationCurve* curve : {&source.GetRolloffCurve(), &source.GetPanLevelCurve(), &source.GetSpreadCurve(),
                                        &source.GetReverbZoneMixCurve()})
        if (curve->GetKeyCount() == 0)
            abort();
    // Besides ordinary distances this tries a huge, a negative, an infinite and a NaN one. The
    // result must stay in [0, 1] for all of them, whatever roll-off mode and curve the input
    // chose.
    for (float distance : {0.0f, 0.5f, 1.0f, 100.0f, 1e30f, -1.0f, INFINITY, NAN})
        if (!InRange(source.Rolloff(distance), 0.0f, 1.0f))
            abort();
}

// Indexed directly by version, so 1 to 4 are filled and slot 0 stays empty.
TypeTree gTrees[5];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] {
            RegisterAudioClasses();
            FuzzLegacyAudioSource::RegisterClass();
        });
        Object* legacy = Object::Produce(TypeOf<FuzzLegacyAudioSource>(), TypeOf<FuzzLegacyAudioSource>(), 0,
                                         kMemBaseObject, kCreateObjectDefault);
        // Only version 1 needs the legacy class. Its tree is kept in the global, so the object can
        // go at once.
        GenerateObjectTypeTree(*legacy, gTrees[1], 0);
        DestroySingleObject(legacy);
        Object* current =
            Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault);
        for (int version = 2; version <= 4; ++version)
        {
            GenerateObjectTypeTree(*current, gTrees[version], 0);
            // Versions 2 to 4 share the current fields and differ only in the number on the root
            // node. It is stamped after generation, and it is what tells the converting reader
            // which stored version it has.
            gTrees[version].m_Nodes[0].m_Version = version;
        }
        DestroySingleObject(current);
        started = true;
    }
    // The version byte must exist before data[0] is read. A single byte is enough and leaves an
    // empty object body.
    if (size < 1)
        return 0;
    // Any byte maps to a version from 1 to 4: 0 gives 1, 3 gives 4 and 5 gives 2. The corpus
    // generator stores version - 1 to match.
    const int version = data[0] % 4 + 1;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    SetConsoleOutputHook(SilentSourceHook);
    for (bool converting : {false, true})
    {
        AudioSource* source = static_cast<AudioSource*>(
            Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault));
        source->Reset();
        // The version selects a tree for the converting reader only; the stream reader gets just
        // the bytes. Each pass has its own newly reset source, so neither sees the other's values.
        const bool read = converting ? ReadObjectConverting(*source, gTrees[version], bytes) : ReadObjectBytesExactly(*source, bytes);
        if (read)
            Check(*source);
        DestroySingleObject(source);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
