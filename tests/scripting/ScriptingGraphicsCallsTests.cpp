// The graphics library's calls into managed code: the atlas request through the core module's
// table (a listener, none, a raising one) and the render pipeline asset's default-material
// methods (an engine object, a missing method, a raising method, other answers).
#include <gtest/gtest.h>

#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptingGraphicsCalls.h"
#include "scripting/ScriptingTestSupport.h"
#include "support/LogCapture.h"

using ScriptingTests::AtlasRequests;
using ScriptingTests::PipelineAssetScript;

TEST(ScriptingGraphicsCalls, AtlasRequestsAnswerAsTheListenersDo)
{
    struct Case
    {
        const char* what;
        int answer;
        SpriteAtlasRequestResult expect;
    };
    const Case cases[] = {
        {"one listener", 0, kSpriteAtlasRequestListened},
        {"no listener", 1, kSpriteAtlasRequestNotListened},
        {"a raising listener", 2, kSpriteAtlasRequestException},
    };
    ScriptingSpriteAtlasCalls calls;
    // The first call may rebuild the core module's table (and report what other tests' worlds
    // lack); the cases below are measured after it.
    AtlasRequests::requestAnswer = 0;
    calls.RequestAtlas("warm", kAtlasRequestExceptionMessage);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AtlasRequests::requestAnswer = c.answer;
        AtlasRequests::tagsAsked.clear();
        LogCapture log;
        EXPECT_EQ(calls.RequestAtlas("level", kAtlasRequestExceptionMessage), c.expect);
        EXPECT_EQ(AtlasRequests::tagsAsked, std::vector<std::string>{"level"});
        if (c.expect == kSpriteAtlasRequestException)
        {
            EXPECT_EQ(log.Count("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."), 1u) << log.Text();
            EXPECT_TRUE(log.Contains("listener failed")) << log.Text();
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
    }
    AtlasRequests::requestAnswer = 0;
}

TEST(ScriptingGraphicsCalls, PipelineAssetMethodsAnswerEngineObjectsOnly)
{
    TestWidget* asset = MakeNative<TestWidget>();
    ScriptingObjectPtr script = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "PipelineAssetScript"));
    ASSERT_NE(script, nullptr);
    BindScriptingWrapper(script, asset);
    TestWidget* material = MakeNative<TestWidget>();
    ScriptingObjectPtr materialWrapper = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "TestWidget"));
    BindScriptingWrapper(materialWrapper, material);

    ScriptingRenderPipelineCalls calls;
    PipelineAssetScript::material2D = materialWrapper;
    EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefault2DMaterial"), material);
    EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefaultUIMaterial"), nullptr) << "a method the script lacks";
    {
        LogCapture log;
        EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefaultMaterial"), nullptr);
        EXPECT_TRUE(log.Contains("no default")) << log.Text();
    }
    PipelineAssetScript::material2D = ScriptingStringNew("not an engine object");
    EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefault2DMaterial"), nullptr);
    PipelineAssetScript::material2D = nullptr;
    EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefault2DMaterial"), nullptr);

    // A destroyed material: the wrapper is left without its engine object.
    PipelineAssetScript::material2D = materialWrapper;
    DestroySingleObject(material);
    EXPECT_EQ(calls.CallObjectMethod(*asset, "GetDefault2DMaterial"), nullptr);
    PipelineAssetScript::material2D = nullptr;

    // An asset without a managed object is never called.
    TestWidget* bare = MakeNative<TestWidget>();
    EXPECT_EQ(calls.CallObjectMethod(*bare, "GetDefault2DMaterial"), nullptr);
    DestroySingleObject(bare);
    DestroySingleObject(asset);
}
