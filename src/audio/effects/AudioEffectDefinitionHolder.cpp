/*
 * Bridges effect definitions to the kit's DSP units. A wrapper holds a copy of the definition and
 * the kit description built from it, and is counted by holders and live units alike.
 * CreateEffectDSP allocates an instance and hands it to the kit as user data; the Wrapper
 * callbacks fetch it back from there to reach the effect's own callbacks. A callback the
 * definition leaves null counts as success. WrapperRelease frees the instance, or CreateEffectDSP
 * does when the unit cannot be made.
 */
#include "audio/effects/AudioEffectDefinitionHolder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/effects/SharedDSPState.h"
#include "audio/effects/SpatializerData.h"
#include "core/memory/MemoryManager.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
sound::Result ToKitResult(int32_t result)
{
    return result == 0 ? sound::kOK : sound::kErrUnsupported;
}

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(TOLVA_MALLOC(kMemAudio, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The instance of a unit, or the kit's failure (36 without one).
sound::Result GetInstance(sound::DSPState* state, AudioEffectInstance** instance)
{
    void* userData = nullptr;
    const sound::Result result = state->instance->getUserData(&userData);
    if (result != sound::kOK)
        return result;
    *instance = static_cast<AudioEffectInstance*>(userData);
    // WrapperRelease clears the user data before it frees the instance, so a callback that comes
    // afterwards ends here with an error and does not touch freed memory.
    return *instance != nullptr ? sound::kOK : sound::kErrInvalidHandle;
}

// Copies the shared clock, rate, block length and flags into the instance, so the effect reads
// plain fields. It runs before the effect's create and before each process call; the other
// callbacks see the values of the last refresh.
void RefreshFromSharedState(AudioEffectInstance& instance)
{
    const SharedDSPState& shared = GetSharedDSPState();
    const uint32_t sharedBits = kSharedDSPFlagAudioUpdated | kSharedDSPFlagPlayerPaused;
    const uint32_t sharedFlags = shared.flags.load(std::memory_order_relaxed) & sharedBits;
    // The main thread sets the muted bit of the same word: only the shared bits change here.
    std::atomic_ref<uint32_t> flags(instance.flags);
    // Merges by compare-and-swap so that a muted bit set between the load and the store survives.
    // With current flags 5 (muted, updated) and shared flags 2 (paused), the new word is (5 & ~3)
    // | 2 = 6. A failed exchange reloads current and tries again; when the shared bits already
    // match, nothing is written.
    uint32_t current = flags.load(std::memory_order_relaxed);
    while ((current & sharedBits) != sharedFlags &&
           !flags.compare_exchange_weak(current, (current & ~sharedBits) | sharedFlags, std::memory_order_relaxed))
    {
    }
    instance.currentDSPTick = shared.dspClock.load(std::memory_order_relaxed);
    instance.sampleRate = uint32_t(shared.sampleRate.load(std::memory_order_relaxed));
    instance.dspBufferLength = shared.dspBufferSize.load(std::memory_order_relaxed);
}

const AudioEffectDefinition& DefinitionOf(const AudioEffectInstance& instance)
{
    return instance.definition->GetDefinition();
}

void FreeSpatializerData(AudioEffectInstance* instance)
{
    SpatializerData* data = static_cast<SpatializerData*>(instance->spatializerData);
    TOLVA_DELETE(data, kMemAudio);
    instance->spatializerData = nullptr;
}

// Drops the unit's reference first, because the wrapper pointer is read from the instance. The
// release may delete the wrapper, so no definition obtained from it may be used afterwards.
// Spatializer data is not freed here: callers do that beforehand.
void FreeInstance(AudioEffectInstance* instance)
{
    instance->definition->Release();
    TOLVA_FREE(kMemAudio, instance);
}

sound::Result WrapperCreate(sound::DSPState* state)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    // The effect's create may already read the sample rate and block length, so they are filled in
    // first.
    RefreshFromSharedState(*instance);
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    if ((definition.flags & kAudioEffectFlagSpatializer) != 0)
    {
        // Made before the effect's create runs, so the effect can already use the record there,
        // for instance to store its distance attenuation callback.
        instance->spatializerData = TOLVA_NEW(SpatializerData, kMemAudio)();
    }
    if (definition.create != nullptr)
        result = ToKitResult(definition.create(instance));
    state->plugindata = instance;
    return result;
}

sound::Result WrapperRelease(sound::DSPState* state)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    // From here on the other callbacks no longer find the instance. The local pointer keeps it
    // reachable for the rest of the teardown.
    state->instance->setUserData(nullptr);
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    if (definition.release != nullptr)
        result = ToKitResult(definition.release(instance));
    // The effect's release has run by now, so it could still use the spatializer record. The flags
    // are read before FreeInstance, which may take the definition with it. Everything is freed
    // even if the effect reported a failure, which is only passed on as the result.
    if ((definition.flags & kAudioEffectFlagSpatializer) != 0 && instance->spatializerData != nullptr)
        FreeSpatializerData(instance);
    FreeInstance(instance);
    return result;
}

sound::Result WrapperReset(sound::DSPState* state)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    return definition.reset != nullptr ? ToKitResult(definition.reset(instance)) : sound::kOK;
}

// Mixer thread: one block.
sound::Result WrapperRead(sound::DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                          int outChannels)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    RefreshFromSharedState(*instance);
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    const bool sidechain =
        (std::atomic_ref<uint32_t>(instance->flags).load(std::memory_order_relaxed) &
         kAudioEffectInstanceFlagSidechainTarget) != 0 &&
        instance->sidechainBuffer != nullptr;
    // The buffer is taken to hold length frames of inChannels interleaved floats; a negative
    // channel count is treated as zero, so nothing is cleared.
    const size_t sidechainFloats = size_t(length) * size_t(std::max(inChannels, 0));
    // Skipped blocks left the buffer holding an old block: the effect starts from silence.
    const bool skipped = instance->currentDSPTick - instance->previousDSPTick > length;
    // With blocks of 1024, going from tick 4096 to 5120 gives a difference of 1024 and counts as
    // continuous, while 4096 to 6144 gives 2048 and counts as skipped. A clock that moved
    // backwards wraps to a huge unsigned difference and also counts as skipped.
    if (sidechain && skipped)
        std::memset(instance->sidechainBuffer, 0, sidechainFloats * sizeof(float));
    if (definition.process != nullptr)
        result = ToKitResult(definition.process(instance, in, out, length, inChannels, outChannels));
    // After a continuous block the input has been consumed, so it is zeroed to keep it from being
    // heard again in the next block.
    if (sidechain && !skipped)
        std::memset(instance->sidechainBuffer, 0, sidechainFloats * sizeof(float));
    // Updated even when the effect fails, so that one failing block does not make the next look
    // skipped.
    instance->previousDSPTick = instance->currentDSPTick;
    return result;
}

sound::Result WrapperSetPosition(sound::DSPState* state, unsigned int position)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    return definition.setPosition != nullptr ? ToKitResult(definition.setPosition(instance, position)) : sound::kOK;
}

sound::Result WrapperSetParameter(sound::DSPState* state, int index, float value)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    return definition.setFloatParameter != nullptr ? ToKitResult(definition.setFloatParameter(instance, index, value))
                                                   : sound::kOK;
}

sound::Result WrapperGetParameter(sound::DSPState* state, int index, float* value, char* valueText)
{
    AudioEffectInstance* instance = nullptr;
    sound::Result result = GetInstance(state, &instance);
    if (result != sound::kOK)
        return result;
    const AudioEffectDefinition& definition = DefinitionOf(*instance);
    return definition.getFloatParameter != nullptr
               ? ToKitResult(definition.getFloatParameter(instance, index, value, valueText))
               : sound::kOK;
}
} // namespace

AudioEffectDefinitionWrapper* AudioEffectDefinitionWrapper::Create(const AudioEffectDefinition& definition)
{
    AudioEffectDefinitionWrapper* wrapper = TOLVA_NEW(AudioEffectDefinitionWrapper, kMemAudio)();
    wrapper->m_Definition = definition;
    wrapper->m_Definition.name[sizeof(wrapper->m_Definition.name) - 1] = '\0';
    // A count without a parameter array is treated as zero, which keeps the definition and the kit
    // description in agreement.
    const uint32_t count = definition.parameters != nullptr ? definition.numParameters : 0;
    wrapper->m_Definition.numParameters = count;
    // The struct copy above brought along the definer's array pointer. It is cleared so that the
    // destructor frees only an array allocated here.
    wrapper->m_Definition.parameters = nullptr;

    sound::DSPDescription& description = wrapper->m_Description;
    std::memcpy(description.name, wrapper->m_Definition.name, sizeof(description.name));
    description.create = &WrapperCreate;
    description.release = &WrapperRelease;
    description.reset = &WrapperReset;
    description.read = &WrapperRead;
    description.setposition = &WrapperSetPosition;
    description.setparameter = &WrapperSetParameter;
    description.getparameter = &WrapperGetParameter;
    description.numparameters = int32_t(count);
    if (count > 0)
    {
        wrapper->m_Definition.parameters = static_cast<AudioEffectParameterDefinition*>(
            TOLVA_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * count));
        description.paramdesc =
            static_cast<sound::DSPParameterDesc*>(TOLVA_MALLOC(kMemAudio, sizeof(sound::DSPParameterDesc) * count));
        for (uint32_t i = 0; i < count; ++i)
        {
            const AudioEffectParameterDefinition& source = definition.parameters[i];
            wrapper->m_Definition.parameters[i] = source;
            sound::DSPParameterDesc& kit = description.paramdesc[i];
            // The array comes from malloc, so each element is reset before its fields are set;
            // fields not assigned below keep their defaults.
            kit = sound::DSPParameterDesc{};
            kit.min = source.min;
            kit.max = source.max;
            kit.defaultval = source.defaultValue;
            std::memcpy(kit.name, source.name, sizeof(kit.name));
            kit.name[sizeof(kit.name) - 1] = '\0';
            std::memcpy(kit.label, source.unit, sizeof(kit.label));
            kit.label[sizeof(kit.label) - 1] = '\0';
            // The kit description owns this copy, and the destructor frees it.
            kit.description = CopyText(source.description);
        }
    }
    return wrapper;
}

AudioEffectDefinitionWrapper::~AudioEffectDefinitionWrapper()
{
    // The texts go before the array that points to them. Without parameters the count is 0 and
    // both arrays are null.
    for (int32_t i = 0; i < m_Description.numparameters; ++i)
        if (m_Description.paramdesc[i].description != nullptr)
            TOLVA_FREE(kMemAudio, const_cast<char*>(m_Description.paramdesc[i].description));
    if (m_Description.paramdesc != nullptr)
        TOLVA_FREE(kMemAudio, m_Description.paramdesc);
    if (m_Definition.parameters != nullptr)
        TOLVA_FREE(kMemAudio, m_Definition.parameters);
}

void AudioEffectDefinitionWrapper::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference. A
    // holder with two live units makes 3; deleting the holder leaves 2, and the wrapper goes with
    // the second unit.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        AudioEffectDefinitionWrapper* self = this;
        TOLVA_DELETE(self, kMemAudio);
    }
}

// Create starts the count at one, and the holder takes over that reference without adding its own.
AudioEffectDefinitionHolder::AudioEffectDefinitionHolder(const AudioEffectDefinition& definition)
    : m_Wrapper(AudioEffectDefinitionWrapper::Create(definition))
{
}

AudioEffectDefinitionHolder::AudioEffectDefinitionHolder(const AudioEffectDefinitionHolder& other)
    : keep(other.keep), registeredPluginHandle(other.registeredPluginHandle), m_Wrapper(other.m_Wrapper)
{
    // Copies share one wrapper, and each gives back its own reference in the destructor.
    m_Wrapper->AddReference();
}

AudioEffectDefinitionHolder::~AudioEffectDefinitionHolder()
{
    m_Wrapper->Release();
}

sound::DSP* CreateEffectDSP(const AudioEffectDefinitionHolder& holder, sound::System* system, void* effectData,
                            float* sidechainBuffer, void* extraData, void** spatializerData)
{
    if (system == nullptr)
        return nullptr;
    AudioEffectDefinitionWrapper* wrapper = holder.GetWrapper();
    AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(TOLVA_MALLOC(kMemAudio, sizeof(AudioEffectInstance)));
    std::memset(instance, 0, sizeof(*instance));
    // The effect is told 80 bytes, the part up to definition. The definition and dsp fields behind
    // it are the engine's own.
    instance->structSize = kAudioEffectInstanceSize;
    instance->effectData = effectData;
    instance->sidechainBuffer = sidechainBuffer;
    instance->extraData = extraData;
    instance->sharedState = &GetSharedDSPState();
    instance->hostAPIVersion = kAudioEffectHostAPIVersion;
    if ((wrapper->GetDefinition().flags & kAudioEffectFlagSidechainTarget) != 0)
        instance->flags |= kAudioEffectInstanceFlagSidechainTarget;
    // The unit's own reference keeps the definition and its callbacks alive after the holder is
    // deleted. FreeInstance gives it back on either path.
    wrapper->AddReference();
    instance->definition = wrapper;

    // The kit copies the description's user data into the new unit before its create runs.
    wrapper->GetDescription().userdata = instance;
    sound::DSP* dsp = nullptr;
    const sound::Result result = system->createDSP(&wrapper->GetDescription(), &dsp);
    // The description is shared by all units of this wrapper, so the instance is attached only for
    // the duration of createDSP. Calls for the same wrapper must therefore not overlap.
    wrapper->GetDescription().userdata = nullptr;
    if (result != sound::kOK || dsp == nullptr)
    {
        // WrapperCreate may have attached the record before the unit failed, and FreeInstance
        // would not free it.
        if (instance->spatializerData != nullptr)
            FreeSpatializerData(instance);
        FreeInstance(instance);
        return nullptr;
    }
    // Set only after createDSP returns, so the field is still null while the effect's create runs.
    instance->dsp = dsp;
    // The caller's pointer is borrowed: the record belongs to the instance and dies in
    // WrapperRelease. For an effect that is not a spatializer the output is left untouched.
    if (spatializerData != nullptr && instance->spatializerData != nullptr)
        *spatializerData = instance->spatializerData;
    return dsp;
}
