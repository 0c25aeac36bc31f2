// Effect definitions as kit units: the wrapper's description and parameters, the instance the
// callbacks see, callback failures, sidechain clearing, the registry of the native plug-ins'
// definitions and the spatializer and ambisonic decoder lookups by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/effects/SharedDSPState.h"
#include "audio/effects/SpatializerData.h"
#include "audio/manager/AudioManager.h"
#include "objects/base/ObjectModel.h"
#include "player/plugins/NativePlugins.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// Used for the kit's buffer size, the shared state's block size and the clock steps, which must
// agree for one mixed block to count as one step.
constexpr unsigned int kEffectBlock = 1024;

// A kit mixed by the test (no master unit: the test moves the shared clock itself).
struct EffectKit : testing::Test
{
    // Uses EXPECT because a gtest ASSERT returns from the function and cannot be used in a
    // constructor. Output and buffer size are set before init, which starts the kit with them.
    EffectKit()
    {
        EXPECT_EQ(sound::System_Create(&system), sound::kOK);
        EXPECT_EQ(system->setOutput(sound::kOutputNoSound), sound::kOK);
        EXPECT_EQ(system->setDSPBufferSize(kEffectBlock, 4), sound::kOK);
        EXPECT_EQ(system->init(32, sound::kInitMixBlocks, nullptr), sound::kOK);
        // The shared state is global to the process, so each test starts from known values here.
        // The flags are nonzero so that a copy of them into an instance can be told from zeroed
        // memory.
        GetSharedDSPState().sampleRate.store(48000);
        GetSharedDSPState().dspBufferSize.store(kEffectBlock);
        GetSharedDSPState().dspClock.store(0);
        GetSharedDSPState().flags.store(kSharedDSPFlagAudioUpdated | kSharedDSPFlagPlayerPaused);
    }
    ~EffectKit() override
    {
        // The kit goes first, then the flags and clock return to zero for later tests. Sample rate
        // and block size stay as they are, since the constructor writes them again.
        system->release();
        GetSharedDSPState().flags.store(0);
        GetSharedDSPState().dspClock.store(0);
    }
    // Puts the unit in the master group's chain so that MixBlocks runs it. A failed ASSERT here
    // leaves only this helper, and the calling test carries on.
    void AddToMaster(sound::DSP* unit)
    {
        sound::ChannelGroup* master = nullptr;
        ASSERT_EQ(system->getMasterChannelGroup(&master), sound::kOK);
        ASSERT_EQ(master->addDSP(unit, nullptr), sound::kOK);
    }
    sound::System* system = nullptr;
};

// What the callbacks below saw. They are plain functions with no link to the test object, so the
// record is a global, and a test that reads it first assigns a fresh EffectCalls.
struct EffectCalls
{
    std::vector<std::string> names;
    AudioEffectInstance seenAtCreate{};
    int32_t parameterIndex = -1;
    float parameterValue = 0.0f;
    // Returned by the reset and parameter callbacks. Zero means success, and a test sets another
    // value to make them fail.
    int32_t answer = 0;
    bool sidechainClearAtProcess = false;
    void* spatializerAtCreate = nullptr;
} gEffectCalls;

int32_t RecordCreate(AudioEffectInstance* state)
{
    gEffectCalls.names.push_back("create");
    // Copied by value during the call, so the test can look at the state exactly as create saw it,
    // whatever happens to the instance later.
    gEffectCalls.seenAtCreate = *state;
    gEffectCalls.spatializerAtCreate = state->spatializerData;
    return 0;
}
int32_t RecordRelease(AudioEffectInstance*)
{
    gEffectCalls.names.push_back("release");
    return 0;
}
// No test expects this name. An unexpected reset would show up as an extra entry when the list of
// calls is compared.
int32_t RecordReset(AudioEffectInstance*)
{
    gEffectCalls.names.push_back("reset");
    return gEffectCalls.answer;
}
int32_t RecordSetParameter(AudioEffectInstance*, int32_t index, float value)
{
    gEffectCalls.parameterIndex = index;
    gEffectCalls.parameterValue = value;
    return gEffectCalls.answer;
}
// Passes the input through and notes whether the sidechain was all zero on entry. It reads length
// times inChannels samples: 1024 frames of two channels make 2048, the size the test allocates.
int32_t SidechainProcess(AudioEffectInstance* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    bool clear = true;
    for (uint32_t i = 0; i < length * uint32_t(inChannels); ++i)
        clear = clear && state->sidechainBuffer[i] == 0.0f;
    gEffectCalls.sidechainClearAtProcess = clear;
    std::memcpy(out, in, length * size_t(inChannels) * sizeof(float));
    return 0;
}

AudioEffectParameterDefinition EffectParameter(const char* name, const char* unit, float min, float max, float value)
{
    AudioEffectParameterDefinition parameter{};
    // The record starts zeroed and at most size minus one characters are copied, so a long name is
    // cut but still terminated.
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    parameter.description = "what it does";
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = value;
    parameter.displayScale = 1.0f;
    parameter.displayExponent = 1.0f;
    return parameter;
}

// Starts from a zeroed record, so callbacks and parameters that a test does not set stay null or
// zero. The two size fields are filled in for every definition made here.
AudioEffectDefinition EffectDefinition(const char* name, uint64_t flags)
{
    AudioEffectDefinition definition{};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.paramStructSize = kAudioEffectParameterDefinitionSize;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}
} // namespace

// Follows one definition from holder to description, then to a live unit, its parameters and its
// release.
TEST_F(EffectKit, ADefinitionBecomesAUnitWithItsParametersAndAnInstanceFromTheSharedState)
{
    gEffectCalls = EffectCalls();
    AudioEffectParameterDefinition parameters[3] = {EffectParameter("Gain", "dB", -80.0f, 20.0f, 0.0f),
                                                     EffectParameter("Frequency", "Hz", 20.0f, 20000.0f, 440.0f),
                                                     EffectParameter("Mix", "%", 0.0f, 100.0f, 50.0f)};
    AudioEffectDefinition definition = EffectDefinition("Test Effect", 0);
    definition.numParameters = 3;
    definition.parameters = parameters;
    definition.create = &RecordCreate;
    definition.release = &RecordRelease;
    definition.reset = &RecordReset;
    definition.setFloatParameter = &RecordSetParameter;
    // Built while the parameter array is still intact. The array is zeroed straight afterwards, so
    // the values checked below can only come from the wrapper's own copies.
    AudioEffectDefinitionHolder holder(definition);
    // The definer's records may go: the wrapper keeps copies.
    std::memset(parameters, 0, sizeof(parameters));

    const sound::DSPDescription& description = holder.GetWrapper()->GetDescription();
    EXPECT_STREQ(description.name, "Test Effect");
    ASSERT_EQ(description.numparameters, 3);
    // Each row is minimum, maximum and default, in the order EffectParameter takes them.
    const float expected[3][3] = {{-80.0f, 20.0f, 0.0f}, {20.0f, 20000.0f, 440.0f}, {0.0f, 100.0f, 50.0f}};
    const char* labels[3] = {"dB", "Hz", "%"};
    const char* names[3] = {"Gain", "Frequency", "Mix"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(description.paramdesc[i].min, expected[i][0]);
        EXPECT_EQ(description.paramdesc[i].max, expected[i][1]);
        EXPECT_EQ(description.paramdesc[i].defaultval, expected[i][2]);
        EXPECT_STREQ(description.paramdesc[i].label, labels[i]);
        EXPECT_STREQ(description.paramdesc[i].name, names[i]);
        EXPECT_STREQ(description.paramdesc[i].description, "what it does");
    }

    // Moved off zero before the unit is made, so the tick found in the instance must have been
    // read from the shared clock.
    GetSharedDSPState().dspClock.store(4096);
    int owner = 0;
    // Filled with a known address beforehand. If creation wrote anything here, even null, the
    // comparison below would fail.
    void* spatializer = &owner;
    sound::DSP* unit = CreateEffectDSP(holder, system, &owner, nullptr, nullptr, &spatializer);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(spatializer, &owner);  // not a spatializer: nothing handed out
    // The create callback runs inside CreateEffectDSP, and it is the only one called by then.
    ASSERT_EQ(gEffectCalls.names, std::vector<std::string>{"create"});
    const AudioEffectInstance& seen = gEffectCalls.seenAtCreate;
    // The size and API version are literals, so a change in what effects are told about their host
    // fails here.
    EXPECT_EQ(seen.structSize, 80u);
    EXPECT_EQ(seen.hostAPIVersion, 0x10400u);
    EXPECT_EQ(seen.sampleRate, 48000u);
    EXPECT_EQ(seen.dspBufferLength, kEffectBlock);
    EXPECT_EQ(seen.currentDSPTick, 4096u);
    EXPECT_EQ(seen.flags, kSharedDSPFlagAudioUpdated | kSharedDSPFlagPlayerPaused);
    // The owner pointer arrives in the instance unchanged. Its int is never read; only the address
    // counts.
    EXPECT_EQ(seen.effectData, &owner);
    EXPECT_EQ(seen.sharedState, &GetSharedDSPState());

    // Parameters reach the effect clamped by the kit; a failing callback reaches it as 80.
    EXPECT_EQ(unit->setParameter(1, 50000.0f), sound::kOK);
    // The test asked for 50000 on "Frequency", whose maximum is 20000, so the effect is handed
    // 20000.
    EXPECT_EQ(gEffectCalls.parameterIndex, 1);
    EXPECT_EQ(gEffectCalls.parameterValue, 20000.0f);
    float value = 0.0f;
    // Nothing has set "Mix", so reading it gives its default of 50.
    EXPECT_EQ(unit->getParameter(2, &value, nullptr, 0), sound::kOK);
    EXPECT_EQ(value, 50.0f);
    // The effect's own code, 3, is not passed on: the caller sees the kit's error for any such
    // failure tested here.
    gEffectCalls.answer = 3;
    EXPECT_EQ(unit->setParameter(0, 1.0f), sound::kErrUnsupported);

    EXPECT_EQ(unit->release(), sound::kOK);
    // Releasing the unit reaches the effect's release callback once, with no reset in between.
    EXPECT_EQ(gEffectCalls.names, (std::vector<std::string>{"create", "release"}));
}

TEST_F(EffectKit, ARefusedCreateGivesNoUnitAndASpatializerGetsItsIdentityMatrices)
{
    gEffectCalls = EffectCalls();
    AudioEffectDefinition refusing = EffectDefinition("Refuses", 0);
    // A nonzero answer from create means refusal, and the caller then gets null in place of a
    // unit.
    refusing.create = [](AudioEffectInstance*) -> int32_t { return 1; };
    EXPECT_EQ(CreateEffectDSP(AudioEffectDefinitionHolder(refusing), system, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A null system also gives a null unit.
    EXPECT_EQ(CreateEffectDSP(AudioEffectDefinitionHolder(refusing), nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    AudioEffectDefinition spatializer = EffectDefinition("Spatial", kAudioEffectFlagSpatializer);
    spatializer.create = &RecordCreate;
    void* data = nullptr;
    sound::DSP* unit = nullptr;
    {
        // The inner scope destroys the holder while the unit is still in use, so everything
        // checked after it relies on what the unit itself keeps.
        AudioEffectDefinitionHolder holder(spatializer);
        unit = CreateEffectDSP(holder, system, nullptr, nullptr, nullptr, &data);
    }
    // The unit outlives its holder: it keeps the definition.
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    // The pointer handed to the caller is the one create saw in its instance, so the spatializer
    // data is attached before the callback runs.
    EXPECT_EQ(data, gEffectCalls.spatializerAtCreate);
    const SpatializerData* record = static_cast<const SpatializerData*>(data);
    for (int i = 0; i < 16; ++i)
    {
        // In a 4x4 matrix stored as 16 floats the diagonal sits at 0, 5, 10 and 15, the multiples
        // of 5.
        EXPECT_EQ(record->listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(record->sourceMatrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
    char name[32] = {};
    // The name is read back through the kit, after the holder that supplied it has gone.
    EXPECT_EQ(unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), sound::kOK);
    EXPECT_STREQ(name, "Spatial");
    EXPECT_EQ(unit->release(), sound::kOK);
}

TEST_F(EffectKit, ASidechainTargetAfterSkippedBlocksStartsFromAClearedBuffer)
{
    gEffectCalls = EffectCalls();
    // Two channels of one block, 2048 samples. The test owns the memory and the unit works on it
    // directly, so the unit is released before the vector goes out of scope.
    std::vector<float> sidechain(size_t(kEffectBlock) * 2);
    AudioEffectDefinition definition = EffectDefinition("Ducker", kAudioEffectFlagSidechainTarget);
    definition.process = &SidechainProcess;
    AudioEffectDefinitionHolder holder(definition);
    sound::DSP* unit = CreateEffectDSP(holder, system, nullptr, sidechain.data(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    // Without a place in the chain the unit would never be processed by MixBlocks.
    AddToMaster(unit);

    struct Step
    {
        uint64_t advance;  // DSP ticks since the previous block
        bool clearAtProcess;
    };
    // The first block comes 10 blocks after tick 0, then one in step, then 3 blocks later.
    for (const Step& step : {Step{10 * kEffectBlock, true}, Step{kEffectBlock, false}, Step{3 * kEffectBlock, true}, Step{kEffectBlock, false}})
    {
        // Nothing else moves the clock in this kit. It reads 10240, 11264, 14336 and 15360 at the
        // four blocks, so only the second and fourth come exactly 1024 ticks after the one before.
        GetSharedDSPState().dspClock.fetch_add(step.advance);
        // Stands in for senders writing to the sidechain. In step, the effect sees these ones;
        // after a gap it must see zeros instead.
        std::fill(sidechain.begin(), sidechain.end(), 1.0f);
        ASSERT_EQ(system->MixBlocks(1, nullptr), sound::kOK);
        EXPECT_EQ(gEffectCalls.sidechainClearAtProcess, step.clearAtProcess) << step.advance;
        // Either way the buffer is empty for the next block's senders.
        EXPECT_EQ(sidechain[0], 0.0f);
        // First and last samples stand for the whole buffer, which is emptied after processing,
        // even when the effect was shown its contents.
        EXPECT_EQ(sidechain.back(), 0.0f);
    }
    EXPECT_EQ(unit->release(), sound::kOK);
}

namespace
{
AudioEffectDefinition gReverb = EffectDefinition("Reverb", 0);
AudioEffectDefinition gSpatialA = EffectDefinition("Spatial A", kAudioEffectFlagSpatializer);
// Has the same name as gSpatialA on purpose. The extra sidechain flag is what tells the two apart
// when the registry has to choose one.
AudioEffectDefinition gSpatialB = EffectDefinition("Spatial A", kAudioEffectFlagSpatializer | kAudioEffectFlagSidechainTarget);
AudioEffectDefinition gDecoder = EffectDefinition("Decoder", kAudioEffectFlagAmbisonicDecoder);
// Lets a test make the second plug-in stop reporting "Reverb" while it stays registered.
bool gSecondReportsReverb = true;

// A plug-in hands out a pointer to its list and returns the number of entries. The list is static
// because it is read after the function returns.
int32_t FirstPlugin(void** out)
{
    static AudioEffectDefinition* list[] = {&gReverb, &gSpatialA, &gDecoder};
    *out = list;
    return 3;
}
int32_t SecondPlugin(void** out)
{
    static AudioEffectDefinition* list[] = {&gSpatialB, &gReverb};
    *out = list;
    // Returning 1 hides the last entry, which is why "Reverb" comes second in this list.
    return gSecondReportsReverb ? 2 : 1;
}
int32_t ThirdPlugin(void** out)
{
    static AudioEffectDefinition late = EffectDefinition("Late", 0);
    static AudioEffectDefinition* list[] = {&late};
    *out = list;
    return 1;
}

struct RegistryFixture : testing::Test
{
    RegistryFixture()
    {
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
        // Plug-in registrations live outside the manager, so they are cleared both before and
        // after each test to keep one test's plug-ins out of the next.
        ClearNativePlugins();
    }
    ~RegistryFixture() override
    {
        ClearNativePlugins();
        DestroySingleObject(manager);
    }
    AudioManager* manager;
};
} // namespace

TEST_F(RegistryFixture, TheFirstDefinitionOfANameWinsAndOnesNoLongerReportedAreDropped)
{
    // Starts at -1 so that the 0 below must have been written by the call.
    int32_t count = -1;
    EXPECT_NE(manager->GetAudioEffectDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);  // no plug-ins are linked into the player

    NativePlugin first, second;
    first.audioEffectDefinitions = &FirstPlugin;
    second.audioEffectDefinitions = &SecondPlugin;
    // Order matters: the first plug-in's "Spatial A" and "Reverb" win because it is registered
    // ahead of the second.
    RegisterNativePlugin(first);
    RegisterNativePlugin(second);
    AudioEffectDefinitionHolder* const* holders = manager->GetAudioEffectDefinitions(&count);
    // Five definitions are reported, three and two, but two names repeat, leaving three.
    ASSERT_EQ(count, 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(holders[i]->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Reverb", "Spatial A", "Decoder"}));
    // "Spatial A" is the first plug-in's: no sidechain flag.
    EXPECT_EQ(holders[1]->GetFlags(), kAudioEffectFlagSpatializer);

    dynamic_array<AudioEffectDefinitionHolder*> spatializers(kMemTest);
    // A definition needs just one of the given flags. "Spatial A" and "Decoder" each carry a
    // different one and both count; requiring both flags would find none.
    manager->GetAudioEffectDefinitionsWithFlags(spatializers, kAudioEffectFlagSpatializer | kAudioEffectFlagAmbisonicDecoder);
    EXPECT_EQ(spatializers.size(), 2u);

    // A refresh keeps what is still reported, adds the new and drops the rest.
    ClearNativePlugins();
    NativePlugin third;
    third.audioEffectDefinitions = &ThirdPlugin;
    RegisterNativePlugin(second);
    RegisterNativePlugin(third);
    // "Reverb" must now go although its plug-in is registered again, while "Decoder" goes because
    // the first plug-in is not. The switch is turned back straight after the query, as it is a
    // global.
    gSecondReportsReverb = false;
    holders = manager->GetAudioEffectDefinitions(&count);
    gSecondReportsReverb = true;
    names.clear();
    for (int32_t i = 0; i < count; ++i)
        names.push_back(holders[i]->GetName());
    // "Late" comes first even though its plug-in was registered second, so after a refresh the
    // list does not follow the order of registration.
    EXPECT_EQ(names, (std::vector<std::string>{"Late", "Spatial A"}));

    manager->SetDisableAudio(true);
    // Disabled audio gives a null list, unlike the empty registry at the start of this test, which
    // gave a list with a count of zero.
    EXPECT_EQ(manager->GetAudioEffectDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(RegistryFixture, PluginsAreFoundByTheirExactNameAndAMissOnlyAnswersEmpty)
{
    NativePlugin first;
    first.audioEffectDefinitions = &FirstPlugin;
    RegisterNativePlugin(first);
    int32_t count = 0;
    // Reads in the plug-in's definitions, so the misses below are due to the names asked for and
    // not to an empty registry.
    manager->GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 3);

    EXPECT_EQ(manager->FindSpatializerPlugin(), nullptr);  // none named
    manager->SetSpatializerPlugin("Spatial A");
    EXPECT_STREQ(manager->GetSpatializerPluginName(), "Spatial A");
    // A hit also sets the cached name, which the misses below are compared against.
    EXPECT_EQ(manager->GetCachedSpatializerName(), "Spatial A");
    // "Reverb" exists but is not a spatializer; "spatial a" differs in case.
    for (const char* miss : {"Reverb", "spatial a", "Spatial"})
    {
        // "Spatial" is a prefix of an existing name and must still miss. After each miss the
        // plug-in name answers empty, never null, while the cached name keeps the last one found.
        manager->SetSpatializerPlugin(miss);
        EXPECT_EQ(manager->FindSpatializerPlugin(), nullptr) << miss;
        EXPECT_STREQ(manager->GetSpatializerPluginName(), "") << miss;
        EXPECT_EQ(manager->GetCachedSpatializerName(), "Spatial A") << miss;
    }

    manager->SetAmbisonicDecoderPlugin("Decoder");
    ASSERT_NE(manager->FindAmbisonicDecoderPlugin(kAudioEffectFlagAmbisonicDecoder), nullptr);
    EXPECT_STREQ(manager->GetAmbisonicDecoderPluginName(kAudioEffectFlagAmbisonicDecoder), "Decoder");
    // Asked twice in a row, so that a repeated lookup is shown to give the same answer as the
    // first.
    EXPECT_STREQ(manager->GetAmbisonicDecoderPluginName(kAudioEffectFlagAmbisonicDecoder), "Decoder");
    // This name is registered, but as a spatializer without the decoder flag, so the decoder
    // lookup answers empty.
    manager->SetAmbisonicDecoderPlugin("Spatial A");
    EXPECT_STREQ(manager->GetAmbisonicDecoderPluginName(kAudioEffectFlagAmbisonicDecoder), "");
}
