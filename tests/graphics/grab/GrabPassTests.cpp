#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTextureTestSupport.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
// The pool of the grab tests: a real pool that logs what is taken and given back, and can be
// told to have nothing.
class LoggingPool final : public TemporaryRenderTexturePool
{
public:
    LoggingPool() { SetTemporaryRenderTexturePool(this); }
    ~LoggingPool() override
    {
        SetTemporaryRenderTexturePool(nullptr);
        m_Pool.ReleaseAll();
    }
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc) override
    {
        RenderTexture* texture = empty ? nullptr : m_Pool.GetTempBuffer(desc);
        log.push_back("take " + Name(texture));
        lastDesc = desc;
        return texture;
    }
    void ReleaseTempBuffer(RenderTexture* texture) override
    {
        log.push_back("release " + Name(texture));
        m_Pool.ReleaseTempBuffer(texture);
    }
    std::string Name(RenderTexture* texture)
    {
        if (texture == nullptr)
            return "none";
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == texture)
                return std::to_string(i);
        seen.push_back(texture);
        return std::to_string(seen.size() - 1);
    }

    bool empty = false;
    std::vector<std::string> log;
    std::vector<RenderTexture*> seen;
    RenderTextureDesc lastDesc;

private:
    RenderBufferManager m_Pool;
};

class FixedGrabCamera final : public GrabPassCamera
{
public:
    FixedGrabCamera() { SetGrabPassCamera(this); }
    ~FixedGrabCamera() override { SetGrabPassCamera(nullptr); }
    bool GetCurrentCamera(GrabCameraState& out) override
    {
        out = state;
        return true;
    }
    GrabCameraState state;
};

class GrabPassTest : public RenderTextureFixture
{
protected:
    void SetUp() override
    {
        RenderTextureFixture::SetUp();
        InitializePropertyNameRegistry();
        camera.state.pixelRect = RectInt(0, 0, 320, 200);
        camera.state.renderRect = RectInt(0, 0, 320, 200);
        camera.state.defaultColorFormat = 0;
        grabName = GetPropertyID("_GrabTexture");
        device.ClearCalls();
    }
    void TearDown() override
    {
        GrabPass::ReleaseTextures();
        RenderTexture::SetActive(nullptr);
        RenderTextureFixture::TearDown();
    }
    int32_t BoundTexture(const ShaderPropertySheet& sheet, int32_t name)
    {
        const ShaderTextureSlot* slot = sheet.FindTextureSlot(name);
        return slot != nullptr ? slot->textureID : 0;
    }
    std::vector<std::string> Grabs()
    {
        std::vector<std::string> grabs;
        for (const GfxRecordedCall& call : device.GetCalls())
            if (call.name == "GrabIntoRenderTexture")
                grabs.push_back(call.arguments.substr(call.arguments.find(',') + 2));
        return grabs;
    }

    LoggingPool pool;
    FixedGrabCamera camera;
    ShaderPassContext context;
    int32_t grabName = -1;
};
} // namespace

TEST_F(GrabPassTest, GrabbingWithoutACameraDoesNothingAndWithOneBindsTheScreenCopy)
{
    SetGrabPassCamera(nullptr);
    GrabPass::GrabNow(-1, context);
    EXPECT_TRUE(pool.log.empty());
    EXPECT_TRUE(Grabs().empty());
    EXPECT_EQ(context.properties.FindTextureSlot(grabName), nullptr);

    SetGrabPassCamera(&camera);
    camera.state.pixelRect = RectInt(4, 6, 320, 200);
    GrabPass::GrabNow(-1, context);
    ASSERT_EQ(pool.log, std::vector<std::string>{"take 0"});
    RenderTexture* texture = pool.seen[0];
    EXPECT_STREQ(texture->GetName(), "GrabPass Temp");
    EXPECT_EQ(texture->GetWidth(), 320);
    EXPECT_EQ(texture->GetHeight(), 200);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 1);
    float tx = 0, ty = 0;
    texture->GetTexelSize(tx, ty);
    EXPECT_LT(ty, 0.0f) << "the grab texture's vertical texel size is negative";
    EXPECT_EQ(Grabs(), std::vector<std::string>{"4, 6, 320, 200"});
    EXPECT_EQ(BoundTexture(context.properties, grabName), texture->GetTextureID().m_ID);
}

TEST_F(GrabPassTest, NamedGrabsHappenOncePerCameraAndDefaultGrabsEveryTime)
{
    const int32_t named = GetPropertyID("_Backdrop");
    GrabPass::GrabNow(named, context);
    GrabPass::GrabNow(named, context);
    EXPECT_EQ(pool.log, std::vector<std::string>{"take 0"});
    EXPECT_EQ(Grabs().size(), 1u);
    EXPECT_EQ(BoundTexture(context.properties, named), pool.seen[0]->GetTextureID().m_ID);

    device.ClearCalls();
    pool.log.clear();
    GrabPass::GrabNow(-1, context);
    GrabPass::GrabNow(-1, context);
    // The first default texture goes back before the second is taken (the pool hands it out again).
    EXPECT_EQ(pool.log, (std::vector<std::string>{"take 1", "release 1", "take 1"}));
    EXPECT_EQ(Grabs().size(), 2u);

    pool.log.clear();
    GrabPass::ReleaseTextures();
    EXPECT_EQ(pool.log, (std::vector<std::string>{"release 1", "release 0"}));
    // A new camera render grabs the name again.
    device.ClearCalls();
    GrabPass::GrabNow(named, context);
    EXPECT_EQ(Grabs().size(), 1u);

    // After the pool itself was destroyed the grab state is forgotten, not released.
    pool.log.clear();
    GrabPass::ForgetTextures();
    GrabPass::ReleaseTextures();
    EXPECT_TRUE(pool.log.empty());
}

TEST_F(GrabPassTest, ATextureTheGrabFollowsTheActiveRenderTextureWithoutDepth)
{
    RenderTexture* target = MakeRenderTexture(512, 256);
    target->SetColorFormat(2);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    camera.state.pixelRect = RectInt(0, 0, 99, 99);
    GrabPass::GrabNow(-1, context);
    ASSERT_EQ(pool.seen.size(), 1u);
    RenderTexture* grab = pool.seen[0];
    EXPECT_EQ(grab->GetWidth(), 512);
    EXPECT_EQ(grab->GetHeight(), 256);
    EXPECT_EQ(grab->GetColorFormat(), 2);
    EXPECT_EQ(grab->GetDepthFormat(), 0);
    EXPECT_EQ(pool.lastDesc.antiAliasing, 1);
    EXPECT_EQ(pool.lastDesc.flags & 0x86u, 0x86u);
    EXPECT_EQ(pool.lastDesc.flags & kRTCreateDynamicallyScalable, 0u);
    EXPECT_EQ(Grabs(), std::vector<std::string>{"0, 0, 512, 256"});
}

TEST_F(GrabPassTest, APoolWithoutTexturesBindsNothingAndANamedGrabAsksAgain)
{
    const int32_t named = GetPropertyID("_Backdrop");
    pool.empty = true;
    GrabPass::GrabNow(named, context);
    GrabPass::GrabNow(-1, context);
    EXPECT_TRUE(Grabs().empty());
    EXPECT_EQ(context.properties.FindTextureSlot(named), nullptr);
    EXPECT_EQ(context.properties.FindTextureSlot(grabName), nullptr);
    pool.empty = false;
    pool.log.clear();
    GrabPass::GrabNow(named, context);
    EXPECT_EQ(pool.log, std::vector<std::string>{"take 0"});
    EXPECT_EQ(Grabs().size(), 1u);
    EXPECT_NE(BoundTexture(context.properties, named), 0);
}

TEST_F(GrabPassTest, PreparedGrabsClampTheirRectangleAndGrabNamedTexturesOnce)
{
    ShaderPass* defaultPass = ShaderPass::Create(kShaderPassGrab);
    ShaderPass* namedPass = ShaderPass::Create(kShaderPassGrab);
    const int32_t named = GetPropertyID("_Backdrop");
    namedPass->SetGrabTextureName(named);
    camera.state.renderRect = RectInt(-10, 0, 100, 50);
    {
        PreparedGrabTable table(kMemTest);
        EXPECT_TRUE(GrabPass::Prepare(table, *defaultPass, camera.state, context));
        EXPECT_TRUE(GrabPass::Prepare(table, *namedPass, camera.state, context));
        EXPECT_TRUE(GrabPass::Prepare(table, *namedPass, camera.state, context)) << "prepared already";
        EXPECT_EQ(pool.log.size(), 2u);
        EXPECT_TRUE(Grabs().empty()) << "preparing does not grab";
        const PreparedGrabTable::Record* record = table.Find(-1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->rect.x, 0);
        EXPECT_EQ(record->rect.width, 90);
        EXPECT_EQ(record->state, 1u);
        EXPECT_NE(BoundTexture(context.properties, grabName), 0) << "the global sheet holds the texture";

        // Applied through pass application with the table.
        GrabPass::InstallGrabOperations();
        ShaderPassContext applied;
        for (int i = 0; i < 2; ++i)
        {
            GetShaderGrabOperations().BindPreparedGrab(*defaultPass, applied, table);
            GetShaderGrabOperations().BindPreparedGrab(*namedPass, applied, table);
        }
        EXPECT_EQ(Grabs(), (std::vector<std::string>{"0, 0, 90, 50", "0, 0, 90, 50", "0, 0, 90, 50"}));
        EXPECT_EQ(table.Find(named)->state, 2u);
        EXPECT_EQ(BoundTexture(applied.properties, named), pool.seen[1]->GetTextureID().m_ID);

        // A stereo target texture gives the whole texture.
        GrabPass::ReleaseTextures();
        RenderTexture* eye = MakeRenderTexture(64, 32);
        camera.state.stereoTargetTexture = eye;
        PreparedGrabTable stereo(kMemTest);
        ASSERT_TRUE(GrabPass::Prepare(stereo, *defaultPass, camera.state, context));
        EXPECT_EQ(stereo.Find(-1)->rect.width, 64);
        EXPECT_EQ(stereo.Find(-1)->rect.height, 32);

        pool.empty = true;
        PreparedGrabTable none(kMemTest);
        EXPECT_FALSE(GrabPass::Prepare(none, *namedPass, camera.state, context)) << "no texture, no record";
        EXPECT_EQ(none.Find(named), nullptr);
        GrabPass::RemoveGrabOperations();
    }
    defaultPass->Release();
    namedPass->Release();
}
