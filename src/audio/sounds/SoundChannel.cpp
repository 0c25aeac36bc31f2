/*
 * Represents one playback of a sound on the main thread, from before the sound library has given
 * it a channel until that channel ends. Parameter setters store their value first, then either
 * mark it dirty or, once a channel exists, send it at once. SetFMODChannel is the turning point:
 * it ties the library channel to the instance, installs the end callback and replays what was
 * buffered. Volume, pitch and pause are kept outside the buffer and recomputed from several
 * factors. The instance dies through Stop or through the end callback, so callers hold it by a
 * SoundChannel handle and not by a raw pointer.
 */
#include "audio/sounds/SoundChannel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/core/SoundResultCheck.h"
#include "audio/sounds/SoundCheckSources.h"
#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundClipLink.h"
#include "audio/sounds/SoundManager.h"
#include "sound/Channel.h"
#include "sound/DSP.h"
#include "sound/Result.h"

SoundChannelInstance* SoundChannel::operator->() const
{
    // Each access through the handle is checked for the main thread, because the instance can be
    // destroyed there between two uses.
    AssertAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return m_Instance.Get();
}

SoundChannel SoundChannel::Create(SoundHandle handle, bool paused)
{
    AssertAudioMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    // The instance comes from the audio label, and Destroy has to delete it under the same one.
    // The handle is built from the instance's shared block, so it doesn't own the instance.
    SoundChannelInstance* instance = TOLVA_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    return SoundChannel(instance->GetBlock());
}

SoundChannelInstance::SoundChannelInstance(SoundHandle handle, bool paused)
    : m_Paused(paused)
    , m_Handle(handle)
    , m_Block(WeakPtrSharedDataOf<SoundChannelInstance>::Create(kMemAudio, this))
{
    AssertAudioMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // This record is what the library channel carries as user data. The tag lets the end callback
    // recognise it as ours before it casts the object pointer back.
    m_UserData.tag = SoundChannelUserDataTag();
    m_UserData.object = this;
    m_UserData.typeText = SoundChannelUserDataText();
    // The list nodes point back to their owner so that a list walk can get from node to channel.
    // Only the manager's list is joined here; the sound and pending nodes start outside any list.
    m_SoundNode.owner = this;
    m_PendingNode.owner = this;
    m_ManagerNode.owner = this;
    // Without a manager the channel is simply not listed, and the rest of it works the same.
    if (SoundManager* manager = GetSoundManager())
        manager->GetAllChannels().PushBack(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AssertAudioMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    // Covers destruction through the end callback, where the DSP is still held. Stop has already
    // released it and set the pointer to null, so it isn't released twice.
    if (m_PluginDSP != nullptr)
        m_PluginDSP->release();
    // The nodes are members of this object, so a list that still linked to one would be left
    // pointing into freed memory.
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // A stream clip's sound serves one playback: the clip lets it go with the channel.
    if (SoundHandle::Instance* instance = m_Handle.GetInstance())
        if ((instance->GetMode() & sound::kCreateStream) != 0 && instance->GetResource().m_Size != 0)
            if (SoundClipLink* clip = instance->GetSampleClip())
                clip->ReleaseSoundIfHeld(instance);
    // Comes last, after the lists and the clip have let go. It tells the shared block, which
    // handles may still refer to, that its target is gone.
    m_Block->TargetDestroyed();
}

void SoundChannelInstance::Destroy(SoundChannelInstance* instance)
{
    TOLVA_DELETE(instance, kMemAudio);
}

// Ends the playback and, either way, the instance: directly when there is no channel, otherwise
// through the end callback. Callers must not touch the instance after this returns.
void SoundChannelInstance::Stop()
{
    AssertAudioMainThread("void SoundChannelInstance::Stop()");
    // The DSP is released while the channel still exists, and the pointer is cleared because the
    // destructor tests it.
    if (m_PluginDSP != nullptr)
    {
        m_PluginDSP->release();
        m_PluginDSP = nullptr;
    }
    // No channel means no end callback will ever arrive, so the instance has to delete itself
    // here.
    if (m_FMODChannel == nullptr)
    {
        Destroy(this);
        return;
    }
    // The end callback destroys this instance before stop returns.
    sound::Channel* channel = m_FMODChannel;
    // After this call no member may be read. The channel was copied to a local for that reason,
    // and the check uses only its result and constants.
    CheckSoundResult(channel->stop(), kSoundChannelSource, __LINE__, "m_FMODChannel->stop()");
}

// Binds the library channel, or unbinds it when given null; after that the setters go back to
// buffering.
void SoundChannelInstance::SetFMODChannel(sound::Channel* fmodchannel)
{
    AssertAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    // A plugin DSP made before the channel existed is attached now; AttachPluginDSP handles the
    // case where the channel came first.
    if (m_PluginDSP != nullptr)
        fmodchannel->addDSP(m_PluginDSP, nullptr);
    // The user data goes in before the callback, since the callback finds this instance only
    // through it.
    SOUND_CHECK(kSoundChannelSource, fmodchannel->setUserData(&m_UserData));
    SOUND_CHECK(kSoundChannelSource, fmodchannel->setCallback(FMODChannelCallback));
    // The base frequency must be read before the buffered parameters are applied, because
    // UpdatePitch multiplies by it. Read afterwards, it would already contain the pitch factors.
    SOUND_CHECK(kSoundChannelSource, fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

sound::Result SoundChannelInstance::FMODChannelCallback(sound::Channel* fmodchannel, sound::ChannelCallbackType type,
                                                        void*, void*)
{
    // The callback may delete the instance, and the handles and lists that refer to it are used on
    // the main thread, so it must arrive there too.
    AssertAudioMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, "
                          "FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    SoundUserDataGeneric* userData = nullptr;
    SOUND_CHECK(kSoundChannelSource, fmodchannel->getUserData((void**)&userData));
    // Anything but an end event on a channel that carries our own record is ignored, and reported
    // as success.
    if (userData == nullptr || userData->tag != SoundChannelUserDataTag() || type != sound::kChannelCallbackEnd ||
        userData->object == nullptr)
        return sound::kOK;
    // The link is cut before the instance is deleted. A further callback on this channel then
    // finds null and returns, instead of deleting the same object again.
    SOUND_CHECK(kSoundChannelSource, fmodchannel->setUserData(NULL));
    Destroy(static_cast<SoundChannelInstance*>(userData->object));
    return sound::kOK;
}

// Decides whether a setter sends its value now. Without a channel it marks the bits plus kDirtyAny
// and returns false, so the setter stops and Apply sends the value later. With a channel it
// returns true.
bool SoundChannelInstance::Buffer(uint32_t bits)
{
    if (m_FMODChannel == nullptr)
    {
        m_ParameterBuffer.dirty |= bits | kDirtyAny;
        return false;
    }
    // The caller is about to send a newer value, so an older pending one is dropped. For example,
    // a PCM position still waiting for a retry doesn't overwrite the position set after it.
    m_ParameterBuffer.dirty &= ~bits;
    return true;
}

sound::Result SoundChannelInstance::set3DAttributes(const sound::Vector* pos, const sound::Vector* vel)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    // Either pointer may be null, which leaves that stored vector as it was. Only the vectors
    // supplied are marked.
    uint32_t bits = 0;
    if (pos != nullptr)
    {
        m_ParameterBuffer.pos = *pos;
        bits |= kDirtyPosition;
    }
    if (vel != nullptr)
    {
        m_ParameterBuffer.vel = *vel;
        bits |= kDirtyVelocity;
    }
    if (!Buffer(bits))
        return sound::kOK;
    sound::Result result = m_FMODChannel->set3DAttributes(pos, vel);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

sound::Result SoundChannelInstance::set3DMinMaxDistance(float min, float max)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_ParameterBuffer.minDist = min;
    m_ParameterBuffer.maxDist = max;
    if (!Buffer(kDirtyMinDistance | kDirtyMaxDistance))
        return sound::kOK;
    // A negative minimum becomes 0 and the maximum is raised to at least the minimum. So (-1, 5)
    // is sent as (0, 5), and (10, 3) as (10, 10).
    const float minDist = min > 0.0f ? min : 0.0f;
    const float maxDist = minDist < max ? max : minDist;
    sound::Result result = m_FMODChannel->set3DMinMaxDistance(minDist, maxDist);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
    return result;
}

sound::Result SoundChannelInstance::set3DPanLevel(float level)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_ParameterBuffer.panlevel = level;
    if (!Buffer(kDirtyPanLevel))
        return sound::kOK;
    // Limited to 0 to 1, so 1.4 is sent as 1.
    const float panlevel = std::min(std::max(level, 0.0f), 1.0f);
    sound::Result result = m_FMODChannel->set3DPanLevel(panlevel);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->set3DPanLevel(panlevel)");
    return result;
}

sound::Result SoundChannelInstance::set3DSpread(float angle)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_ParameterBuffer.spread = angle;
    if (!Buffer(kDirtySpread))
        return sound::kOK;
    // An angle in degrees, limited to one full turn: -20 is sent as 0 and 400 as 360.
    const float spread = std::min(std::max(angle, 0.0f), 360.0f);
    sound::Result result = m_FMODChannel->set3DSpread(spread);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->set3DSpread(spread)");
    return result;
}

sound::Result SoundChannelInstance::setChannelGroup(sound::ChannelGroup* group)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // Only the pointer is kept, so a group set before the channel exists must stay alive until the
    // buffer is applied.
    m_ParameterBuffer.group = group;
    if (!Buffer(kDirtyGroup))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setChannelGroup(group);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setChannelGroup(group)");
    return result;
}

sound::Result SoundChannelInstance::setDelay(sound::DelayType delaytype, unsigned int delayhi, unsigned int delaylo)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The type indexes the two delay arrays and shifts the dirty bits, so an out-of-range value is
    // rejected before it can reach either.
    if (delaytype < 0 || delaytype >= sound::kDelayTypeCount)
        return sound::kErrInvalidParam;
    m_ParameterBuffer.delayhi[delaytype] = delayhi;
    m_ParameterBuffer.delaylo[delaytype] = delaylo;
    // Each delay type has its own high and low bit, found by shifting the first pair by the type.
    // Both are always marked together, which lets Apply test the high one alone.
    if (!Buffer((kDirtyDelayHigh << delaytype) | (kDirtyDelayLow << delaytype)))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setDelay(delaytype, delayhi, delaylo);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
    return result;
}

sound::Result SoundChannelInstance::setMute(bool mute)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_ParameterBuffer.mute = mute;
    if (!Buffer(kDirtyMute))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setMute(mute);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setMute(mute)");
    return result;
}

sound::Result SoundChannelInstance::setPan(float pan)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_ParameterBuffer.pan = pan;
    if (!Buffer(kDirtyPan))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setPan(pan);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setPan(pan)");
    return result;
}

sound::Result SoundChannelInstance::setPriority(int priority)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_ParameterBuffer.priority = priority;
    if (!Buffer(kDirtyPriority))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setPriority(priority);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setPriority(priority)");
    return result;
}

sound::Result SoundChannelInstance::setReverbProperties(const sound::ReverbChannelProperties* reverbproperties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    // Null can't be copied into the buffer, so it goes straight to the channel, or is accepted
    // without effect when there is none. The stored properties stay as they were.
    if (reverbproperties == nullptr)
        return m_FMODChannel != nullptr ? m_FMODChannel->setReverbProperties(reverbproperties) : sound::kOK;
    m_ParameterBuffer.reverbproperties = *reverbproperties;
    if (!Buffer(kDirtyReverb))
        return sound::kOK;
    sound::Result result = m_FMODChannel->setReverbProperties(reverbproperties);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setReverbProperties(reverbproperties)");
    return result;
}

sound::Result SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_ParameterBuffer.position_pcm = position;
    if (!Buffer(kDirtyPositionPCM))
        return sound::kOK;
    // A stream may not be able to seek yet. In that case the position is marked dirty again and
    // Update repeats the seek.
    const sound::Result result = m_FMODChannel->setPosition(position, sound::kTimeUnitPCM);
    // The stream is not ready: the next frames try again.
    if (result == sound::kErrNotReady)
        m_ParameterBuffer.dirty |= kDirtyPositionPCM | kDirtyAny;
    else
        CheckSoundResult(result, kSoundChannelSource, __LINE__, "result");
    // Reports success even when the seek was put off or failed; other failures have gone through
    // the check above.
    return sound::kOK;
}

sound::Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_ParameterBuffer.loop = loop;
    if (!Buffer(kDirtyLoop))
        return sound::kOK;
    // Looping is a mode of the library channel, so the flag is translated into one of two mode
    // values.
    sound::Result result = m_FMODChannel->setMode(loop ? sound::kLoopNormal : sound::kLoopOff);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
    return result;
}

sound::Result SoundChannelInstance::getDelay(sound::DelayType delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype >= sound::kDelayTypeCount)
        return sound::kErrInvalidParam;
    // Answers from the stored values and never asks the channel, so it gives what setDelay last
    // received, sent or not. Either output may be null.
    if (delayhi != nullptr)
        *delayhi = m_ParameterBuffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_ParameterBuffer.delaylo[delaytype];
    return sound::kOK;
}

sound::Result SoundChannelInstance::getReverbProperties(sound::ReverbChannelProperties* reverbproperties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    // The stored copy is the answer while there is no channel. With one, the same structure is
    // handed on for the library to fill.
    if (reverbproperties != nullptr)
        *reverbproperties = m_ParameterBuffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return sound::kOK;
    sound::Result result = m_FMODChannel->getReverbProperties(reverbproperties);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

sound::Result SoundChannelInstance::isPlaying(bool* playing)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // An instance still waiting for its channel counts as not playing.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return sound::kOK;
    }
    sound::Result result = m_FMODChannel->isPlaying(playing);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->isPlaying(playing)");
    return result;
}

sound::Result SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    // Without a channel nothing can be heard, so the instance reports itself as virtual.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return sound::kOK;
    }
    sound::Result result = m_FMODChannel->isVirtual(isVirtual);
    CheckSoundResult(result, kSoundChannelSource, __LINE__, "m_FMODChannel->isVirtual(isVirtual)");
    return result;
}

void SoundChannelInstance::UpdateVolume()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    // No dirty bit is needed here: the factors stay in their fields, and ApplyBufferedParameters
    // calls this again once a channel is set.
    if (m_FMODChannel == nullptr)
        return;
    // The factors multiply, and the one-shot volume joins in only when bit 0 of the flags is set.
    // With 0.5, 0.5 and 1 the mix is 0.25; a one-shot volume of 0.8 brings it to 0.2.
    float mixVolume = m_Volume * m_ExtraVolume1 * m_ExtraVolume2;
    if ((m_ChannelFlags & 1u) != 0)
        mixVolume *= m_OneShotVolume;
    SOUND_CHECK(kSoundChannelSource, m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // Always computed from the base frequency and not from the current one, so repeated calls
    // don't accumulate. Pitch 1.5, Doppler 1 and a base of 44100 give 66150.
    SOUND_CHECK(kSoundChannelSource, m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    // Two independent reasons to pause: clearing one doesn't resume the channel while the other is
    // still set.
    const bool paused = m_Paused || m_PausedExtra;
    SOUND_CHECK(kSoundChannelSource, m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    // The buffered values go first and the pause state last, so a channel that is to be resumed
    // here already has its position, group, volume and pitch.
    m_ParameterBuffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::Update()
{
    AssertAudioMainThread("void SoundChannelInstance::Update()");
    // Only a position that is still pending gives this any work; other parameters are not retried
    // here.
    if (m_FMODChannel == nullptr || (m_ParameterBuffer.dirty & kDirtyPositionPCM) == 0)
        return;
    // The result is tested and not reported, because failure is expected while a stream gets
    // ready. The bit then stays set and the next call tries again.
    if (m_FMODChannel->setPosition(m_ParameterBuffer.position_pcm, sound::kTimeUnitPCM) == sound::kOK)
        m_ParameterBuffer.dirty &= ~kDirtyPositionPCM;
}

void SoundChannelInstance::RefreshConeOrientation(int32_t stamp)
{
    // Runs at most once per stamp, however often it is called with the same one. It reads the
    // orientation and writes the same value back, so the direction itself doesn't change.
    if (stamp != m_ConeRefreshStamp && m_FMODChannel != nullptr)
    {
        sound::Vector vec{};
        SOUND_CHECK(kSoundChannelSource, m_FMODChannel->get3DConeOrientation(&vec));
        SOUND_CHECK(kSoundChannelSource, m_FMODChannel->set3DConeOrientation(&vec));
    }
    // Recorded even when there was no channel to refresh.
    m_ConeRefreshStamp = stamp;
}

sound::DSP* SoundChannelInstance::AttachPluginDSP(uint64_t pluginKind, void* effectData)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return m_PluginDSP;
    AudioEffectDefinitionHolder* plugin = manager->FindAmbisonicDecoderPlugin(pluginKind);
    // The DSP is created once. A later call returns the existing one, even if it names another
    // plugin kind.
    if (plugin != nullptr && m_PluginDSP == nullptr)
        m_PluginDSP = CreateEffectDSP(*plugin, manager->GetFMODSystem(), effectData, nullptr, nullptr, nullptr);
    // With no channel yet, the DSP waits in m_PluginDSP until SetFMODChannel adds it.
    if (m_PluginDSP != nullptr && m_FMODChannel != nullptr)
        m_FMODChannel->addDSP(m_PluginDSP, nullptr);
    return m_PluginDSP;
}

// Parameter buffer --------------------------------------------------------------------------

void SoundChannelInstance::ParameterBuffer::Apply(sound::Channel* channel)
{
    AssertAudioMainThread("void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
    // kDirtyAny sums up the other bits, so an untouched buffer costs a single test.
    if ((dirty & kDirtyAny) == 0)
        return;
    dirty &= ~kDirtyAny;
    // Each entry: its test bit, the bits it clears, and the call.
    auto step = [this](uint32_t test, uint32_t clears, auto call) {
        // A parameter nobody set is skipped, which leaves the channel's own default in force
        // instead of overwriting it with the buffer's initial value.
        if ((dirty & test) == 0)
            return;
        call();
        dirty &= ~clears;
    };
    using sound::kDelayDSPClockStart;
    using sound::kDelayDSPClockEnd;
    using sound::kDelayDSPClockPause;
    step(kDirtyMute, kDirtyMute, [&] { SOUND_CHECK(kSoundChannelSource, channel->setMute(mute)); });
    step(kDirtyCallback, kDirtyCallback, [&] { SOUND_CHECK(kSoundChannelSource, channel->setCallback(callback)); });
    step(kDirtyLoop, kDirtyLoop, [&] { channel->setMode(loop ? sound::kLoopNormal : sound::kLoopOff); });
    step(kDirtyPositionPCM, kDirtyPositionPCM, [&] {
        CheckSoundResult(channel->setPosition(position_pcm, sound::kTimeUnitPCM), kSoundChannelSource, __LINE__,
                         "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    });
    step(kDirtyGroup, kDirtyGroup, [&] { SOUND_CHECK(kSoundChannelSource, channel->setChannelGroup(group)); });
    step(kDirtyPriority, kDirtyPriority, [&] { SOUND_CHECK(kSoundChannelSource, channel->setPriority(priority)); });
    step(kDirtyReverb, kDirtyReverb, [&] { SOUND_CHECK(kSoundChannelSource, channel->setReverbProperties(&reverbproperties)); });
    // Each delay type with the text its failure names.
    const std::pair<sound::DelayType, const char*> delays[] = {
        {kDelayDSPClockStart, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
                              "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])"},
        {kDelayDSPClockEnd, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
                            "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])"},
        {kDelayDSPClockPause, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
                              "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])"},
    };
    // Structured bindings can't be captured by name before C++20, hence the copies in the capture
    // list. The high bit stands for the pair, and both are cleared because one call sends both
    // halves.
    for (const auto& [type, text] : delays)
        step(kDirtyDelayHigh << type, (kDirtyDelayHigh | kDirtyDelayLow) << type, [&, type = type, text = text] {
            CheckSoundResult(channel->setDelay(type, delayhi[type], delaylo[type]), kSoundChannelSource, __LINE__, text);
        });
    step(kDirtyPan, kDirtyPan, [&] { SOUND_CHECK(kSoundChannelSource, channel->setPan(pan)); });
    // One library call carries position and velocity, so the position bit triggers it and both
    // bits are cleared.
    step(kDirtyPosition, kDirtyPosition | kDirtyVelocity,
         [&] { SOUND_CHECK(kSoundChannelSource, channel->set3DAttributes(&pos, &vel)); });
    step(kDirtyOrientation, kDirtyOrientation,
         [&] { SOUND_CHECK(kSoundChannelSource, channel->set3DConeOrientation(&orientation)); });
    // The inside-angle bit stands for all three cone settings, which travel in one call.
    step(kDirtyInsideConeAngle, kDirtyInsideConeAngle | kDirtyOutsideConeAngle | kDirtyOutsideVolume, [&] {
        SOUND_CHECK(kSoundChannelSource, channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
    });
    // The two distances also share a call, and set3DMinMaxDistance marks them together, so testing
    // the minimum is enough.
    step(kDirtyMinDistance, kDirtyMinDistance | kDirtyMaxDistance,
         [&] { SOUND_CHECK(kSoundChannelSource, channel->set3DMinMaxDistance(minDist, maxDist)); });
    step(kDirtyPanLevel, kDirtyPanLevel, [&] { SOUND_CHECK(kSoundChannelSource, channel->set3DPanLevel(panlevel)); });
    step(kDirtySpread, kDirtySpread, [&] { SOUND_CHECK(kSoundChannelSource, channel->set3DSpread(spread)); });
}
