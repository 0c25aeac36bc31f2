// AudioSource: construction defaults, the serialized form (version 4) with the reading of
// older versions, Reset and CheckConsistency (which finishes the upgrade of old data).
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/sources/AudioSource.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// Clamps with NaN taken as the low bound.
float ClampLow(float x, float lo, float hi)
{
    return x >= lo ? (x <= hi ? x : hi) : lo;
}

// Copies the keys, changes one and assigns the whole list back. The index is not checked, so the
// curve needs a key at that place.
void SetKeyValue(AnimationCurve& curve, int index, float value)
{
    std::vector<Keyframe> keys(curve.GetKeys().begin(), curve.GetKeys().end());
    keys[size_t(index)].value = value;
    curve.Assign(keys.data(), keys.data() + keys.size());
}

// An empty curve gets its default keys; a single key is clamped to the curve's range.
void CheckCurve(AnimationCurve& curve, std::initializer_list<Keyframe> defaults, float hi)
{
    // Curves with two or more keys are left alone here; their values are clamped when they are
    // evaluated. A single key of 1.5 with a bound of 1.1 becomes 1.1.
    if (curve.GetKeyCount() == 0)
        curve.Assign(defaults.begin(), defaults.end());
    else if (curve.GetKeyCount() == 1)
        SetKeyValue(curve, 0, ClampLow(curve.GetKey(0).value, 0.0f, hi));
}

// The rolloff curve of the oldest data, from its rolloff factor and volume bounds.
void BuildLegacyRolloffCurve(AnimationCurve& curve, float volume, float maxDistance, float factor, float lo, float hi)
{
    // The gain is 1 at distance 1 whatever the factor; with factor 1 it is 0.5 at distance 2.
    // Close in, a factor above 1 can make the denominator zero or negative, and the gain is then
    // taken as 1. The lower bound is applied last, so it wins over the upper one.
    auto f = [&](float t) {
        const float denominator = (t - 1.0f) * factor + 1.0f;
        const float gain = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(std::min(volume * gain, hi), lo);
    };
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, f(0.0f), 0.0f, 0.0f));
    // Doubling puts the keys close together near the source, where the gain changes fastest. For a
    // maximum of 500 they fall at 0.1, 0.2, 0.4 and so on up to 409.6, and with the two end keys
    // that makes 15.
    for (float t = 0.1f; t < maxDistance; t *= 2.0f)
    {
        const float step = t / 10.0f;
        // The slopes are differences over a tenth of the key's time, one taken before the key and
        // one after, so the curve follows the function on both sides. As t starts at 0.1, the step
        // is never zero.
        curve.AddKey(Keyframe(t, f(t), (f(t) - f(t - step)) / step, (f(t + step) - f(t)) / step));
    }
    curve.AddKey(Keyframe(maxDistance, f(maxDistance), 0.0f, 0.0f));
}
} // namespace

namespace
{
// A filter added later to a source's GameObject joins its wet group at once.
void ApplyFiltersOnAddComponent(Object* receiver, int, MessageData&)
{
    // The cast relies on the registration below, which ties this callback to the AudioSource type.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void RegisterAudioSourceMessages()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioSource>(), kDidAddComponent, &ApplyFiltersOnAddComponent,
                                                TypeOf<Tolva::Component>());
}
} // namespace

void AudioSource::RegisterClass()
{
    ObjectClassDescription description{"AudioSource", "", kAudioSourceClassID, false, false,
                                       &RegisterAudioSourceMessages, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioSource>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioSource)

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode)
    , Priority(128)
    , DopplerLevel(1.0f)
    , MinDistance(1.0f)
    , MaxDistance(500.0f)
    , Pan2D(0.0f)
    , m_Pitch(1.0f)
    , m_Volume(1.0f)
    , rolloffMode(kRolloffLogarithmic)
    , Loop(false)
    , Mute(false)
    , Spatialize(false)
    , SpatializePostEffects(false)
    , BypassEffects(false)
    , BypassListenerEffects(false)
    , BypassReverbZones(false)
    , m_PlayOnAwake(true)
{
    // Built in code and never reset, a source starts fully 3D.
    panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    // A curve with one key is constant over distance. Reset differs from this constructor: it
    // empties the curves and CheckConsistency then fills in a blend of 0, so a reset source is 2D.
    reverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    spreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

// The order of the calls and the Align steps is the stored layout, so moving, adding or removing
// one changes the format. Older versions are handled only by converting transfers.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
    {
        // Remapping concerns references to other objects only, so the two reference fields are
        // enough. A new reference field has to be added here as well as below.
        transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
        transfer.Transfer(m_audioClip, "m_audioClip");
        return;
    }
    transfer.SetVersion(kSerializeVersion);
    if constexpr (TransferFunction::kIsConverting)
    {
        // Only noted here; CheckConsistency acts on it later, when the curves are complete and the
        // clip can be asked.
        if (!transfer.IsCurrentVersion())
            m_NeedsLegacyUpgrade = true;
        // Version 1 has its own shorter list of fields, so it is read here in full and the current
        // list is skipped.
        if (transfer.IsOldVersion(1))
        {
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(Loop, "Loop");
            // Has to follow the reads of the volume, the bounds and the factor. MaxDistance is not
            // among those fields, so the curve spans the value the object already holds, 500 on a
            // newly built source.
            BuildLegacyRolloffCurve(rolloffCustomCurve, m_Volume, MaxDistance, rolloffFactor, minVolume, maxVolume);
            rolloffMode = kRolloffCustom;
            return;
        }
    }
    transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    // Pads after the single bool so that the floats that follow start aligned; the later Align
    // calls do the same after their runs of bools.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Transfer(SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    // Read as a plain integer and not range-checked in CheckConsistency; Rolloff treats an unknown
    // mode as no attenuation.
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Key times of old data are world distances; curves are evaluated at distance /
        // MaxDistance. Only a usable distance rescales: 0, negative or not finite keeps the
        // curves as they are.
        const float scale = 1.0f / MaxDistance;
        // With MaxDistance 500 a key at 250 moves to 0.5. The scale is tested too, because
        // dividing 1 by an extremely small distance can overflow to infinity.
        if (transfer.IsOldVersion(2) && MaxDistance > 0.0f && std::isfinite(MaxDistance) && std::isfinite(scale))
        {
            rolloffCustomCurve.ScaleTime(scale);
            panLevelCustomCurve.ScaleTime(scale);
            spreadCustomCurve.ScaleTime(scale);
        }
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioSource)

void AudioSource::Reset()
{
    Super::Reset();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    Priority = 128;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    Pan2D = 0.0f;
    rolloffMode = kRolloffLogarithmic;
    Loop = Mute = Spatialize = SpatializePostEffects = false;
    BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // Emptied rather than filled, so the default keys live in one place: the CheckConsistency call
    // at the end supplies them.
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        curve->Assign(nullptr, nullptr);
    // Also forgets the previous position and Doppler level, which the next UpdateParameterCache
    // would otherwise use.
    cache = AudioSourceCache();
    m_ExtensionProperties.Free();
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // A volume that is NaN becomes 0, so damaged data makes the source silent.
    m_Volume = ClampLow(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 256);
    m_Pitch = ClampLow(m_Pitch, -3.0f, 3.0f);
    DopplerLevel = ClampLow(DopplerLevel, 0.0f, 5.0f);
    // Written as a negated comparison so that NaN is caught along with negative values.
    if (!(MinDistance >= 0.0f))
        MinDistance = 0.0f;
    // Runs after MinDistance is repaired, because it builds on it. MinDistance 10 with MaxDistance
    // 5 gives a maximum just above 10, so distance / MaxDistance never divides by zero.
    if (!(MaxDistance >= MinDistance + 0.000001f))
        MaxDistance = MinDistance + 0.000001f;

    // Keys with times or values that are not finite (possible in stored data) are dropped first.
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        curve->RemoveInvalidKeys();
    // Has to come after the removal of invalid keys, which can leave a curve empty; such a curve
    // then gets its defaults here.
    CheckCurve(rolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)}, 1.0f);
    CheckCurve(panLevelCustomCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    CheckCurve(spreadCustomCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    // The bound of 1.1 matches the clamp in UpdateParameterCache, where a mix above 1 boosts the
    // reverb send.
    CheckCurve(reverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)}, 1.1f);

    // Old data: a source whose clip was not made for 3D becomes 2D without reverb send.
    if (m_NeedsLegacyUpgrade && panLevelCustomCurve.GetKeyCount() == 1)
    {
        AudioClip* clip = GetAudioClip();
        // Without a clip there is nothing to judge by, so the curves stay as they were read.
        if (clip != nullptr && !clip->IsLegacy3D())
        {
            SetKeyValue(panLevelCustomCurve, 0, 0.0f);
            // Key 0 is sure to exist, as CheckCurve has just filled the curve if it was empty.
            // With several keys only the first is set to 0.
            SetKeyValue(reverbZoneMixCustomCurve, 0, 0.0f);
        }
    }
}
