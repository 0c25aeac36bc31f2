// Program binds through the device client: each bind carries the prepared values of its
// stages to the real device, in the command queue and in display lists, whose calls refresh
// the values taken from the call's sheet and the built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "ShaderBindTestSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/threaded/ThreadedDisplayList.h"

namespace
{
class ShaderBindThroughListTest : public testing::TestWithParam<bool>
{
};
}

TEST_P(ShaderBindThroughListTest, ABindRecordedOnceIsReplayedWithEachCallsValues)
{
    ClientOverRenderWorker setup(GetParam());
    ASSERT_TRUE(setup.started);
    GfxDeviceClient& client = *setup.client;
    ValueBindPrograms programs;
    const int32_t tint = GetPropertyID("_BindTint");
    const Vector4f times[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    ShaderPropertySheet sheets[3];
    for (int i = 0; i < 3; ++i)
        sheets[i].SetVector(tint, Vector4f(float(i), 0.5f, 0.25f, 1.0f));

    ASSERT_TRUE(client.BeginRecording());
    client.SetShadersMainThread(programs.programs, programs.params, nullptr, nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    client.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = times[0];
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, &sheets[0]));
    ASSERT_NE(list, nullptr);
    // The built-in and the material value are refreshed at each call.
    EXPECT_EQ(static_cast<ThreadedDisplayList*>(list)->GetPatches().lists[kValuePatchVectors].size(), 2u);
    for (int i = 1; i < 3; ++i)
    {
        client.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = times[i];
        list->Call(&sheets[i]);
    }
    setup.Sync();
    list->Release();

    const std::vector<GfxDeviceRecording::ShaderBind> binds = setup.real->GetShaderBinds();
    ASSERT_EQ(binds.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(binds[i].programs[kShaderVertex], &programs.vertex);
        EXPECT_EQ(binds[i].programs[kShaderFragment], &programs.fragment);
        EXPECT_EQ(binds[i].values[kShaderVertex], ExpectedBindValues(programs.vertexParams, &sheets[i], times[i]))
            << "call " << i;
        EXPECT_TRUE(binds[i].values[kShaderFragment].empty());
    }
    // The time of the call before would have given other values.
    EXPECT_NE(binds[2].values[kShaderVertex], ExpectedBindValues(programs.vertexParams, &sheets[2], times[1]));
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderBindThroughListTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Forwarding"; });

TEST(ShaderBindTest, ABindInTheQueueCarriesEachStagesValuesAfterThePrograms)
{
    ClientOverRecording device(true);
    ValueBindPrograms programs;
    const Vector4f time(0.5f, 1, 2, 4);
    device.client->GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = time;
    device.SubmitAndDrain();
    device.client->SetShadersMainThread(programs.programs, programs.params, nullptr, nullptr);
    // The bind is submitted at once.
    const std::vector<GfxDecodedCommand> commands = device.Drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, uint32_t(kGfxCmdSetShadersMainThread));
    ASSERT_EQ(commands[0].items.size(), 2u);
    GfxCmdShaders shaders;
    ASSERT_EQ(commands[0].items[0].bytes.size(), sizeof(shaders));
    std::memcpy(&shaders, commands[0].items[0].bytes.data(), sizeof(shaders));
    EXPECT_EQ(shaders.programs[kShaderVertex], &programs.vertex);
    EXPECT_EQ(shaders.params[kShaderVertex], &programs.vertexParams);
    EXPECT_EQ(shaders.params[kShaderFragment], nullptr);
    // The vertex stage's bytes: the stream, then zeros up to the set's value size; the
    // fragment stage has none. Outside a list nothing comes from a sheet of the call.
    std::vector<uint8_t> expected = ExpectedBindValues(programs.vertexParams, nullptr, time);
    expected.resize(size_t(programs.vertexParams.valuesSize), 0);
    EXPECT_EQ(commands[0].items[1].bytes, expected);
}

TEST(ShaderBindTest, ARecordedBindOfADefaultTextureMakesTheListUnusable)
{
    ClientOverRenderWorker setup(false);
    ValueBindPrograms programs;
    GpuProgramParamSet withTexture;
    withTexture.AddTextureParam("_BindUnsetTexture", 0, -1, false, 2, nullptr);
    withTexture.SealParameters();
    programs.params[kShaderVertex] = &withTexture;
    ASSERT_TRUE(setup.client->BeginRecording());
    setup.client->SetShadersMainThread(programs.programs, programs.params, nullptr, nullptr);
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
    EXPECT_FALSE(setup.client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    // It still took effect once.
    EXPECT_EQ(setup.real->GetShaderBinds().size(), 1u);
}

namespace
{
class ShaderBindWithMaterialTest : public testing::TestWithParam<bool>
{
};
}

TEST_P(ShaderBindWithMaterialTest, ABindCarriesTheMaterialsValuesAndTheGivenGlobalSheets)
{
    ClientOverRenderWorker setup(GetParam());
    ASSERT_TRUE(setup.started);
    GfxDeviceClient& client = *setup.client;
    ValueBindPrograms programs;
    const int32_t tint = GetPropertyID("_BindTint");
    const Vector4f time(1, 2, 3, 4);
    client.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = time;
    ShaderPropertySheet material;
    material.SetVector(tint, Vector4f(0.5f, 0.25f, 0.125f, 1.0f));
    ShaderPropertySheet global;
    global.SetVector(tint, Vector4f(7, 8, 9, 10));

    // The material's value wins over the global one; without a material the given global
    // sheet supplies it.
    client.SetShadersMainThread(programs.programs, programs.params, &material, &global);
    client.SetShadersMainThread(programs.programs, programs.params, nullptr, &global);
    setup.Sync();
    const std::vector<GfxDeviceRecording::ShaderBind> binds = setup.real->GetShaderBinds();
    ASSERT_EQ(binds.size(), 2u);
    std::vector<uint8_t> fromMaterial = ExpectedBindValues(programs.vertexParams, &material, time);
    std::vector<uint8_t> fromGlobal = ExpectedBindValues(programs.vertexParams, &global, time);
    ASSERT_NE(fromMaterial, fromGlobal);
    // The queue carries each stage's bytes up to the set's value size.
    fromMaterial.resize(std::max(fromMaterial.size(), binds[0].values[kShaderVertex].size()), 0);
    fromGlobal.resize(std::max(fromGlobal.size(), binds[1].values[kShaderVertex].size()), 0);
    EXPECT_EQ(binds[0].values[kShaderVertex], fromMaterial);
    EXPECT_EQ(binds[1].values[kShaderVertex], fromGlobal);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShaderBindWithMaterialTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Forwarding"; });
