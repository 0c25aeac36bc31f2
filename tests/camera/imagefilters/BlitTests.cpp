/*
 * Runs the engine's blits against a recording graphics device and judges them by the calls it
 * logged and the vertex bytes of the last quad it released. A test usually registers the blit
 * shaders, makes render textures, blits, and then counts draws or searches argument strings.
 * Recorded calls pile up until they are cleared, so a test that measures a later blit on its own
 * clears them just before it. Shaders are found by name, so they have to be registered before a
 * blit that is expected to draw.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFilterTestSupport.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "gfx/device/RenderPassSetup.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/ActiveStereoDevice.h"
#include "support/LogCapture.h"

namespace imagefiltertest
{
namespace
{
// Both helpers return copies, so a result stays usable after the calls are cleared or another blit
// replaces the last quad.
class BlitTest : public ImageFilterWorld
{
protected:
    // The vertex count comes from dividing the byte count by the vertex size, so callers assert a
    // size of 4 before they index corners.
    std::vector<BlitQuadVertex> LastQuad()
    {
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        std::vector<BlitQuadVertex> quad(bytes.size() / sizeof(BlitQuadVertex));
        // Copying the bytes gives properly aligned vertices, which reading the byte buffer through
        // a cast pointer would not guarantee.
        std::memcpy(quad.data(), bytes.data(), quad.size() * sizeof(BlitQuadVertex));
        return quad;
    }
    // Matches the whole call name and keeps the recorded order, so index 0 is the oldest such call
    // since the last clear. The result is empty when nothing matched, which is why callers assert
    // the size before they read an element.
    std::vector<std::string> CallArguments(const char* name)
    {
        std::vector<std::string> out;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
};
} // namespace

// The shaders are registered so that zero draws can only come from the equality check, not from a
// failed shader lookup. Two nulls count as equal as well: the check has to win over the rule that
// a null source grabs the screen, hence the second counter.
TEST_F(BlitTest, ASourceEqualToTheDestinationDrawsNothing)
{
    AddBlitShaders();
    RenderTexture* texture = MakeRenderTexture(64, 64);
    ImageEffects_Blit(context, texture, texture);
    ImageEffects_Blit(context, nullptr, nullptr);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(Device().CountCalls("GrabIntoRenderTexture"), 0u);
}

TEST_F(BlitTest, WithoutASourceTheScreenIsGrabbedOverTheCurrentCameraRect)
{
    AddBlitShaders();
    RenderTexture* destination = MakeRenderTexture(512, 256);
    ImageEffects_Blit(context, nullptr, destination);
    ASSERT_EQ(CallArguments("GrabIntoRenderTexture").size(), 1u);
    EXPECT_NE(CallArguments("GrabIntoRenderTexture")[0].find("0, 0, 512, 256"), std::string::npos)
        << "no camera: the destination's size; " << CallArguments("GrabIntoRenderTexture")[0];

    // On the 1024 x 768 test screen the rect becomes x = 0.25 * 1024 = 256, y = 0.5 * 768 = 384,
    // width = 0.25 * 1024 = 256 and height = 0.25 * 768 = 192.
    Camera* camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.25f, 0.25f));
    GetRenderManager()->SetCurrentCamera(camera);
    // Drops the first grab, so that element 0 below is the one made with the camera.
    Device().ClearCalls();
    ImageEffects_Blit(context, nullptr, destination);
    // Reset before the assertion, because a failing ASSERT leaves the test at once and the global
    // render manager would keep pointing at this camera.
    GetRenderManager()->SetCurrentCamera(nullptr);
    ASSERT_EQ(CallArguments("GrabIntoRenderTexture").size(), 1u);
    EXPECT_NE(CallArguments("GrabIntoRenderTexture")[0].find("256, 384, 256, 192"), std::string::npos)
        << "the camera's pixel rect; " << CallArguments("GrabIntoRenderTexture")[0];
    EXPECT_EQ(Draws(), 0u);
}

// The two sources differ only in their colour format, so the format alone has to decide between
// the two blit materials.
TEST_F(BlitTest, ADepthRenderTextureIsCopiedWithTheDepthBlitShader)
{
    AddBlitShaders();
    RenderTexture* depth = MakeRenderTexture(64, 64, kRTFormatDepth);
    RenderTexture* color = MakeRenderTexture(64, 64);
    RenderTexture* destination = MakeRenderTexture(64, 64);
    ImageEffects_Blit(context, depth, destination);
    ImageEffects_Blit(context, color, destination);
    EXPECT_EQ(Draws(), 2u);
    Material* copyDepth = GetBlitMaterial(kBlitMaterialCopyDepth);
    Material* copy = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(copyDepth, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copyDepth->GetShader()->GetName(), "Hidden/BlitCopyDepth");
    EXPECT_STREQ(copy->GetShader()->GetName(), "Hidden/BlitCopy");
    EXPECT_EQ(copyDepth->GetHideFlags(), kBuiltinMaterialHideFlags);
}

// The shader has three passes, so 0 to 2 are valid indices, -1 stands for all of them, and 3 is
// the first index past the end.
TEST_F(BlitTest, PassMinusOneDrawsEveryPassAndAnInvalidPassIsRefused)
{
    Shader* shader = AddNamedShader("Custom/ThreePasses", 3);
    Material* material = Material::CreateMaterial(shader, 0);
    // The fixture destroys what is listed here, so the material does not outlive the test.
    made.push_back(material->GetInstanceID());
    // The refusal message quotes this name, and the search below depends on it.
    material->SetName("Three");
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    const Vector2f one(1, 1), zero(0, 0);
    ImageEffects_BlitMaterial(context, source, destination, 0, *material, -1, kBlitActivateDestination, -1, one, zero);
    EXPECT_EQ(Draws(), 3u);

    LogCapture log;
    Device().ClearCalls();
    ImageEffects_BlitMaterial(context, source, destination, 0, *material, 3, kBlitActivateDestination, -1, one, zero);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_TRUE(log.Contains("Invalid pass number (3) for Graphics.Blit (Material \"Three\" with 3 passes)")) << log.Text();
    // The pass number has to be checked before the destination is activated; a later check would
    // leave the wrong target bound after a refusal.
    EXPECT_EQ(Device().CountCalls("SetRenderTargets"), 0u) << "the device state is untouched";

    // A valid index after the refusal draws exactly one pass, which shows that the refused blit
    // left nothing behind that blocks the next one.
    Device().ClearCalls();
    ImageEffects_BlitMaterial(context, source, destination, 0, *material, 1, kBlitActivateDestination, -1, one, zero);
    EXPECT_EQ(Draws(), 1u);
}

// The blit shaders are deliberately not registered at first. A failed lookup must not be
// remembered, or blits would stay broken once the shaders arrive.
TEST_F(BlitTest, AMissingBlitShaderIsReportedAndLookedUpAgainAtTheNextBlit)
{
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    LogCapture log;
    ImageEffects_Blit(context, source, destination);
    EXPECT_EQ(log.Count("Unable to blit. Shader is not yet initialized!"), 1u) << log.Text();
    EXPECT_EQ(Draws(), 0u);
    // The capture is not reset, so the count runs on from 1 to 2. It would stay at 1 if the second
    // blit had skipped the lookup in silence.
    ImageEffects_Blit(context, source, destination);
    EXPECT_EQ(log.Count("Unable to blit. Shader is not yet initialized!"), 2u) << "nothing was cached";

    // Registering the shaders is enough for the next blit to draw; the message count staying at 2
    // shows that this blit reported nothing.
    AddBlitShaders();
    ImageEffects_Blit(context, source, destination);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(log.Count("Unable to blit. Shader is not yet initialized!"), 2u);
}

TEST_F(BlitTest, TheQuadCoversTheTargetAndAnUpsideDownSourceSwapsV)
{
    AddBlitShaders();
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    ImageEffects_Blit(context, source, destination);
    std::vector<BlitQuadVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    // Each row is x, y, u, v of one corner, going round the quad from the origin: (0,0), (0,1),
    // (1,1), (1,0). For an upright source u equals x and v equals y.
    const float expected[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(quad[size_t(i)].x, expected[i][0]);
        EXPECT_EQ(quad[size_t(i)].y, expected[i][1]);
        // 0.1 has no exact binary form, so z gets the tolerant comparison, while the zeros and
        // ones around it are compared exactly.
        EXPECT_FLOAT_EQ(quad[size_t(i)].z, 0.1f);
        EXPECT_EQ(quad[size_t(i)].u, expected[i][2]);
        EXPECT_EQ(quad[size_t(i)].v, expected[i][3]);
    }

    // From here on the blit treats the source as upside down, and each v becomes 1 - v: the
    // corners' 0, 1, 1, 0 turn into 1, 0, 0, 1.
    RenderTexture::CorrectVerticalTexelSize(source, false);
    ImageEffects_Blit(context, source, destination);
    quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].v, 1.0f);
    EXPECT_EQ(quad[1].v, 0.0f);
    EXPECT_EQ(quad[2].v, 0.0f);
    EXPECT_EQ(quad[3].v, 1.0f);
}

// A blit needs device state of its own to draw its quad, so it has to save and restore what the
// caller had set.
TEST_F(BlitTest, TheDeviceMatricesWireframeAndKeywordsAreAsBefore)
{
    AddBlitShaders();
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view, projection;
    // The three matrices differ from one another and from identity, so a matrix that is reset or
    // put back in the wrong slot fails the comparison.
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetTranslate(Vector3f(-4, 5, 6));
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetWireframe(true);
    // A copy taken before the blit; a reference would follow the context and compare equal to
    // itself.
    const ShaderKeywordSet keywords = context.keywords;

    ImageEffects_Blit(context, source, destination);
    // Without a draw the state checks below would pass trivially.
    EXPECT_EQ(Draws(), 1u);
    EXPECT_TRUE(cameratest::SameMatrix(device.GetWorldMatrix(), world));
    EXPECT_TRUE(cameratest::SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(cameratest::SameMatrix(device.GetProjectionMatrix(), projection));
    EXPECT_TRUE(device.GetWireframe());
    EXPECT_TRUE(context.keywords == keywords);
    // The active render texture is the exception to the restoring: callers can go on drawing into
    // the destination.
    EXPECT_EQ(RenderTexture::GetActive(), destination) << "the destination stays active";
}
TEST_F(BlitTest, OnlyMultisampledTargetsGetTheirSurfaceOptionSet)
{
    struct Case
    {
        const char* name;
        // Also sets the path through the loop: a value above 0 makes a texture with that sample
        // count, and 0 passes a null texture.
        int32_t samples; // 0: no texture (the back buffer)
        bool create;
        bool mark;
        // Two for a multisampled texture, one each for its colour and depth surface, and zero when
        // the target has to be skipped.
        size_t calls;
        // Text looked for in each recorded call. It stays empty where no call is expected, since
        // the search loop then has nothing to visit.
        const char* option;
    };
    const Case cases[] = {
        {"multisampled, marked", 4, true, true, 2, ", 4"},
        {"multisampled, unmarked", 4, true, false, 2, ", 0"},
        {"single-sampled", 1, true, true, 0, ""},
        {"not created yet", 4, false, true, 0, ""},
        {"the single-sampled back buffer", 0, false, true, 0, ""},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = nullptr;
        if (c.samples > 0)
        {
            texture = MakeRenderTexture(32, 32);
            texture->SetAntiAliasing(c.samples);
            // Gives the texture a depth surface, without which the multisampled cases would not
            // reach two calls. The fixture allows four samples for this depth format.
            texture->SetDepthFormat(2);
            // The sample count and depth format have to be set by now, because creation builds the
            // surfaces from them.
            if (c.create)
            {
                ASSERT_TRUE(texture->Create()) << c.name;
            }
        }
        // Cleared after the creation, so that only calls made by the marking itself are counted.
        Device().ClearCalls();
        MarkBlitTargetMSAASurfaces(texture, c.mark);
        const std::vector<std::string> calls = CallArguments("PrepareRenderSurface");
        ASSERT_EQ(calls.size(), c.calls) << c.name;
        for (const std::string& arguments : calls)
            EXPECT_NE(arguments.find(c.option), std::string::npos) << c.name << ": " << arguments;
    }
}

TEST_F(BlitTest, InsideARenderPassTheDestinationIsActivatedWithoutBeingAsked)
{
    AddBlitShaders();
    // No blit has run yet, so this request makes the material, which works only because the
    // shaders were registered first.
    Material* material = GetBlitMaterial(kBlitMaterialCopy);
    ASSERT_NE(material, nullptr);
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    // The render pass below attaches the colour surface, which has to exist by then.
    ASSERT_TRUE(destination->Create());
    const Vector2f one(1, 1), zero(0, 0);
    // The flags are 0, so outside a render pass the blit leaves the targets alone and the caller
    // is responsible for binding the destination.
    ImageEffects_BlitMaterial(context, source, destination, 0, *material, 0, 0, -1, one, zero);
    EXPECT_EQ(Device().CountCalls("SetRenderTargets"), 0u) << "outside a pass flag 0x1 is needed";

    // The smallest useful pass: one attachment, the destination's colour surface, and one sub-pass
    // that writes to it by its index 0.
    RenderPassSetup pass;
    RenderPassAttachment attachment;
    attachment.surface = destination->GetColorSurface();
    pass.attachments.push_back(attachment);
    RenderPassSubPass subPass;
    subPass.colorAttachments.push_back(0);
    pass.subPasses.push_back(subPass);
    ValidateBeginRenderPass(GetGfxDevice(), pass);
    // A sub-pass index of 0 or more means that a pass is running. Otherwise the next blit would
    // only repeat the case above.
    ASSERT_GE(GetGfxDevice().GetCurrentSubPass(), 0);
    // Removes whatever beginning the pass recorded, so the one SetRenderTargets below belongs to
    // the blit.
    Device().ClearCalls();
    ImageEffects_BlitMaterial(context, source, destination, 0, *material, 0, 0, -1, one, zero);
    EXPECT_EQ(Device().CountCalls("SetRenderTargets"), 1u);
    EXPECT_EQ(Draws(), 1u);
    // Ends the pass so that the fixture does not tear the device down in the middle of it.
    ValidateEndRenderPass(GetGfxDevice());
}
TEST_F(BlitTest, ASinglePassStereoDeviceBlitsInMonoAndGetsItsModeBack)
{
    AddBlitShaders();
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    GfxDevice& device = GetGfxDevice();
    for (int32_t mode : {0, 1})
    {
        device.SetSinglePassStereo(mode);
        // Cleared after the mode is set, or the test's own SetSinglePassStereo call would show up
        // as the first entry of the order.
        Device().ClearCalls();
        ImageEffects_Blit(context, source, destination);
        std::vector<std::string> order;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "SetSinglePassStereo" || call.name == "DynamicVBO::DrawChunk")
                order.push_back(call.name == "SetSinglePassStereo" ? call.arguments : "draw");
        // In mode 0 the blit must not touch the mode at all. In mode 1 it has to switch to 0
        // before the draw and back to 1 after it, so the order matters as much as the calls.
        const std::vector<std::string> expected =
            mode == 0 ? std::vector<std::string>{"draw"} : std::vector<std::string>{"0", "draw", "1"};
        EXPECT_EQ(order, expected) << "mode " << mode;
        EXPECT_EQ(device.GetStereoImpl().GetSinglePassStereo(), mode);
    }
    // The loop ends in mode 1, so the device is put back to mono for the teardown.
    device.SetSinglePassStereo(0);
}
// A destination holding both eyes (stereo usage 2) is drawn in a single-pass mode: one texture
// side by side, each eye a draw of its own with that eye active; a texture array by
// instancing, both eyes in one draw. The device's mode, active eye and the pass flags come
// back afterwards.
TEST_F(BlitTest, ADestinationHoldingBothEyesIsDrawnPerEyeOrInstanced)
{
    AddBlitShaders();
    ActiveStereoDevice stereo;
    RenderTexture* source = MakeRenderTexture(32, 32);
    GfxDevice& device = GetGfxDevice();
    struct Case
    {
        const char* what;
        int32_t dimension;
        int32_t slices;
        // The calls in order, with the restoring at the end: "eye 3" and "mode 0" are the values
        // the device had before the blit.
        std::vector<std::string> expected;
        // Each draw's camera depth scale-offset: the half of the eye it draws.
        std::vector<std::string> depthScaleOffsets;
    };
    // Scale comes first and offset second: (0.5,1,0,0) covers x from 0 to 0.5, and (0.5,1,0.5,0)
    // covers 0.5 to 1. The array gives each eye a full slice, so its single draw keeps (1,1,0,0).
    const Case cases[] = {
        {"one texture, side by side", kTexDim2D, 1, {"mode 1", "eye 1", "draw", "eye 2", "draw", "eye 3", "mode 0"},
         {"(0.5,1,0,0)", "(0.5,1,0.5,0)"}},
        {"a texture array, instanced", kTexDim2DArray, 2, {"mode 2", "draw", "eye 3", "mode 0"}, {"(1,1,0,0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTextureDesc desc;
        desc.width = 64;
        desc.height = 32;
        desc.depthFormat = 0;
        desc.dimension = c.dimension;
        desc.volumeDepth = c.slices;
        desc.usage = 2;
        // Taken from the shared pool, so each round has to hand it back at its end.
        RenderTexture* destination = GetRenderBufferManager().GetTempBuffer(desc);
        ASSERT_NE(destination, nullptr);
        // A value that neither per-eye draw uses, so a missing restore would be visible. It is set
        // before the clear to stay out of the recorded order.
        device.SetStereoActiveEye(3);
        // Starts at zero, so a pass flag that the blit fails to clear shows up as a non-zero value
        // afterwards.
        context.userData = 0;
        Device().ClearCalls();
        ImageEffects_Blit(context, source, destination);
        std::vector<std::string> order;
        for (const GfxRecordedCall& call : Device().GetCalls())
        {
            if (call.name == "SetSinglePassStereo")
                order.push_back("mode " + call.arguments);
            else if (call.name == "SetStereoActiveEye")
                order.push_back("eye " + call.arguments);
            else if (call.name == "DynamicVBO::DrawChunk")
                order.push_back("draw");
        }
        EXPECT_EQ(order, c.expected);
        std::vector<std::string> depthScaleOffsets;
        for (const std::string& sheet : CallArguments("SetShaderPropertiesCopied"))
        {
            const std::string key = "_CameraDepthTexture_ST=";
            const size_t at = sheet.find(key);
            ASSERT_NE(at, std::string::npos) << sheet;
            // Cuts out the value from behind the key up to and including the first closing
            // bracket. With the key, 23 characters long, at 0 and the bracket at 33, the length is
            // 33 + 1 - 0 - 23 = 11, which is "(0.5,1,0,0)".
            depthScaleOffsets.push_back(sheet.substr(at + key.size(), sheet.find(')', at) + 1 - at - key.size()));
        }
        EXPECT_EQ(depthScaleOffsets, c.depthScaleOffsets);
        EXPECT_EQ(device.GetStereoImpl().GetSinglePassStereo(), 0);
        EXPECT_EQ(device.GetStereoActiveEye(), 3);
        EXPECT_EQ(context.userData, 0u) << "the blit's stereo pass flag is cleared again";
        GetRenderBufferManager().ReleaseTempBuffer(destination);
    }
}

TEST_F(BlitTest, TheSourceIsBoundAsMainTexWhenTheFlagsOrTheMaterialAskForIt)
{
    const SerializedProperty mainTex = MakeShaderProperty("_MainTex", 4);
    // The declared property is what sets the two materials apart: this shader lists _MainTex, the
    // plain one lists no properties.
    Material* withMainTex = Material::CreateMaterial(AddNamedShader("Custom/WithMainTex", 1, {mainTex}), 0);
    Material* plain = Material::CreateMaterial(AddNamedShader("Custom/Plain", 1), 0);
    made.push_back(withMainTex->GetInstanceID());
    made.push_back(plain->GetInstanceID());
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    struct Case
    {
        const char* name;
        Material* material;
        uint32_t flags;
        bool bound;
    };
    const Case cases[] = {
        {"a material with the property", withMainTex, kBlitActivateDestination, true},
        {"a material without it", plain, kBlitActivateDestination, false},
        {"a material without it, asked by the flags", plain, kBlitActivateDestination | kBlitBindMainTexture, true},
    };
    for (const Case& c : cases)
    {
        Device().ClearCalls();
        // Pass -1 on a one-pass shader gives one draw and so one property sheet, which the size
        // assertion relies on.
        ImageEffects_BlitMaterial(context, source, destination, 0, *c.material, -1, c.flags, -1, Vector2f(1, 1), Vector2f(0, 0));
        const std::vector<std::string> sheets = CallArguments("SetShaderPropertiesCopied");
        ASSERT_EQ(sheets.size(), 1u) << c.name;
        // Comparing the search result with the flag checks both directions: the texture has to be
        // there when expected and absent when not.
        EXPECT_EQ(sheets[0].find("_MainTex:") != std::string::npos, c.bound) << c.name << ": " << sheets[0];
        // Written in all three cases, so the depth scale-offset does not depend on whether the
        // source is bound.
        EXPECT_NE(sheets[0].find("_CameraDepthTexture_ST"), std::string::npos) << c.name << ": " << sheets[0];
    }
}
} // namespace imagefiltertest
