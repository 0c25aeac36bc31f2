// AudioSource spatial parameters: the per-update cache (distance rules, spatial blend, spread,
// reverb send, Doppler, volume and audibility), how each value reaches a channel, the
// spatializer and ambisonic decoder records, and the roll-off the kit asks for.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/clips/AudioClip.h"
#include "audio/core/AudioLog.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/effects/SpatializerData.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundUserData.h"
#include "audio/sources/AudioSource.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "player/time/TimeManager.h"
#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"

namespace
{
constexpr float kSpeedOfSound = 340.0f;
constexpr uint64_t kSpatializerInputMixFlag = 8;

// Takes NaN as 0, since the first comparison fails. The upper bound can be raised, as the reverb
// mix does with 1.1.
float Clamp01(float x, float hi = 1.0f)
{
    return x >= 0.0f ? (x <= hi ? x : hi) : 0.0f;
}

// Relaxed order keeps each float whole but ties none to another, so a concurrent reader may pair a
// new blend with an old spread.
void StoreRelaxed(std::atomic<float>& target, float value)
{
    target.store(value, std::memory_order_relaxed);
}
} // namespace

// Uses cache.distance, so UpdateParameterCache has to set the distance before it asks for any
// curve. The value is not clamped here; the callers do that.
float AudioSource::CurveValue(const AnimationCurve& curve) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // Several keys are read at the distance as a share of MaxDistance: 125 of 500 evaluates the
    // curve at 0.25.
    if (MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(cache.distance / MaxDistance);
    // A single key is a constant at every distance. A MaxDistance of 0 or less also ends here,
    // which avoids the division and takes the first key.
    return curve.GetKey(0).value;
}

// Works from the settings alone and ignores any spatializer. UpdateParameterCache calls it first
// and then lets a spatializer replace the result.
float AudioSource::Rolloff(float distance) const
{
    float result = 1.0f;
    switch (rolloffMode)
    {
        case kRolloffLogarithmic:
        {
            float d = distance;
            const AudioManager* manager = GetAudioManager();
            const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
            // The scale stretches only the part beyond MinDistance, so the full-volume zone keeps
            // its size. With MinDistance 1, distance 11 and scale 2, d is 21 and the gain about
            // 0.048 instead of 0.091.
            if (scale != 1.0f && distance > MinDistance)
                d = MinDistance + scale * (distance - MinDistance);
            // The floor prevents a division by zero at the listener's position. Closer than
            // MinDistance the ratio exceeds 1 and the final clamp brings it back to 1.
            result = MinDistance / std::max(d, 0.000001f);
            break;
        }
        case kRolloffLinear:
            // With 1 and 500, a distance of 250.5 gives 249.5 / 499 = 0.5. Beyond MaxDistance the
            // value is negative and gets clamped to 0; bounds without a gap between them give 1.
            result = MaxDistance - MinDistance > 0.0f ? (MaxDistance - distance) / (MaxDistance - MinDistance) : 1.0f;
            break;
        case kRolloffCustom:
            result = MaxDistance > 0.0f ? rolloffCustomCurve.Evaluate(distance / MaxDistance) : 1.0f;
            break;
        // rolloffMode is a plain integer that may hold an unknown value; the result then stays 1,
        // which is no attenuation.
        default:
            break;
    }
    return Clamp01(result);
}

// The spatializer unit's user data, or null when there is no unit or it can't be asked.
// UpdateParameterCache hands it to the attenuation callback and also reads it as an
// AudioEffectInstance.
void* AudioSource::SpatializerState() const
{
    void* state = nullptr;
    if (m_SpatializerDSP == nullptr || m_SpatializerDSP->getUserData(&state) != sound::kOK)
        return nullptr;
    return state;
}

// Needs m_SpatializerDSP to be set, as it is used unchecked; the caller tests it. When the unit
// has no input connected, the mix is left alone.
void AudioSource::SetSpatializerInputMix(float gain)
{
    sound::DSPConnection* connection = nullptr;
    CheckSoundResult(m_SpatializerDSP->getInput(0, NULL, &connection), __FILE__, __LINE__, "dsp->getInput(0, NULL, &dspCon)");
    if (connection != nullptr)
        CheckSoundResult(connection->setMix(gain), __FILE__, __LINE__, "dspCon->setMix(gain)");
}

// The steps depend on their order: the distance feeds the curves and the roll-off, the blend feeds
// Doppler, and the attenuation feeds the volume. Run it before ApplyCachedParameters, which only
// copies the results to a channel.
void AudioSource::UpdateParameterCache()
{
    AudioManager* manager = GetAudioManager();
    const Transform* transform = QueryTransform();

    // 1. Position, velocity and the listener.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : cache.position;
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    Tolva::Component* body = nullptr;
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && GetRigidbodyType() != nullptr)
        body = go->QueryComponentByType(GetRigidbodyType());
    // A rigidbody's own velocity is preferred; the change in position is the fallback when the
    // object has none or there is no physics module.
    if (body != nullptr && GetIPhysics() != nullptr)
        velocity = GetIPhysics()->GetRigidbodyVelocity(*body);
    else
    {
        const TimeManager* time = GetTimeManager();
        // cache.position still holds the previous update's position here. Moving 0.5 units in 0.02
        // seconds gives 25 units per second. Without a Transform the two positions are equal and
        // the velocity is zero.
        velocity = (position - cache.position) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    // Overwrites the previous position, so this has to stay below the velocity calculation.
    cache.position = position;
    cache.velocity = velocity;
    AudioListenerEntry* entry = manager != nullptr ? manager->GetListener() : nullptr;
    const AudioListener* listener = entry != nullptr ? entry->GetAudioListener() : nullptr;
    if (listener != nullptr)
    {
        cache.listenerToSource = position - listener->GetPosition();
        cache.distance = Magnitude(cache.listenerToSource);
        cache.relativeVelocity = velocity - listener->GetVelocity();
    }
    else
    {
        cache.distance = 0.0f;
        cache.relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // A direction of length 1 together with zero relative velocity makes the Doppler step
        // below come out as no shift.
        cache.listenerToSource = Vector3f(0.0f, 0.0f, 1.0f);
    }

    // 2-4. Spatial blend, spread, pan, distances and the reverb send.
    cache.spatialBlendLevel = Clamp01(CurveValue(panLevelCustomCurve));
    // The curve holds a share of the full circle: 0.5 becomes 180 degrees.
    cache.spread = Clamp01(CurveValue(spreadCustomCurve)) * 360.0f;
    cache.stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    cache.minDistance = MinDistance;
    cache.maxDistance = MaxDistance;
    cache.reverbZoneMix = BypassReverbZones ? 0.0f : Clamp01(CurveValue(reverbZoneMixCustomCurve), 1.1f);
    // Mix to millibels in two ranges. Up to 1 it is logarithmic: 1 gives 0 and 0.5 gives -602.
    // Above 1 it is linear: 1.1 gives about 1000. A mix of 0 is split off because its logarithm is
    // not finite.
    if (cache.reverbZoneMix > 1.0f)
        cache.reverbRoomLevel = int32_t((cache.reverbZoneMix - 1.0f) * 10000.0f);
    else if (cache.reverbZoneMix > 0.0f)
        cache.reverbRoomLevel = int32_t(std::log10(cache.reverbZoneMix) * 2000.0f);
    else
        cache.reverbRoomLevel = -10000;

    // 5-6. Doppler, with the level the previous update stored.
    if (DopplerLevel <= 0.0f || cache.spatialBlendLevel <= 0.0f)
        cache.dopplerPitch = 1.0f;
    else
    {
        // A fresh cache holds level 0, so the first update gives a pitch of 1, and a changed
        // DopplerLevel is heard one update late.
        const float k = (manager != nullptr ? manager->GetDopplerFactor() : 1.0f) * cache.dopplerLevel;
        const float length = Magnitude(cache.listenerToSource);
        // The part of the relative velocity along the line from listener to source, positive when
        // they move apart. A source exactly at the listener has no direction and counts as 0.
        const float v = length > 0.0f ? Dot(cache.relativeVelocity, cache.listenerToSource) / length : 0.0f;
        // Moving apart at 34 with k = 1 gives 306 / 340 = 0.9; approaching gives more than 1. The
        // floor keeps the factor positive when k * v reaches the speed of sound.
        const float f = std::max((kSpeedOfSound - k * v) / kSpeedOfSound, 0.000001f);
        // Only the 3D share is shifted: a factor of 0.9 at blend 0.5 gives 0.95.
        cache.dopplerPitch = (1.0f - cache.spatialBlendLevel) + cache.spatialBlendLevel * f;
    }
    cache.dopplerLevel = DopplerLevel;

    // 7-8. Matrices and the output's channels.
    cache.sourceMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f();
    cache.listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : cache.sourceMatrix;
    cache.outputChannelCount = manager != nullptr ? manager->GetOutputChannelCount() : 2;

    // 9. Distance attenuation; a spatializer may replace it.
    float attenuation = Rolloff(cache.distance);
    void* state = SpatializerState();
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && state != nullptr)
    {
        // Loaded once, so the pointer tested for null is the one that gets called.
        SpatializerDistanceAttenuationCallback callback =
            m_SpatializerData->distanceAttenuationCallback.load(std::memory_order_relaxed);
        float out = 0.0f;
        // The callback reports success with 0; on any other answer its output is dropped and the
        // roll-off value stays.
        if (callback != nullptr && callback(state, &out, cache.distance, attenuation) == 0)
            attenuation = out;
    }
    cache.distanceAttenuation = attenuation;

    // 10. Volume and audibility.
    float v = m_Volume;
    float audibility = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        // Fades the attenuation in by the blend: 0.4 at blend 0.5 gives 0.7, and at blend 0 it
        // gives 1. The blend comes from the shared record, which ApplyCachedParameters fills, not
        // from the level computed above.
        const float g =
            (cache.distanceAttenuation - 1.0f) * m_SpatializerData->spatialBlend.load(std::memory_order_relaxed) + 1.0f;
        const AudioEffectInstance* instance = static_cast<const AudioEffectInstance*>(state);
        // The gain g goes one of three ways. With this flag the unit gets its full input and g is
        // reported only as audibility.
        if (instance != nullptr && (instance->definition->GetDefinition().flags & kSpatializerInputMixFlag) != 0)
        {
            SetSpatializerInputMix(1.0f);
            audibility = g;
        }
        else if (!SpatializePostEffects || BypassEffects)
        {
            // Here the channel volume carries g, so the audibility factor stays 1 and the distance
            // is not counted twice.
            SetSpatializerInputMix(1.0f);
            v *= g;
        }
        else
        {
            // Here g is applied where the signal enters the spatializer, after the effects, so the
            // channel volume stays free of it and the group is told through the audibility factor.
            SetSpatializerInputMix(g);
            audibility = g;
        }
    }
    // Written on every update, also without a spatializer, so that a factor left from an earlier
    // one returns to 1.
    if (m_dryGroup != nullptr)
        CheckSoundResult(m_dryGroup->setAudibilityFactor(audibility), __FILE__, __LINE__,
                         "m_dryGroup->setAudibilityFactor(audibilityFactor)");
    cache.volume = v;

    // 11.
    cache.mute = Mute;
    cache.priority = Priority;
}

// Call it for each live channel after UpdateParameterCache. A handle whose channel is gone answers
// true, so it counts as not audible.
bool AudioSource::ApplyCachedParameters(SoundChannel& handle)
{
    SoundChannelInstance* channel = handle.Get();
    if (channel == nullptr)
        return true;
    sound::DSP* decoder = channel->GetPluginDSP();
    // 1. The distance volume the roll-off callback hands the kit.
    const bool spatialized = (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr) ||
                             (decoder != nullptr && m_SpatializerData != nullptr);
    // With a spatializer the distance is already dealt with through g in UpdateParameterCache.
    // RolloffCallback then has to answer 1, or the distance would lower the sound twice.
    channel->m_DistanceAttenuation.store(spatialized ? 1.0f : cache.distanceAttenuation, std::memory_order_relaxed);

    // 2. Ambisonic attenuation.
    if (decoder != nullptr && m_AmbisonicData != nullptr)
    {
        float a = cache.distanceAttenuation;
        void* state = nullptr;
        SpatializerDistanceAttenuationCallback callback =
            m_AmbisonicData->common.distanceAttenuationCallback.load(std::memory_order_relaxed);
        float out = 0.0f;
        if (callback != nullptr && decoder->getUserData(&state) == sound::kOK && state != nullptr &&
            callback(state, &out, cache.distance, a) == 0)
            a = out;
        // The same blend formula as the spatializer's g: attenuation 0.25 gives 0.25 at blend 1
        // and 1 at blend 0. The result reaches the sound in the volume step below.
        channel->m_PluginAttenuation = (a - 1.0f) * m_AmbisonicData->common.spatialBlend.load(std::memory_order_relaxed) + 1.0f;
    }

    // 3. Position and velocity.
    const sound::Vector position{cache.position.x, cache.position.y, cache.position.z};
    const sound::Vector velocity{cache.velocity.x, cache.velocity.y, cache.velocity.z};
    channel->set3DAttributes(&position, &velocity);

    // 4. Panning: a spatializer or decoder pans itself.
    if (m_SpatializerDSP != nullptr || decoder != nullptr)
    {
        // Turns off the kit's 3D placement and centres its pan so it adds nothing to the plug-in's
        // output. A channel without a plug-in gets all three values written again by the other
        // branch.
        CheckSoundResult(channel->set3DPanLevel(0.0f), __FILE__, __LINE__, "channel.set3DPanLevel(0.0f)");
        CheckSoundResult(channel->setPan(0.0f), __FILE__, __LINE__, "channel.setPan(0.0f)");
    }
    else
    {
        CheckSoundResult(channel->set3DPanLevel(cache.spatialBlendLevel), __FILE__, __LINE__,
                         "channel.set3DPanLevel(cache.spatialBlendLevel)");
        CheckSoundResult(channel->set3DSpread(cache.spread), __FILE__, __LINE__, "channel.set3DSpread(cache.spread)");
        CheckSoundResult(channel->setPan(cache.stereoPan), __FILE__, __LINE__, "channel.setPan(cache.stereoPan)");
    }
    for (SpatializerData* data : {m_SpatializerData, m_AmbisonicData != nullptr ? &m_AmbisonicData->common : nullptr})
        if (data != nullptr)
        {
            StoreRelaxed(data->spatialBlend, cache.spatialBlendLevel);
            StoreRelaxed(data->spread, cache.spread);
            StoreRelaxed(data->stereoPan, cache.stereoPan);
        }

    // 5. Distances.
    CheckSoundResult(channel->set3DMinMaxDistance(cache.minDistance, cache.maxDistance), __FILE__, __LINE__,
                     "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)");

    // 6. Reverb: a plug-in takes the send instead of the kit.
    sound::ReverbChannelProperties props{};
    // Read first and written back below, so that only Room changes and the other reverb properties
    // keep their values.
    CheckSoundResult(channel->getReverbProperties(&props), __FILE__, __LINE__, "channel.getReverbProperties(&props)");
    bool pluginReverb = false;
    for (SpatializerData* data : {m_SpatializerData, m_AmbisonicData != nullptr ? &m_AmbisonicData->common : nullptr})
        if (data != nullptr)
        {
            StoreRelaxed(data->reverbZoneMix, cache.reverbZoneMix);
            pluginReverb = true;
        }
    props.Room = pluginReverb ? -10000 : cache.reverbRoomLevel;
    CheckSoundResult(channel->setReverbProperties(&props), __FILE__, __LINE__, "channel.setReverbProperties(&props)");

    // 7-8. Doppler and the cone refresh.
    channel->m_DopplerPitch = cache.dopplerPitch;
    channel->UpdatePitch();
    channel->RefreshConeOrientation(cache.spatializeChangeCount);

    // 9. Volume.
    channel->m_Volume = decoder != nullptr && m_AmbisonicData != nullptr ? cache.volume * channel->m_PluginAttenuation
                                                                         : cache.volume;
    // With a decoder, a cache volume of 0.8 and a plug-in attenuation of 0.25 make a channel
    // volume of 0.2.
    channel->UpdateVolume();

    // 10. Mute, priority, the spatializer flag, then whether the kit runs it virtual.
    channel->setMute(cache.mute);
    CheckSoundResult(channel->setPriority(cache.priority), __FILE__, __LINE__, "channel.setPriority(cache.priority)");
    if (m_SpatializerDSP != nullptr)
        channel->m_ChannelFlags |= 2u;
    else
        channel->m_ChannelFlags &= ~2u;
    // Starts as true, so a query that fails without writing an answer counts as virtual, like a
    // dead handle.
    bool isVirtual = true;
    CheckSoundResult(channel->isVirtual(&isVirtual), __FILE__, __LINE__, "channel->isVirtual(&isVirtual)");
    return isVirtual;
}

// Prepares the record and its parameter list first, because the decoder is attached with that
// record. The record belongs to the source, so its parameter values carry over to the decoder of
// the next channel.
void AudioSource::SetupAmbisonicDecoder(SoundChannel& handle)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    if (m_AmbisonicData == nullptr)
        m_AmbisonicData = TOLVA_NEW(AmbisonicData, kMemAudio)();
    AudioEffectDefinitionHolder* plugin = manager->FindAmbisonicDecoderPlugin(kAudioEffectFlagAmbisonicDecoder);
    // A different count means the list is new or was made for another decoder. It is refilled with
    // infinity, which marks a value as not known yet.
    if (plugin != nullptr && m_AmbisonicData->parameters.size() != plugin->GetDefinition().numParameters)
    {
        m_AmbisonicData->parameters.clear();
        for (uint32_t i = 0; i < plugin->GetDefinition().numParameters; ++i)
            m_AmbisonicData->parameters.push_back(std::numeric_limits<float>::infinity());
    }
    SoundChannelInstance* channel = handle.Get();
    // A channel keeps the decoder it has, so calling this again for the same channel changes
    // nothing on it.
    if (channel == nullptr || channel->GetPluginDSP() != nullptr)
        return;
    sound::DSP* dsp = channel->AttachPluginDSP(kAudioEffectFlagAmbisonicDecoder, m_AmbisonicData);
    if (dsp == nullptr)
    {
        AudioWarningWithContext(this, "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could "
                                      "not be created successfully. Make sure an ambisonic decoder is selected in the "
                                      "audio settings.");
        return;
    }
    // Known values go to the decoder and unknown ones are taken from it. For a list of infinity
    // and 0.5, parameter 0 is read from the decoder and parameter 1 is set to 0.5.
    for (size_t i = 0; i < m_AmbisonicData->parameters.size(); ++i)
    {
        float& value = m_AmbisonicData->parameters[i];
        if (std::isinf(value))
        {
            float current = 0.0f;
            // When the read fails the value stays infinite, so the next decoder attached is asked
            // again.
            if (dsp->getParameter(int(i), &current, nullptr, 0) == sound::kOK)
                value = current;
        }
        else
        {
            dsp->setParameter(int(i), value);
        }
    }
}

// Ignores the distance it is given and returns what ApplyCachedParameters last stored for the
// channel, so no source or curve is touched here. An unrecognised channel gets 1, no attenuation.
float AudioSource::RolloffCallback(sound::Channel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != sound::kOK || userData == nullptr)
        return 1.0f;
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    // The tag has to match before the object is cast, since user data of another kind would be
    // read as the wrong type.
    if (record->tag != SoundChannelUserDataTag() || record->object == nullptr)
        return 1.0f;
    return static_cast<const SoundChannelInstance*>(record->object)->m_DistanceAttenuation.load(std::memory_order_relaxed);
}
