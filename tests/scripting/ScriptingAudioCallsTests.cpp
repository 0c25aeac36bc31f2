// The audio side's managed calls: the script buffer cache's arrays are managed float arrays,
// sized from the running sound system, and a reader asking another length gets a fresh array.
#include <gtest/gtest.h>

#include "ScriptingTestSupport.h"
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
        std::lock_guard<std::recursive_mutex> lock(cache.GetPCMLock());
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
