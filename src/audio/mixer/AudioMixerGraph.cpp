// The mixer runtime's graph in the sound kit: building it from the constant, keeping it in step
// with the parameters every frame, mute and solo, bypass, suspend and resume, and tearing it
// down.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/core/SoundResultCheck.h"
#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixerMath.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "audio/mixer/AudioMixerRuntimeStorage.h"
#include "core/logging/Log.h"
#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace audiomixer;

// The plug-in definitions registered with the AudioManager, asked once per build.
struct AudioMixerPluginTable
{
    // The table belongs to the manager and is only borrowed for the length of a build.
    AudioEffectDefinitionHolder* const* holders = nullptr;
    int32_t count = 0;

    AudioMixerPluginTable()
    {
        if (AudioManager* manager = GetAudioManager())
            holders = manager->GetAudioEffectDefinitions(&count);
        // Keeps the loop in Find from touching a null table, so without a manager every plug-in
        // lookup simply fails.
        if (holders == nullptr)
            count = 0;
    }
    AudioEffectDefinitionHolder* Find(const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        // Names must match exactly, case included, and the first match wins.
        for (int32_t i = 0; i < count; ++i)
            if (std::strcmp(holders[i]->GetName(), name) == 0)
                return holders[i];
        return nullptr;
    }
};

namespace
{
// Kit failures of the graph are printed with this source name and go on.
constexpr const char* kRuntimeSource = "Modules/Audio/Public/mixer/audiomixerruntime";
// Yields a value that is true on success, so a caller can both print a failure and branch on it.
#define MIXER_CHECK(call) PrintMixerSoundResult((call), kRuntimeSource, __LINE__)

constexpr const char* kInternalEffectError = "Could not initialise internal audio effect";
constexpr const char* kPluginMissingError =
    "Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries "
    "and that the importer settings are set up correctly.";
constexpr const char* kInstantiationError =
    "AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n";

// Tells whether an effect gets a side-chain buffer of its own. BuildGraph asks twice, once to size
// the pool and once to hand it out, so both passes must get the same answer for an effect. A
// plug-in that is not registered counts as no target.
bool IsSideChainTarget(const AudioMixerConstant& constant, const EffectConstant& effect,
                       const AudioMixerPluginTable& plugins)
{
    if (TakesSideChainBuffer(effect.type))
        return true;
    if (effect.type < kEffectPluginBase)
        return false;
    const AudioEffectDefinitionHolder* holder = plugins.Find(GetPluginEffectName(constant, effect.type));
    return holder != nullptr && (holder->GetFlags() & kAudioEffectFlagSidechainTarget) != 0;
}

// A unit made by the plug-in host carries its instance as user data; built-in units carry none.
AudioEffectInstance* PluginInstanceOf(sound::DSP* unit)
{
    void* userData = nullptr;
    if (unit->getUserData(&userData) != sound::kOK || userData == nullptr)
        return nullptr;
    AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(userData);
    // User data is accepted as an instance only if it records the expected size and points back to
    // this very unit. Anything else gives null, and the caller leaves the unit alone.
    return instance->structSize == kAudioEffectInstanceSize && instance->dsp == unit ? instance : nullptr;
}
} // namespace

// Makes the runtime in three steps: Create sets up the parameters, AllocateGraph the arrays,
// BuildGraph the kit objects. Null means there was no system or no storage, or that the constant
// has no groups. Kit failures after that do not fail the build; they leave null pointers which the
// later code steps around.
AudioMixerRuntime* AudioMixerRuntime::Build(const AudioMixerConstant& constant, sound::System* system,
                                            kinetor::memory::Allocator& allocator, int32_t startSnapshot,
                                            bool enableSuspend)
{
    if (system == nullptr)
        return nullptr;
    AudioMixerRuntime* runtime = Create(constant, allocator, startSnapshot);
    if (runtime == nullptr)
        return nullptr;
    if (!runtime->AllocateGraph(allocator))
    {
        // No kit object exists yet, so Destroy gets a null system and only returns memory.
        Destroy(runtime, nullptr, allocator);
        return nullptr;
    }
    runtime->BuildGraph(system, allocator, enableSuspend);
    return runtime;
}

bool AudioMixerRuntime::AllocateGraph(kinetor::memory::Allocator& allocator)
{
    const uint32_t groups = m_Constant->groupCount;
    bool ok = true;
    m_GroupChannelGroups = NewRuntimeArray<sound::ChannelGroup*>(allocator, groups, ok);
    m_GroupFaderUnits = NewRuntimeArray<sound::DSP*>(allocator, groups, ok);
    m_EmbeddedFaders = NewRuntimeArray<FaderState>(allocator, groups, ok);
    m_GroupFaders = NewRuntimeArray<FaderState>(allocator, groups, ok);
    m_GroupMuted = NewRuntimeArray<uint8_t>(allocator, groups, ok);
    m_Effects = NewRuntimeArray<EffectRecord>(allocator, m_Constant->effectCount, ok);
    // Group 0 is the master and is used without a test from here on, so a constant without groups
    // cannot have a graph.
    return ok && groups != 0;
}

// Builds from the outside in: channel groups, side-chain buffers, effects, faders, then the dry
// connections. The mixer's own units are added bypassed and switched on together near the end. The
// arrays of AllocateGraph must exist, and the indices in the constant must have been validated.
void AudioMixerRuntime::BuildGraph(sound::System* system, kinetor::memory::Allocator& allocator, bool enableSuspend)
{
    const AudioMixerConstant& constant = *m_Constant;
    const uint32_t groupCount = constant.groupCount;

    // Serves twice: it holds the master until it is connected, and GetGroupChannelGroup hands it
    // out in place of a muted group.
    MIXER_CHECK(system->createChannelGroup("MuteGroup", &m_MuteGroup));
    if (m_MuteGroup != nullptr)
        MIXER_CHECK(m_MuteGroup->setMute(true));

    int rate = 0;
    int channels = 0;
    MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    // A failed or empty answer from the kit leaves 0 here. The rate feeds the fader states and the
    // channel count sizes the side-chain buffers, so both need a usable value.
    if (rate <= 0)
        rate = 48000;
    if (channels <= 0)
        channels = 8;
    unsigned int blockLength = 0;
    MIXER_CHECK(system->getDSPBufferSize(&blockLength, nullptr));
    m_SampleRate = rate;

    // Groups, named in order from the name buffer.
    const char* name = constant.groupNameBuffer.Get();
    const char* const nameEnd = name + constant.groupNameBufferLength;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        // Only the master keeps meters, which is also why it gets a fader unit even when its gain
        // moves elsewhere.
        if (g == 0)
        {
            InitFaderState(m_GroupFaders[0], float(rate));
            m_GroupFaders[0].flags.fetch_or(kFaderKeepMeters, std::memory_order_relaxed);
        }
        // Each group starts with its volume applied at the end of its chain. CreateEffects
        // withdraws this flag where an embedded fader takes over.
        m_GroupFaders[g].flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
        MIXER_CHECK(system->createChannelGroup(name, &m_GroupChannelGroups[g]));
        // Steps over one name and its NUL: from "Master" at offset 0 to offset 7. For a name that
        // runs to the end of the buffer without a NUL this lands one past the end, and the next
        // test pulls it back.
        name += strnlen(name, size_t(nameEnd - name)) + 1;
        if (name > nameEnd)
            name = nameEnd;
    }
    // The master waits in the muted group until the mixer connects it to its output.
    if (m_MuteGroup != nullptr && m_GroupChannelGroups[0] != nullptr)
        MIXER_CHECK(m_MuteGroup->addGroup(m_GroupChannelGroups[0]));
    // A second pass, because a parent may have a higher index than its child: group 1 under group
    // 3 needs group 3 to exist. Group 0 is left out, as its parent index is -1.
    for (uint32_t g = 1; g < groupCount; ++g)
    {
        sound::ChannelGroup* parent = m_GroupChannelGroups[constant.groups.Get()[g].parentConstantIndex];
        if (parent != nullptr && m_GroupChannelGroups[g] != nullptr)
            MIXER_CHECK(parent->addGroup(m_GroupChannelGroups[g]));
    }

    // Side-chain buffers go to Duck Volume, Receive and plug-ins that are side-chain targets,
    // in effect order, as far as the pool reaches. A buffer holds one block of the output; the
    // kit mixes at least two channels whatever the output has.
    // The stored count comes from the file: buffers no effect takes are not allocated.
    const AudioMixerPluginTable plugins;
    uint32_t targets = 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        targets += IsSideChainTarget(constant, constant.effects.Get()[e], plugins) ? 1 : 0;
    // With 3 targets and a stored count of 2, the last target goes without a buffer; with 1 target
    // and a stored count of 100, one buffer is made.
    const uint32_t buffers = std::min(targets, constant.numSideChainBuffers);
    // A block of 1024 samples on a mono output still takes 1024 * 2 = 2048 floats.
    const size_t bufferFloats = size_t(blockLength) * size_t(std::max(channels, 2));
    const size_t poolFloats = size_t(buffers) * bufferFloats;
    // One allocation serves all buffers, and Destroy frees it as one. If it fails, no effect
    // receives a buffer and the sends are left out.
    if (poolFloats != 0)
        m_SideChainPool = static_cast<float*>(allocator.Allocate(poolFloats * sizeof(float), alignof(float)));
    // Buffer k starts k * bufferFloats into the pool. The index advances only in the body, so
    // effects that are no targets use up no buffer.
    uint32_t nextBuffer = 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        if (m_SideChainPool != nullptr && nextBuffer < buffers &&
            IsSideChainTarget(constant, constant.effects.Get()[e], plugins))
            m_Effects[e].send.sideChainBuffer = m_SideChainPool + size_t(nextBuffer++) * bufferFloats;

    // Must follow the handing out of buffers: a send looks up its target's buffer while it is
    // created, and the target may come later in effect order.
    CreateEffects(system, plugins);

    // Every group with a gain or meters to keep gets its fader after its effects.
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        // A group whose gain moved to an embedded fader needs no unit here, unless it is the
        // master, which still has its meters.
        if ((m_GroupFaders[g].flags.load(std::memory_order_relaxed) & (kFaderApplyGain | kFaderKeepMeters)) == 0 ||
            m_GroupChannelGroups[g] == nullptr)
            continue;
        m_GroupFaderUnits[g] =
            CreateEffectDSP(GetMixerUnitDefinition(kUnitGroupFader), system, &m_GroupFaders[g], nullptr, nullptr, nullptr);
        if (m_GroupFaderUnits[g] == nullptr)
            continue;
        // Stays bypassed until the whole graph is connected.
        MIXER_CHECK(m_GroupFaderUnits[g]->setBypass(true));
        MIXER_CHECK(m_GroupChannelGroups[g]->addDSP(m_GroupFaderUnits[g], nullptr));
    }

    // Wet levels, and the dry path around effects whose wet level is a parameter.
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        EffectRecord& record = m_Effects[e];
        const EffectConstant& effect = constant.effects.Get()[e];
        // A unit counts as fully wet until a parameter says otherwise. An effect without a unit
        // counts as 0.
        record.send.wetLevel.store(record.unit != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
        // Duck Volume, Receive and Send get no dry path, and neither does an effect whose wet
        // level is not a parameter.
        if (record.unit == nullptr || effect.wetMixLevelIndex == kNoIndex || effect.type == kEffectDuckVolume ||
            effect.type == kEffectReceive || effect.type == kEffectSend)
            continue;
        sound::DSP* input = nullptr;
        sound::DSP* output = nullptr;
        // The unit's neighbours are found first and then joined directly, so the signal runs both
        // through the effect and around it. Update sets the mix of the two connections from the
        // wet level.
        MIXER_CHECK(record.unit->getInput(0, &input, nullptr));
        MIXER_CHECK(record.unit->getOutput(0, &output, &record.wetConnection));
        if (input != nullptr && output != nullptr)
            MIXER_CHECK(output->addInput(input, &record.dryConnection));
    }

    // Clears the bypass of every effect unit, kit and plug-in ones included. The Update below can
    // set it again for effects whose level is 0.
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        if (m_Effects[e].unit != nullptr)
            MIXER_CHECK(m_Effects[e].unit->setBypass(false));
    for (uint32_t g = 0; g < groupCount; ++g)
        if (m_GroupFaderUnits[g] != nullptr)
            MIXER_CHECK(m_GroupFaderUnits[g]->setBypass(false));

    // Without this flag Update returns before its suspend step, so the mixer runs on in silence.
    if (enableSuspend)
        m_GroupFaders[0].flags.fetch_or(kFaderMeasureMasterLevel, std::memory_order_relaxed);
    // The start snapshot at once; with suspend and nothing playing, suspended at once.
    Update(0.0f, 10000.0f);
}

// Creates the unit of each effect and adds it to its group in effect order. An effect that cannot
// be made keeps a null unit, is reported unless it was skipped, and the rest go on.
void AudioMixerRuntime::CreateEffects(sound::System* system, const AudioMixerPluginTable& plugins)
{
    const AudioMixerConstant& constant = *m_Constant;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects.Get()[e];
        EffectRecord& record = m_Effects[e];
        const uint32_t g = effect.groupConstantIndex;
        sound::ChannelGroup* group = m_GroupChannelGroups[g];
        // Set when a unit is missing for a reason that is expected or already reported, which
        // holds back the general message at the end.
        bool skipped = false;
        // Marks the mixer's own units, which are added bypassed. Kit and plug-in effects are added
        // as they were created.
        bool ownUnit = true;
        int32_t kitType = 0;
        switch (effect.type)
        {
        case kEffectDuckVolume:
            record.unit = CreateEffectDSP(GetMixerUnitDefinition(kUnitDuckVolume), system, &record,
                                          record.send.sideChainBuffer, nullptr, nullptr);
            break;
        case kEffectReceive:
            record.unit = CreateEffectDSP(GetMixerUnitDefinition(kUnitReceive), system, &record,
                                          record.send.sideChainBuffer, nullptr, nullptr);
            break;
        case kEffectSend:
        {
            // A send writes into another effect's buffer. Without a target, or with one that got
            // no buffer, it has nothing to feed and is dropped without a message.
            const uint32_t target = effect.sendTargetEffectIndex;
            float* buffer = target != kNoIndex ? m_Effects[target].send.sideChainBuffer : nullptr;
            if (buffer == nullptr)
            {
                skipped = true;
                break;
            }
            // The pointer is shared with the target, not owned; the memory belongs to the pool.
            record.send.sideChainBuffer = buffer;
            record.unit = CreateEffectDSP(GetMixerUnitDefinition(kUnitSend), system, &record.send, nullptr, nullptr, nullptr);
            break;
        }
        case kEffectEmbeddedFader:
            // The state is kept per group, not per effect, so Update can reach it by group index.
            InitFaderState(m_EmbeddedFaders[g], float(m_SampleRate));
            m_EmbeddedFaders[g].flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
            // The group's volume now applies here in the chain, not at its end.
            m_GroupFaders[g].flags.fetch_and(~kFaderApplyGain, std::memory_order_relaxed);
            record.unit = CreateEffectDSP(GetMixerUnitDefinition(kUnitEmbeddedFader), system, &m_EmbeddedFaders[g],
                                          record.send.sideChainBuffer, nullptr, nullptr);
            break;
        default:
            ownUnit = false;
            if (effect.type >= kEffectPluginBase)
            {
                const char* pluginName = GetPluginEffectName(constant, effect.type);
                AudioEffectDefinitionHolder* holder = plugins.Find(pluginName);
                // A constant can name a plug-in that is not registered in this process. The chain
                // is then built without it.
                if (holder == nullptr)
                {
                    ErrorStringMsg(kPluginMissingError, pluginName != nullptr ? pluginName : "");
                    skipped = true;
                    break;
                }
                record.unit = CreateEffectDSP(*holder, system, nullptr, record.send.sideChainBuffer, nullptr, nullptr);
                if (record.unit == nullptr)
                    ErrorStringMsg(kPluginMissingError, holder->GetName());
            }
            else if (effect.type != 0)
            {
                // The kit's own effects; every negative type not of the mixer is its mixing unit.
                kitType = effect.type < 0 ? int32_t(sound::kDSPTypeMixer) : effect.type;
                // Type 0 creates nothing, a positive type passes to the kit unchanged, and a type
                // such as -1 becomes the mixing unit. After a failure the pointer is reset, since
                // later code takes a non-null unit for a working one.
                if (!MIXER_CHECK(system->createDSPByType(sound::DSPType(kitType), &record.unit)))
                {
                    record.unit = nullptr;
                    ErrorString(kInternalEffectError);
                }
            }
            break;
        }
        if (record.unit != nullptr && group != nullptr)
        {
            if (ownUnit)
                MIXER_CHECK(record.unit->setBypass(true));
            MIXER_CHECK(group->addDSP(record.unit, nullptr));
        }
        if (!skipped && record.unit == nullptr)
            ErrorStringMsg(kInstantiationError, kitType);
    }
}

// Undoes Build in an order that matters: kit units first, as they hold pointers into the fader
// states, effect records and side-chain pool, then the memory behind them. A null system skips the
// kit part.
void AudioMixerRuntime::Destroy(AudioMixerRuntime* runtime, sound::System* system, kinetor::memory::Allocator& allocator)
{
    if (runtime == nullptr)
        return;
    // The array lengths come from the constant, so it has to outlive the runtime.
    const uint32_t groups = runtime->m_Constant->groupCount;
    const uint32_t effects = runtime->m_Constant->effectCount;
    if (system != nullptr && runtime->m_GroupChannelGroups != nullptr)
    {
        for (uint32_t e = 0; e < effects; ++e)
            if (runtime->m_Effects[e].unit != nullptr)
                MIXER_CHECK(runtime->m_Effects[e].unit->release());
        for (uint32_t g = 0; g < groups; ++g)
        {
            if (runtime->m_GroupFaderUnits[g] != nullptr)
                MIXER_CHECK(runtime->m_GroupFaderUnits[g]->release());
            if (runtime->m_GroupChannelGroups[g] != nullptr)
                MIXER_CHECK(runtime->m_GroupChannelGroups[g]->release());
        }
        if (runtime->m_MuteGroup != nullptr)
            MIXER_CHECK(runtime->m_MuteGroup->release());
        // Lets the kit take in the releases before the memory its units used is freed.
        MIXER_CHECK(system->update());
    }
    allocator.Deallocate(runtime->m_SideChainPool);
    DeleteRuntimeArray(allocator, runtime->m_GroupChannelGroups, groups);
    DeleteRuntimeArray(allocator, runtime->m_GroupFaderUnits, groups);
    DeleteRuntimeArray(allocator, runtime->m_EmbeddedFaders, groups);
    DeleteRuntimeArray(allocator, runtime->m_GroupFaders, groups);
    DeleteRuntimeArray(allocator, runtime->m_GroupMuted, groups);
    DeleteRuntimeArray(allocator, runtime->m_Effects, effects);
    const uint32_t parameters = runtime->m_ParameterCount;
    DeleteRuntimeArray(allocator, runtime->m_StartValues, parameters);
    DeleteRuntimeArray(allocator, runtime->m_CurrentValues, parameters);
    DeleteRuntimeArray(allocator, runtime->m_AppliedValues, parameters);
    DeleteRuntimeArray(allocator, runtime->m_Changed, parameters);
    DeleteRuntimeArray(allocator, runtime->m_ExposedValues, runtime->m_Constant->exposedCount);
    // The object was placed in allocator memory, so its destructor is run by hand and the block
    // returned afterwards. Everything read from it has to be read before this point.
    runtime->~AudioMixerRuntime();
    allocator.Deallocate(runtime);
}

// Moves the parameters on by deltaTime, passes the changed ones to the kit, commits them, and then
// decides between running and suspended. Values that did not change cost no kit call.
void AudioMixerRuntime::Update(float deltaTime, float suspendThreshold)
{
    UpdateParameters(deltaTime);
    // A runtime without a graph still advances and commits its values, so they can be read as
    // usual.
    if (m_GroupChannelGroups == nullptr)
    {
        CommitParameters();
        return;
    }
    const AudioMixerConstant& constant = *m_Constant;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const GroupConstant& group = constant.groups.Get()[g];
        sound::ChannelGroup* channelGroup = m_GroupChannelGroups[g];
        if (HasChanged(group.volumeIndex))
        {
            const float gain = DecibelsToGain(m_CurrentValues[group.volumeIndex]);
            // The volume must take effect once. Of the two faders only the one that carries the
            // apply flag takes the gain: the embedded one if the group has it, otherwise the one
            // at the end.
            for (FaderState* fader : {&m_GroupFaders[g], &m_EmbeddedFaders[g]})
            {
                if ((fader->flags.load(std::memory_order_relaxed) & kFaderApplyGain) == 0)
                    continue;
                fader->targetGain.store(gain, std::memory_order_relaxed);
                // The fader unit does the scaling through its shared state. The channel group is
                // told the gain only as its audibility factor.
                if (channelGroup != nullptr)
                    MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
            }
        }
        // Pitch goes to the kit as stored, without the decibel conversion that volumes get.
        if (HasChanged(group.pitchIndex) && channelGroup != nullptr)
            MIXER_CHECK(channelGroup->setPitch(m_CurrentValues[group.pitchIndex]));
    }

    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects.Get()[e];
        EffectRecord& record = m_Effects[e];
        // The test for kNoIndex has to come first, because HasChanged would otherwise be asked
        // about an index outside the parameter space.
        if (effect.wetMixLevelIndex == kNoIndex || !HasChanged(effect.wetMixLevelIndex) || record.unit == nullptr)
            continue;
        const float wet = DecibelsToGain(m_CurrentValues[effect.wetMixLevelIndex]);
        record.send.wetLevel.store(wet, std::memory_order_relaxed);
        if (record.wetConnection != nullptr)
            MIXER_CHECK(record.wetConnection->setMix(wet));
        if (record.dryConnection != nullptr)
        {
            // The previous effect's stored level, taken as decibels.
            float previous = 1.0f;
            if (effect.prevEffectIndex != kNoIndex && m_Effects[effect.prevEffectIndex].dryConnection != nullptr)
                previous = DecibelsToGain(m_Effects[effect.prevEffectIndex].send.wetLevel.load(std::memory_order_relaxed));
            // Dry and wet complement each other: a wet gain of 0.25 leaves 0.75 for the dry path.
            // The factor stays 1 when there is no previous effect or it has no dry connection.
            MIXER_CHECK(record.dryConnection->setMix((1.0f - wet) * previous));
        }
        // A level that reaches 0 or leaves it can switch the unit's bypass, so this follows each
        // change.
        ApplyBypass(e, wet);
    }

    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects.Get()[e];
        sound::DSP* unit = m_Effects[e].unit;
        if (unit == nullptr)
            continue;
        for (uint32_t j = 0; j < effect.parameterCount; ++j)
        {
            // The position in the list is the unit's parameter number, the entry is the place in
            // the parameter space. With the list 4, 9, parameter 1 of the unit takes value 9.
            const uint32_t index = effect.parameterIndices.Get()[j];
            if (!HasChanged(index))
                continue;
            const sound::Result result = unit->setParameter(int(j), m_CurrentValues[index]);
            // A value the kit refuses as an invalid float is passed over without a message; other
            // failures are printed.
            if (result != sound::kErrInvalidFloat)
                MIXER_CHECK(result);
        }
    }
    // Placed after the last HasChanged test, since the loops above depend on the change marks.
    CommitParameters();

    // Sound in any group under the master wakes the graph and ends the update, so a playing mixer
    // is not suspended however quiet it is.
    if (IsAnythingPlaying(m_GroupChannelGroups[0]))
    {
        SetSuspended(false);
        return;
    }
    FaderState& master = m_GroupFaders[0];
    // The comparison is written as a negated less-than so that a level that is not a number keeps
    // the mixer running.
    if ((master.flags.load(std::memory_order_relaxed) & kFaderMeasureMasterLevel) == 0 ||
        !(master.masterLevel.load(std::memory_order_relaxed) < suspendThreshold))
        return;
    int32_t silent = 0;
    // Only a counter of exactly 0 suspends, and it becomes -1 in the same step. The next quiet
    // update finds -1 instead of 0 and does not suspend again. SetSuspended stores a new count
    // once sound is playing.
    if (master.silenceCounter.compare_exchange_strong(silent, -1, std::memory_order_relaxed))
        SetSuspended(true);
}

int32_t AudioMixerRuntime::FindGroup(const GUID& guid) const
{
    // A linear search; the first group with the GUID is taken, and -1 means there is none.
    for (uint32_t g = 0; g < m_Constant->groupCount; ++g)
        if (m_Constant->groupGUIDs.Get()[g] == guid)
            return int32_t(g);
    return -1;
}

sound::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const GUID& guid) const
{
    const int32_t group = FindGroup(guid);
    if (group < 0 || m_GroupChannelGroups == nullptr)
        return nullptr;
    // A source meant for a muted group is sent to the silent one. The answer reflects the last
    // UpdateMuteSolo, so it has to be asked for again after mute or solo changes.
    return m_GroupMuted[group] != 0 ? m_MuteGroup : m_GroupChannelGroups[group];
}

void AudioMixerRuntime::ConnectMasterTo(sound::ChannelGroup* target)
{
    // A null target leaves the master where it is, which after a build is the muted group.
    if (target != nullptr && m_GroupChannelGroups != nullptr && m_GroupChannelGroups[0] != nullptr)
        MIXER_CHECK(target->addGroup(m_GroupChannelGroups[0]));
}

// Works out the muted state of each group from the mute and solo flags in the constant. One solo
// anywhere makes the mute flags irrelevant. Take a master with Music and Voice below it, and Drums
// below Music: solo on Music keeps Music and Drums and mutes Voice and the master, while mute on
// Music with no solo mutes just Music and Drums.
void AudioMixerRuntime::UpdateMuteSolo()
{
    if (m_GroupMuted == nullptr)
        return;
    const AudioMixerConstant& constant = *m_Constant;
    const GroupConstant* groups = constant.groups.Get();
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || groups[g].solo;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // The group and its ancestors (the checked constant has no cycles; the walk is bounded
        // all the same).
        bool marked = false;
        int32_t at = int32_t(g);
        // Ends at the first marked ancestor, or past the root, whose parent is -1.
        for (uint32_t steps = 0; at >= 0 && steps <= constant.groupCount && !marked; ++steps)
        {
            marked = anySolo ? groups[at].solo : groups[at].mute;
            at = groups[at].parentConstantIndex;
        }
        // A mark means audible under solo and muted otherwise, hence the inversion.
        SetGroupMuted(g, anySolo ? !marked : marked);
    }
}

// Records the state for GetGroupChannelGroup and tells the group's plug-in effects. The channel
// group itself is not muted here; silence comes from routing sources to the muted group.
void AudioMixerRuntime::SetGroupMuted(uint32_t group, bool muted)
{
    m_GroupMuted[group] = muted ? 1 : 0;
    const AudioMixerConstant& constant = *m_Constant;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects.Get()[e];
        // The mixer's own units have negative types and carry other user data than a plug-in
        // instance, so they are left out before PluginInstanceOf looks at it.
        if (effect.groupConstantIndex != group || effect.type < 0 || m_Effects[e].unit == nullptr)
            continue;
        if (AudioEffectInstance* instance = PluginInstanceOf(m_Effects[e].unit))
        {
            // The mixer thread refreshes the other bits of the same word.
            std::atomic_ref<uint32_t> flags(instance->flags);
            if (muted)
                flags.fetch_or(kAudioEffectInstanceFlagMuted, std::memory_order_relaxed);
            else
                flags.fetch_and(~kAudioEffectInstanceFlagMuted, std::memory_order_relaxed);
        }
    }
}

// Applies the bypass flags of groups and effects again, using the last stored wet levels. Update
// reaches ApplyBypass only when a wet level changes, so a changed flag alone would not get through
// without this call.
void AudioMixerRuntime::ApplyBypassStates()
{
    if (m_Effects == nullptr)
        return;
    for (uint32_t e = 0; e < m_Constant->effectCount; ++e)
        if (m_Effects[e].unit != nullptr)
            ApplyBypass(e, m_Effects[e].send.wetLevel.load(std::memory_order_relaxed));
}

// Expects an effect that has a unit; both callers test for it.
void AudioMixerRuntime::ApplyBypass(uint32_t e, float wet)
{
    const EffectConstant& effect = m_Constant->effects.Get()[e];
    const GroupConstant& group = m_Constant->groups.Get()[effect.groupConstantIndex];
    // Kit and plug-in effects go when silenced, when their group bypasses effects or when
    // marked; a send only when its level is 0; the mixer's other units never.
    const bool silenced = wet == 0.0f || group.bypassEffects || effect.bypass;
    // A send at level 0.5 in a group that bypasses effects keeps running, and at level 0 it is
    // bypassed. A kit effect is bypassed in both cases, and an embedded fader in neither, so the
    // group keeps its volume.
    const bool bypass = silenced && (effect.type >= 0 || (effect.type == kEffectSend && wet == 0.0f));
    sound::DSP* unit = m_Effects[e].unit;
    bool current = false;
    // Calls the kit only on a real change, and leaves the unit as it is if its state cannot be
    // read.
    if (MIXER_CHECK(unit->getBypass(&current)) && current != bypass)
        MIXER_CHECK(unit->setBypass(bypass));
}

// Switches the head unit of the master, through which the whole mixer is heard, instead of
// touching each group.
void AudioMixerRuntime::SetSuspended(bool suspend)
{
    if (m_GroupChannelGroups == nullptr || m_GroupChannelGroups[0] == nullptr)
        return;
    sound::DSP* head = nullptr;
    MIXER_CHECK(m_GroupChannelGroups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    if (suspend)
    {
        MIXER_CHECK(head->setActive(false));
        return;
    }
    // A graph that was asleep is only switched on. The counter is refilled by the next update that
    // finds it active with sound still playing.
    bool active = false;
    if (MIXER_CHECK(head->getActive(&active)) && active)
    {
        // Running already: at least a second more of audio before the mixer may suspend.
        sound::System* system = nullptr;
        int rate = 0;
        if (MIXER_CHECK(head->getSystemObject(&system)) && system != nullptr)
            MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
        // The counter is in samples, so at a rate of 48000 it stands for one second. If the rate
        // cannot be read it becomes 0.
        m_GroupFaders[0].silenceCounter.store(rate, std::memory_order_relaxed);
    }
    MIXER_CHECK(head->setActive(true));
}

// Searches depth first, the group's own channels before its child groups, and stops at the first
// channel that plays. A kit call that fails counts as nothing playing and prints no message.
bool AudioMixerRuntime::IsAnythingPlaying(sound::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == sound::kOK)
        for (int i = 0; i < channels; ++i)
        {
            sound::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == sound::kOK && channel != nullptr &&
                channel->isPlaying(&playing) == sound::kOK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == sound::kOK)
        for (int i = 0; i < groups; ++i)
        {
            sound::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == sound::kOK && IsAnythingPlaying(child))
                return true;
        }
    return false;
}
