// The audio side's managed calls: the script buffer cache's arrays are managed float arrays,
// sized from the running sound system, and a reader asking another length gets a fresh array.
#include <gtest/gtest.h>

#include "ScriptTestClasses.h"
#include "ScriptingTestSupport.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/module/AudioModule.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "sound/DSP.h"
#include "audio/manager/ScriptBufferCache.h"
#include "scripting/audio/ScriptingAudioCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "sound/Result.h"
#include "sound/System.h"

TEST(ScriptingAudioCalls, TheScriptBufferCacheHoldsManagedFloatArraysSizedFromTheSystem)
{
    InstallScriptingAudioCalls();
    sound::System* system = nullptr;
    ASSERT_EQ(sound::System_Create(&system), sound::kOK);
    ASSERT_EQ(system->setOutput(sound::kOutputNoSound), sound::kOK);
    ASSERT_EQ(system->setDSPBufferSize(512, 4), sound::kOK);
    ASSERT_EQ(system->setSoftwareFormat(48000, sound::kFormatPCMFloat, 2, 6, 1), sound::kOK);
    ASSERT_EQ(system->init(32, sound::kInitMixBlocks, nullptr), sound::kOK);
    {
        ScriptBufferCache cache;
        cache.Allocate(system);
        EXPECT_EQ(cache.GetPCMBufferLength(), 4096);
        // The kit mixes up to 8 input channels: the block length times 8.
        EXPECT_EQ(cache.GetFilterBufferLength(), 512 * 8);
        std::unique_lock<std::recursive_mutex> lock(cache.GetPCMLock());
        ScriptingObjectPtr pcm = cache.GetPCMBuffer(4096);
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(ScriptingArrayLength(pcm), 4096u);
        EXPECT_EQ(ScriptingObjectGetClass(pcm), GetCommonScriptingClasses().floatArray);
        float* data = static_cast<float*>(ScriptingArrayElementPtr(pcm, 0, sizeof(float)));
        for (int i = 0; i < 4096; ++i)
            data[i] = float(i);
        EXPECT_EQ(cache.GetPCMBuffer(4096), pcm);

        // A reader asking for 2048 floats gets its own array, starting with the cached values.
        ScriptingObjectPtr shorter = cache.GetPCMBuffer(2048);
        ASSERT_NE(shorter, nullptr);
        EXPECT_NE(shorter, pcm);
        EXPECT_EQ(ScriptingArrayLength(shorter), 2048u);
        const float* copied = static_cast<const float*>(ScriptingArrayElementPtr(shorter, 0, sizeof(float)));
        EXPECT_EQ(copied[0], 0.0f);
        EXPECT_EQ(copied[2047], 2047.0f);
        // Each side holds only its own lock (the allocation takes the filter lock first).
        lock.unlock();
        std::lock_guard<std::recursive_mutex> filterLock(cache.GetFilterLock());
        ScriptingObjectPtr filter = cache.GetFilterBuffer(512 * 8);
        EXPECT_EQ(ScriptingArrayLength(filter), 512u * 8u);
        EXPECT_EQ(cache.GetFilterBuffer(512 * 8), filter);
        EXPECT_EQ(ScriptingArrayLength(cache.GetFilterBuffer(512 * 6)), 512u * 6u);
    }
    system->release();
    RemoveScriptingAudioCalls();
    ScriptBufferCache without;
    without.Allocate(nullptr);
    EXPECT_EQ(without.GetPCMBuffer(16), nullptr);
}

// A script with "OnAudioFilterRead" on the listener's GameObject: the scripting bridge makes its
// filter through the audio module, the listener hangs it on "FX_IgnoreVol", and each mixed
// block reaches the script as length x channels floats; a raise is logged and the block passes.
TEST(ScriptingAudioCalls, AScriptFilterOnTheListenerRunsOnEachBlockThroughTheAudioModule)
{
    InstallScriptingAudioCalls();
    AudioModule module;
    SetIAudio(&module);
    AudioOutputChoice choice;
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    AudioManager* audio = MakeNative<AudioManager>();
    audio->Reset();
    audio->AwakeAfterLoad(kDidLoadFromDisk);
    SetGameManagerByIndex(kAudioManagerIndex, audio);
    ASSERT_NE(audio->GetFMODSystem(), nullptr);
    ScriptTests::AudioFilterScript::Blocks().clear();
    {
        GameObject* go = CreateGameObjectWithComponents("Ears", true, {"Transform"});
        auto* script = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
        script->CreateInstanceForClass(ScriptClass("AudioFilterScript"));
        script->SetEnabled(false);
        script->SetEnabled(true);
        ASSERT_NE(script->GetAudioCustomFilter(), nullptr);
        auto* listener = static_cast<AudioListener*>(AddComponentUnchecked(*go, TypeOf<AudioListener>()));
        EXPECT_EQ(script->GetAudioCustomFilter()->m_Listener, listener);
        bool bypass = true;
        static_cast<sound::DSP*>(script->GetAudioFilterDSP())->getBypass(&bypass);
        EXPECT_FALSE(bypass);

        unsigned int blockLength = 0;
        audio->GetFMODSystem()->getDSPBufferSize(&blockLength, nullptr);
        std::vector<float> out(size_t(blockLength) * 2, -1.0f);
        ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(1, out.data()), sound::kOK);
        ASSERT_EQ(ScriptTests::AudioFilterScript::Blocks().size(), 1u);
        EXPECT_EQ(ScriptTests::AudioFilterScript::Blocks()[0], std::make_pair(int32_t(blockLength * 2), 2));
        EXPECT_EQ(out[0], 0.0f);

        ScriptTests::AudioFilterScript::Raises() = true;
        ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(1, out.data()), sound::kOK);
        ScriptTests::AudioFilterScript::Raises() = false;
        EXPECT_EQ(ScriptTests::AudioFilterScript::Blocks().size(), 2u);
        EXPECT_EQ(out[0], 0.0f);
        DestroyObjectChecked(go);
    }
    SetGameManagerByIndex(kAudioManagerIndex, nullptr);
    DestroySingleObject(audio);
    SetAudioOutputChoice(AudioOutputChoice());
    SetIAudio(nullptr);
    RemoveScriptingAudioCalls();
}
