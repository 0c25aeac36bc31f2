// Render textures: the creation rules (size limits, cube shape, sample counts, depth-only
// fix-ups, stored codes out of range), the setters' refusals once created, the memory
// estimate, release and the serialized form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/rendertextures/RenderTextureTestSupport.h"
#include "graphics/textures/Texture2D.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "shaders/compute/ComputeShaderKernels.h"
#include "support/LogCapture.h"

namespace
{
// Gives the conformance check the type name and Transfer method it works with, forwarding to a
// real render texture. The view owns that texture, which is not in the fixture's list.
struct RenderTextureView
{
    RenderTextureView()
        : object(static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~RenderTextureView() { DestroySingleObject(object); }
    // A copy would hold the same pointer, and both destructors would destroy the object.
    RenderTextureView(const RenderTextureView&) = delete;
    RenderTextureView& operator=(const RenderTextureView&) = delete;
    static const char* GetTypeString() { return "RenderTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    RenderTexture* object;
};
} // namespace

TEST_F(RenderTextureFixture, CreateAppliesTheSizeShapeAndSampleRules)
{
    struct Case
    {
        const char* name;
        // The requested values. The final size further down is what the texture reports after
        // Create, which may have changed it.
        int32_t width, height, dimension, antiAliasing, depthFormat;
        bool created;
        // The sample count is compared only in rows that succeed; in refused rows it is left at 0
        // and not read.
        int32_t finalWidth, finalHeight, samples;
        const char* message;
    };
    // With a limit of 2048, 4096 is a power of two and one halving makes it fit, while 3000 is
    // refused and keeps its size. With a depth buffer, 8 samples step down to 4, the highest count
    // in the fixture's masks, and 3 step down to 2. The request for 40 samples has no depth buffer
    // and reaches the device as 32.
    const Case cases[] = {
        {"too large, power of two: halved silently", 4096, 4096, 2, 1, 2, true, 2048, 2048, 1, nullptr},
        {"too large, not a power of two", 3000, 3000, 2, 1, 2, false, 3000, 3000, 0,
         "RenderTexture.Create failed: requested size is too large."},
        {"cube not square", 256, 128, 4, 1, 2, false, 256, 128, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"empty", 0, 16, 2, 1, 2, false, 0, 16, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"8 samples on masks of 2 and 4", 256, 256, 2, 8, 2, true, 256, 256, 4, nullptr},
        {"40 samples without depth count as 32", 256, 256, 2, 40, 0, true, 256, 256, 32, nullptr},
        {"3 samples step down to 2", 64, 64, 2, 3, 1, true, 64, 64, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = MakeRenderTexture(c.width, c.height);
        texture->SetDimension(c.dimension);
        texture->SetAntiAliasing(c.antiAliasing);
        texture->SetDepthFormat(c.depthFormat);
        // The records are emptied for each row, so that index 0 below is the first surface of this
        // texture and not one left by an earlier row.
        device.surfaces.clear();
        device.ClearCalls();
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.created);
        EXPECT_EQ(texture->IsCreated(), c.created);
        EXPECT_EQ(texture->GetWidth(), c.finalWidth);
        EXPECT_EQ(texture->GetHeight(), c.finalHeight);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            // A refusal must come before any surface is requested, so there is nothing to undo.
            EXPECT_TRUE(device.surfaces.empty());
        }
        else
        {
            // Adjusted sizes and sample counts are not reported: a successful row must log nothing
            // at all.
            EXPECT_EQ(log.Lines().size(), 0u);
            // The first colour surface holds the samples (a resolved one may follow).
            ASSERT_FALSE(device.surfaces.empty());
            ASSERT_TRUE(device.surfaces[0].color);
            EXPECT_EQ(device.surfaces[0].samples, c.samples);
            EXPECT_EQ(device.surfaces[0].width, c.finalWidth);
        }
    }
}

TEST_F(RenderTextureFixture, AnAntiAliasedTextureRendersIntoSamplesAndResolvesIntoItsTexture)
{
    RenderTexture* texture = MakeRenderTexture();
    texture->SetAntiAliasing(4);
    ASSERT_TRUE(texture->Create());
    // The order of creation is the multisampled colour, the resolved colour and then the depth
    // surface. The indexes below rely on it.
    ASSERT_EQ(device.surfaces.size(), 3u);
    // The multisampled surface has no texture; the resolved one takes the texture's ID.
    EXPECT_FALSE(device.surfaces[0].texture.IsValid());
    EXPECT_EQ(device.surfaces[0].samples, 4);
    EXPECT_EQ(device.surfaces[1].texture, texture->GetTextureID());
    EXPECT_EQ(device.surfaces[1].samples, 1);
    EXPECT_NE(texture->GetResolvedColorSurface(), nullptr);
    // The depth surface is never the resolved one here: it must have the same 4 samples as the
    // colour surface it is used with.
    EXPECT_EQ(device.surfaces[2].samples, 4);
    // Flags both surfaces share: the default allows the vertical flip, usage 0.
    EXPECT_EQ(device.surfaces[0].flags & (kSurfaceNoFlip | kSurfaceUsage), 0u);
    // The owner map leads from a surface back to its texture, and creation has to register colour
    // and depth alike.
    EXPECT_EQ(FindRenderTextureBySurface(texture->GetColorSurface()), texture);
    EXPECT_EQ(FindRenderTextureBySurface(texture->GetDepthSurface()), texture);
    // Registering a surface again hands it to the new owner.
    RenderTexture* other = MakeRenderTexture();
    // Only the colour surface changes hands. The depth entry must still name the first texture,
    // since entries are kept per surface.
    RegisterRenderSurfaceOwner(texture->GetColorSurface(), other);
    EXPECT_EQ(FindRenderTextureBySurface(texture->GetColorSurface()), other);
    EXPECT_EQ(FindRenderTextureBySurface(texture->GetDepthSurface()), texture);
    // Puts the true owner back before the fixture destroys both textures.
    RegisterRenderSurfaceOwner(texture->GetColorSurface(), texture);
    EXPECT_EQ(FindRenderTextureBySurface(texture->GetColorSurface()), texture);
}

TEST_F(RenderTextureFixture, TheResolvedSurfaceTakesTheColourFlagsButNeverMemoryless)
{
    GetGraphicsCaps().hasMemorylessMSAA = true;
    struct Case
    {
        const char* name;
        int32_t colorFormat;
        // The expected flags are for the multisampled surface first and the resolved surface
        // second, limited to the two bits tested below.
        uint32_t memoryless, colourFlags, resolvedFlags;
    };
    const Case cases[] = {
        {"plain", kRTFormatARGB32, 0, 0, 0},
        {"memoryless samples, stored resolve", kRTFormatARGB32, kRTMemorylessMSAA, kSurfaceMemoryless, 0},
        {"depth-only: neither colour surface has storage", kRTFormatShadowMap, 0, kSurfaceNoStorage, kSurfaceNoStorage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = MakeRenderTexture();
        // Starting from the texture's own description keeps its size and other defaults; only
        // three fields are replaced before it is set back as a whole.
        RenderTextureDesc desc = texture->GetDesc();
        desc.antiAliasing = 4;
        desc.colorFormat = c.colorFormat;
        desc.memorylessMode = c.memoryless;
        texture->SetRenderTextureDesc(desc);
        device.surfaces.clear();
        ASSERT_TRUE(texture->Create());
        ASSERT_EQ(device.surfaces.size(), 3u);
        ASSERT_TRUE(device.surfaces[1].color);
        EXPECT_EQ(device.surfaces[1].samples, 1);
        // These are the two bits that are compared with the table. A memoryless resolved surface
        // would lose the very result that the resolve is meant to store.
        const uint32_t checked = kSurfaceMemoryless | kSurfaceNoStorage;
        EXPECT_EQ(device.surfaces[0].flags & checked, c.colourFlags);
        EXPECT_EQ(device.surfaces[1].flags & checked, c.resolvedFlags);
        // Outside those two bits the surfaces must agree exactly, so a flag given to one and
        // forgotten on the other fails here.
        EXPECT_EQ(device.surfaces[1].flags & ~checked, device.surfaces[0].flags & ~checked);
    }
}

TEST_F(RenderTextureFixture, ADepthOnlyShadowMapGetsADepthBufferAndComparisonOff)
{
    RenderTexture* texture = MakeRenderTexture();
    texture->SetColorFormat(kRTFormatShadowMap);
    // Format 0 asks for no depth buffer, which a shadow map cannot do without. Create logs this
    // and raises the format to 1 instead of failing.
    texture->SetDepthFormat(0);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a "
                             "16 bit depth buffer."));
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    // The shadow sampling mode ends at 0 as well, so the texture is read without the depth
    // comparison.
    EXPECT_EQ(texture->GetShadowSamplingMode(), 0);
    const RenderTextureTestDevice::Surface* color = device.LastColor();
    const RenderTextureTestDevice::Surface* depth = device.LastDepth();
    // The roles are swapped compared with a colour texture: the colour surface is a placeholder
    // with no storage and no texture, and the depth surface takes the texture's ID so that shaders
    // can sample it.
    EXPECT_NE(color->flags & kSurfaceNoStorage, 0u);
    EXPECT_FALSE(color->texture.IsValid());
    EXPECT_EQ(depth->texture, texture->GetTextureID());
    EXPECT_NE(depth->flags & kSurfaceShadowMap, 0u);
    EXPECT_EQ(depth->format, 1);
}

TEST_F(RenderTextureFixture, StoredCodesOutOfRangeFailCreateWithTheirMessages)
{
    // The setters refuse such codes; a stored form carries them in unchecked.
    struct Case
    {
        int32_t colorFormat, depthFormat;
        const char* message;
    };
    // Both ends of the colour range are passed, above with 40 and below with -3. The last row has
    // a valid colour format so that Create gets as far as the depth format.
    const Case cases[] = {{40, 2, "RenderTexture.Create failed: format unsupported - 40."},
                          {-3, 2, "RenderTexture.Create failed: format unsupported - -3."},
                          {0, 7, "Invalid DepthBufferFormat!"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // An unusual size makes the run of integers searched for below easy to tell apart from the
        // rest of the stored bytes.
        RenderTexture* source = MakeRenderTexture(123, 77);
        source->SetColorFormat(kRTFormatARGBHalf);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        // width, height, antiAliasing, depthFormat, colorFormat as consecutive integers.
        const int32_t stored[5] = {123, 77, 1, 2, kRTFormatARGBHalf};
        // Finds the five integers as one run of 20 bytes, so the test needs no fixed offset into
        // the stored form.
        auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(stored),
                              reinterpret_cast<const uint8_t*>(stored) + sizeof(stored));
        ASSERT_NE(at, bytes.end());
        // With four bytes to an integer, depthFormat is the fourth and starts at byte 12;
        // colorFormat follows at byte 16.
        std::memcpy(&*at + 12, &c.depthFormat, 4);
        std::memcpy(&*at + 16, &c.colorFormat, 4);
        RenderTexture* loaded = MakeRenderTexture();
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
        // Reading only fills in the fields, and the awake call completes the load. The bad codes
        // must survive both steps and be caught by Create.
        loaded->AwakeAfterLoad(kDidLoadFromDisk);
        device.surfaces.clear();
        LogCapture log;
        EXPECT_FALSE(loaded->Create());
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(device.surfaces.empty());
        // The estimate reads no table out of range either.
        EXPECT_GE(loaded->GetRuntimeMemorySize(), 0);
    }
}

TEST_F(RenderTextureFixture, SettersPassUnchangedValuesAndRefuseChangesOnceCreated)
{
    RenderTexture* texture = MakeRenderTexture();
    ASSERT_TRUE(texture->Create());
    {
        LogCapture log;
        // Each of these four calls passes the value the texture already has, which is accepted
        // without a message even after creation.
        texture->SetDimension(kTexDim2D);
        texture->SetDepthFormat(2);
        texture->SetAntiAliasing(1);
        texture->SetVolumeDepth(1);
        EXPECT_EQ(log.Lines().size(), 0u);
    }
    struct Case
    {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(RenderTexture&);
        const char* message;
    };
    // Width gets no pass for an unchanged value: the first row sets the 256 the texture already
    // has and is still refused.
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetWidth(256); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(64); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(1); }, "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(0); }, "Setting color format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDimension(3); }, "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetRenderTextureDesc(RenderTextureDesc()); },
         "Setting render texture desc of already created render texture is not supported!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.change(*texture);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    // The refused calls must leave the old values in place: depth format 2 and not 1, one sample
    // and not two.
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);

    // Uncreated: Default resolves through the device, DefaultHDR is stored as it is.
    RenderTexture* fresh = MakeRenderTexture();
    fresh->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(fresh->GetColorFormat(), device.GetDefaultRTFormat());
    fresh->SetColorFormat(kRTFormatDefaultHDR);
    EXPECT_EQ(fresh->GetColorFormat(), kRTFormatDefaultHDR);
    LogCapture log;
    // Neither 28 nor 3 is a valid code. Each setter logs its own message, and the colour format
    // stays at the value stored just before.
    fresh->SetColorFormat(28);
    fresh->SetDepthFormat(3);
    EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
    EXPECT_TRUE(log.Contains("Invalid DepthBufferFormat!"));
    EXPECT_EQ(fresh->GetColorFormat(), kRTFormatDefaultHDR);
}

TEST_F(RenderTextureFixture, MemoryIsCountedAtCreationAndGivenBackAtRelease)
{
    // The total is global, so the test works with the difference from this starting value.
    const int64_t before = GetRenderTextureMemoryBytes();
    RenderTexture* texture = MakeRenderTexture();
    // The estimate is already available before creation, and creation must add exactly the same
    // amount. Each half is 262144 bytes, together 524288, and times 4 samples that makes 2097152.
    texture->SetAntiAliasing(4);
    // (256 x 256 x 4 + 256 x 256 x 4) x 4 samples.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 2097152);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(GetRenderTextureMemoryBytes() - before, 2097152);
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    // Release must subtract what creation added, or the total would drift with every texture made
    // and dropped.
    EXPECT_EQ(GetRenderTextureMemoryBytes(), before);
    // Looking up a null surface is allowed and finds no owner.
    EXPECT_EQ(FindRenderTextureBySurface(nullptr), nullptr);
    // A cube of six faces with mips, no depth: (64 x 64 x 4 x 6) x 4 / 3.
    EXPECT_EQ(EstimateRenderTextureMemorySize(64, 64, 1, kRTFormatARGB32, 0, kTexDimCUBE, true), 64 * 64 * 4 * 6 * 4 / 3);
}

TEST_F(RenderTextureFixture, AFailedSurfaceLeavesTheTextureUncreated)
{
    RenderTexture* texture = MakeRenderTexture();
    // Only depth requests fail, so the colour surface has already been made when Create has to
    // give up.
    device.failDepthSurfaces = true;
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed"));
    EXPECT_FALSE(texture->IsCreated());
    // The colour surface made before the failure must be let go again and not stay attached to an
    // uncreated texture.
    EXPECT_EQ(texture->GetColorSurface(), nullptr);
}

TEST_F(RenderTextureFixture, TheSerializedFormConformsAndAwakeMakesCubesSquare)
{
    // The view is local to the test, so its texture is destroyed while the fixture's device is
    // still installed.
    RenderTextureView view;
    // Values other than the defaults are used, so a field lost in the round trip shows up as a
    // difference.
    view.object->SetWidth(128);
    view.object->SetHeight(64);
    view.object->SetAntiAliasing(2);
    view.object->SetMipMap(true);
    ExpectTransferConformance(view);
    // Changing the dimension leaves the height at 64. It is the awake step that makes the cube
    // square, and it copies the width, so the height becomes 128.
    view.object->SetDimension(kTexDimCUBE);
    view.object->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(view.object->GetHeight(), 128);
    EXPECT_EQ(view.object->GetImageCount(), 6);
}

TEST_F(RenderTextureFixture, ComputeKernelsLeaveOutRenderTexturesWithAUsageCode)
{
    // The texture module installs the kernels' skip query when its class is set up.
    const ComputeTextureSkipQuery query = GetComputeTextureSkipQuery();
    ASSERT_NE(query, nullptr);
    RenderTexture* plain = MakeRenderTexture(64, 64);
    RenderTexture* used = MakeRenderTexture(64, 64);
    RenderTextureDesc desc = used->GetDesc();
    // The usage code is the only difference between the two textures, so a different answer from
    // the query can come only from it.
    desc.usage = 1;
    used->SetRenderTextureDesc(desc);
    ASSERT_TRUE(plain->Create());
    ASSERT_TRUE(used->Create());
    EXPECT_FALSE(query(plain->GetTextureID()));
    EXPECT_TRUE(query(used->GetTextureID()));
    // An ID no texture owns is not left out.
    EXPECT_FALSE(query(TextureID(0x7FFFFF00)));

    ComputeShaderKernels shader(0, &device);
    ComputeShaderVariant variant;
    // The variant carries the renderer code of the device that the shader was made with, and holds
    // one kernel. The kernel count after PrepareBindings confirms that it was taken.
    variant.renderer = int32_t(device.GetRenderer());
    ComputeShaderKernel kernel;
    // The first number, 40, is the name under which SetTextureParam finds this parameter below.
    kernel.textures.push_back(ComputeKernelParam{{40, 0, 0, -1, -1}});
    variant.kernels.push_back(kernel);
    shader.Variants().push_back(variant);
    ASSERT_TRUE(shader.PrepareBindings());
    ASSERT_EQ(shader.GetKernelCount(), 1);
    EXPECT_TRUE(shader.SetTextureParam(0, 40, plain->GetTextureID(), 0));
    // The call reports success for the left-out texture but must not touch the binding. It passes
    // mip 1 where the plain texture used mip 0, so an overwrite would show in both the ID and the
    // mip.
    EXPECT_TRUE(shader.SetTextureParam(0, 40, used->GetTextureID(), 1));
    EXPECT_EQ(shader.GetKernelBindings(0)->textureIDs[0], plain->GetTextureID().m_ID);
    EXPECT_EQ(shader.GetKernelBindings(0)->textureMips[0], 0);
}

// Next to a bound texture's ID and dimension a sheet keeps the value the texture reports after
// its dimension: a render texture's usage code, 0 for every other texture whatever its own
// usage code; the compute kernels' skip query reads the same value.
TEST_F(RenderTextureFixture, ASheetKeepsARenderTexturesUsageCodeBesideItsID)
{
    struct Case
    {
        const char* name;
        bool renderTexture;
        int32_t usage;
        // The value expected in the sheet next to the texture's ID; it matches the usage code only
        // for render textures.
        int32_t secondValue;
        bool skipped;
    };
    // The last row has the same usage code 3 as the one before it, but on a 2D texture, so the
    // sheet must hold 0 and the query must not skip it.
    const Case cases[] = {
        {"render texture without a usage code", true, 0, 0, false},
        {"render texture with usage code 1", true, 1, 1, true},
        {"render texture with usage code 3", true, 3, 3, true},
        {"2D texture with usage code 3", false, 3, 0, false},
    };
    const ComputeTextureSkipQuery query = GetComputeTextureSkipQuery();
    ASSERT_NE(query, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both branches end in this base pointer, so the same checks run on either kind of
        // texture.
        Texture* texture = nullptr;
        if (c.renderTexture)
        {
            RenderTexture* target = MakeRenderTexture(64, 64);
            RenderTextureDesc desc = target->GetDesc();
            desc.usage = c.usage;
            target->SetRenderTextureDesc(desc);
            ASSERT_TRUE(target->Create());
            texture = target;
        }
        else
        {
            Texture2D* plain = static_cast<Texture2D*>(
                Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTest, kCreateObjectDefault));
            // Made without the fixture's helper, so it has to be added to the list by hand for
            // TearDown to destroy it.
            m_Objects.push_back(plain);
            ASSERT_TRUE(plain->InitStorage(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
            plain->SetUsageMode(c.usage);
            plain->UploadToDevice();
            texture = plain;
        }
        ShaderPropertySheet sheet;
        ShaderTexturePropertyName name(GetPropertyID("_UsageTex"));
        sheet.SetTexture(name, texture);
        const ShaderTextureSlot* slot = sheet.FindTextureSlot(name.name);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->textureID, texture->GetTextureID().m_ID);
        EXPECT_EQ(slot->secondValue, c.secondValue);
        // The query starts from the ID alone, and its answer must agree with the value kept in the
        // sheet.
        EXPECT_EQ(query(texture->GetTextureID()), c.skipped);
        // Unbinding clears it with the ID.
        sheet.SetTexture(name, nullptr);
        // The slot stays in the sheet after unbinding, so it is found again and its value can be
        // read.
        EXPECT_EQ(sheet.FindTextureSlot(name.name)->secondValue, 0);
    }
}

TEST_F(RenderTextureFixture, AReloadAfterALostContextReleasesEveryRenderTextureUntilItIsUsedAgain)
{
    // Installed with the texture classes; installing again changes nothing.
    InstallTextureDeviceServices();
    RenderTexture* first = MakeRenderTexture();
    RenderTexture* second = MakeRenderTexture(64, 64);
    // Awake puts each texture in the list of render textures.
    first->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    second->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Both textures get surfaces but only one is bound, so the reload has to reach textures
    // through the list and not just the active target.
    ASSERT_TRUE(first->Create());
    ASSERT_TRUE(second->Create());
    ASSERT_TRUE(RenderTexture::SetActive(first));
    EXPECT_EQ(RenderTexture::GetActive(), first);

    device.ReloadResources(kGfxReloadRenderTextures);
    EXPECT_FALSE(first->IsCreated());
    EXPECT_FALSE(second->IsCreated());
    // The active target cannot stay bound without surfaces, so the reload must clear it as well.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // The next use makes the surfaces again.
    ASSERT_TRUE(RenderTexture::SetActive(second));
    EXPECT_TRUE(second->IsCreated());
    // Surfaces come back one texture at a time: using the second must not recreate the first.
    EXPECT_FALSE(first->IsCreated());
    // Unbinds the texture so that the fixture does not destroy it while it is the active target.
    RenderTexture::SetActive(nullptr);
}

TEST_F(RenderTextureFixture, ADepthTargetTheDeviceCannotFilterKeepsPointFiltering)
{
    GetGraphicsCaps().hasDepthTextureFiltering = false;
    RenderTexture* texture = MakeRenderTexture();
    texture->SetColorFormat(kRTFormatDepth);
    // Writes the filter mode straight into the settings, so the correction has to come from
    // creating the texture or applying its settings.
    texture->GetSettingsForWriting().m_FilterMode = 1;
    ASSERT_TRUE(texture->Create());
    texture->ApplySettings();
    // The stored settings change, so the sampler record the device gets is point filtered.
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    // Looks up what the device last received for this texture. It is null if nothing was applied,
    // so that is checked before the record is read.
    const TextureTestDevice::Params* applied = device.LastParamsFor(texture->GetTextureID());
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->params.filterMode, 0);
}

TEST_F(RenderTextureFixture, ASheetBindsARenderTextureAsItsSurfacesHoldTheTexture)
{
    struct Case
    {
        const char* name;
        int32_t antiAliasing;
        bool bindMS;
        bool deviceSamplesMultisampled;
        uint32_t memoryless;
        // Says whether the sheet takes the texture's ID at all; the multisampled value is what the
        // slot must hold beside it.
        bool bound;
        int32_t multisampled;
        bool samplerMismatchLogged;
    };
    // Only samples together with bind-MS give a multisampled slot. A device able to read samples
    // directly does not change that, and bind-MS on a single-sample texture has no effect.
    // Memoryless colour leaves nothing to read after rendering, so that texture is not bound.
    const Case cases[] = {
        {"single sample", 1, false, false, 0, true, 0, false},
        {"samples resolved into the texture", 4, false, false, 0, true, 0, false},
        {"samples the device reads directly, not asked bound multisampled", 4, false, true, 0, true, 0, false},
        {"samples bound as the texture", 4, true, false, 0, true, 1, true},
        {"bind-MS without samples", 1, true, false, 0, true, 0, false},
        {"memoryless colour", 1, false, false, kRTMemorylessColor, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before Create in every row, so the value from the previous row cannot carry over.
        GetGraphicsCaps().hasMultisampleTextureSampling = c.deviceSamplesMultisampled;
        RenderTexture* texture = MakeRenderTexture(64, 64);
        RenderTextureDesc desc = texture->GetDesc();
        desc.antiAliasing = c.antiAliasing;
        desc.bindMS = c.bindMS ? 1 : 0;
        desc.memorylessMode = c.memoryless;
        texture->SetRenderTextureDesc(desc);
        ASSERT_TRUE(texture->Create());

        ShaderPropertySheet sheet;
        ShaderTexturePropertyName name(GetPropertyID("_TargetTex"));
        sheet.SetTexture(name, texture);
        const ShaderTextureSlot* slot = sheet.FindTextureSlot(name.name);
        ASSERT_NE(slot, nullptr);
        // An unbound texture leaves ID 0 and dimension 0 in the slot, the same as if there were no
        // texture.
        EXPECT_EQ(slot->textureID, c.bound ? texture->GetTextureID().m_ID : 0);
        EXPECT_EQ(slot->dimension, c.bound ? kTexDim2D : 0);
        EXPECT_EQ(slot->multisampled, c.multisampled);

        // A plain sampler refuses the multisampled binding.
        ResolvedShaderTexture resolved;
        resolved.texture = TextureID(slot->textureID);
        resolved.dimension = slot->dimension;
        resolved.multisampled = slot->multisampled;
        LogCapture log;
        // The binding itself is not used; the call is made for the message it logs. Only the row
        // with a multisampled slot may cause it.
        MakeTextureBinding(resolved, 0, 0, false);
        EXPECT_EQ(log.Contains("A multisampled texture being bound to a non-multisampled sampler"), c.samplerMismatchLogged);
    }
}

namespace
{
// Adds the flags to those already set but replaces the memoryless mode, so passing 0 clears it. It
// must be called before Create, because a created texture refuses a new description.
void AddCreationFlags(RenderTexture& texture, uint32_t flags, uint32_t memoryless)
{
    RenderTextureDesc desc = texture.GetDesc();
    desc.flags |= flags;
    desc.memorylessMode = memoryless;
    texture.SetRenderTextureDesc(desc);
}
} // namespace

TEST_F(RenderTextureFixture, CreateRefusesWhatTheDeviceCannotMakeTable)
{
    struct Case
    {
        const char* name;
        // Gets both the capabilities and the texture, because a refusal often needs one changed to
        // miss what the other asks for.
        void (*setUp)(GraphicsCaps&, RenderTexture&);
        bool created;
        // A message does not always mean failure: the last row is created and still logs one.
        const char* message;
    };
    // The texture is 64 x 64 in every row. Most rows take one capability away and ask for what it
    // covers, so that the check in question is the one that refuses.
    const Case cases[] = {
        {"a device too small to halve into", [](GraphicsCaps& caps, RenderTexture&) { caps.maxRenderTextureSize = 2; }, false,
         "RenderTexture.Create failed: maxRenderTextureSize(2) is too small"},
        {"a format the device cannot render", [](GraphicsCaps& caps, RenderTexture& t) {
             t.SetColorFormat(kRTFormatARGBHalf);
             // Only this format is switched off. The message ends in its numeric code, 2.
             caps.renderTextureFormatSupported[kRTFormatARGBHalf] = false;
         },
         false, "RenderTexture.Create failed: format unsupported - 2."},
        {"random writes into a format without them", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.hasRandomWriteTargets = true;
             caps.renderTextureFormatRandomWrite[kRTFormatARGB32] = false;
             AddCreationFlags(t, kRTCreateEnableRandomWrite, 0);
         },
         false, "RenderTexture.Create failed: format unsupported for random writes - 0."},
        {"random writes the device does not have are not checked", [](GraphicsCaps& caps, RenderTexture& t) {
             // The format cannot take random writes, as in the row before, but the device has none
             // at all. The format check is then passed over and the texture is created.
             caps.hasRandomWriteTargets = false;
             caps.renderTextureFormatRandomWrite[kRTFormatARGB32] = false;
             AddCreationFlags(t, kRTCreateEnableRandomWrite, 0);
         },
         true, nullptr},
        {"a size that is not a power of two", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.npotRenderTextureSupport = 0;
             t.SetWidth(100);
         },
         false, "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"a cube without cube targets", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.hasRenderToCubemap = false;
             t.SetDimension(kTexDimCUBE);
         },
         false, "RenderTexture.Create failed: cubemap not supported."},
        {"a depth cube without cube depth", [](GraphicsCaps& caps, RenderTexture& t) {
             // Cube targets remain available here, so the refusal comes from the depth capability
             // alone. Both cases log the same message.
             caps.hasRenderToCubeDepth = false;
             t.SetColorFormat(kRTFormatDepth);
             t.SetDimension(kTexDimCUBE);
         },
         false, "RenderTexture.Create failed: cubemap not supported."},
        {"a cube array", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.hasCubeArrayTextures = false;
             t.SetDimension(kTexDimCubeArray);
         },
         false, "RenderTexture.Create failed: CubeArray textures are not supported."},
        {"a 2D array", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.has2DArrayTextures = false;
             t.SetDimension(kTexDim2DArray);
         },
         false, "RenderTexture.Create failed: 2DArray textures are not supported."},
        {"a volume the device cannot render into", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.has3DTextures = true;
             // Volume textures as such are supported; it is rendering into them that is missing.
             caps.hasRenderTo3D = false;
             t.SetDimension(kTexDim3D);
         },
         false, "RenderTexture.Create failed: volume texture not supported."},
        {"a volume written at random", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.has3DTextures = true;
             // Rendering into volumes is off as in the row before, but a volume that shaders write
             // at random is still allowed.
             caps.hasRenderTo3D = false;
             caps.hasRandomWriteTargets = true;
             caps.renderTextureFormatRandomWrite[kRTFormatARGB32] = true;
             t.SetDimension(kTexDim3D);
             AddCreationFlags(t, kRTCreateEnableRandomWrite, 0);
         },
         true, nullptr},
        {"memoryless colour written at random", [](GraphicsCaps& caps, RenderTexture& t) {
             caps.hasRandomWriteTargets = true;
             caps.renderTextureFormatRandomWrite[kRTFormatARGB32] = true;
             // Asks for two things that exclude each other. Random writes win, the memoryless
             // colour is dropped with a message, and Create still succeeds.
             AddCreationFlags(t, kRTCreateEnableRandomWrite, kRTMemorylessColor);
         },
         true,
         "RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
         "RenderTextureMemoryles.Color."},
    };
    // A full copy, taken after the fixture has set its values, so each row can change the global
    // capabilities freely.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = MakeRenderTexture(64, 64);
        // Has to run before Create, which reads the capabilities and after which the texture's
        // setters would refuse.
        c.setUp(GetGraphicsCaps(), *texture);
        device.surfaces.clear();
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.created);
        EXPECT_EQ(texture->IsCreated(), c.created);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            EXPECT_EQ(log.Lines().size(), 0u);
        }
        if (c.created)
        {
            ASSERT_NE(device.LastColor(), nullptr);
            // Memoryless colour never reaches a surface written at random.
            EXPECT_EQ(device.LastColor()->flags & kSurfaceMemoryless, 0u);
            // The texture itself must report the mode as dropped too, not just the surface it
            // asked for.
            EXPECT_FALSE(texture->IsColorMemoryless());
        }
        else
        {
            EXPECT_TRUE(device.surfaces.empty());
        }
        texture->Release();
        // Restores every capability at the end of the row, so that a limit set in one row cannot
        // cause the refusal in the next.
        GetGraphicsCaps() = saved;
    }
}

TEST_F(RenderTextureFixture, SettersRefuseTheirChangesOnceCreatedAndBadValuesAlwaysTable)
{
    struct Case
    {
        void (*change)(RenderTexture&);
        // Whether the texture is created before the change is tried; it must be in the same state
        // afterwards.
        bool created;
        const char* message;  // nullptr: taken silently
        // Checks the state after the call, since a setter could log its refusal and still store
        // the value.
        bool (*unchanged)(const RenderTexture&);
    };
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetVolumeDepth(4); }, true, "Setting volume depth of already created render texture is not supported!",
         [](const RenderTexture& t) { return t.GetDesc().volumeDepth == 1; }},
        {[](RenderTexture& t) { t.SetBindMS(true); }, true,
         "Setting bind as Texture2DMS of already created render texture is not supported!",
         [](const RenderTexture& t) { return !t.IsBindMS(); }},
        {[](RenderTexture& t) { t.SetMipMap(false); }, true, "Setting mipmap mode of already created render texture is not supported!",
         [](const RenderTexture&) { return true; }},
        {[](RenderTexture& t) { t.SetGenerateMips(false); }, true,
         "Setting mipmap generation of already created render texture is not supported!",
         [](const RenderTexture& t) { return (t.GetDesc().flags & kRTCreateAutoGenerateMips) != 0; }},
        {[](RenderTexture& t) { t.SetSRGB(true); }, true, "Setting sRGB mode of already created render texture is not supported!",
         [](const RenderTexture& t) { return (t.GetDesc().flags & kRTCreateSRGB) == 0; }},
        {[](RenderTexture& t) { t.SetUseDynamicScale(true); }, true,
         "Setting dynamic scaling of already created render texture is not supported!",
         [](const RenderTexture& t) { return (t.GetDesc().flags & kRTCreateDynamicallyScalable) == 0; }},
        // Unchanged values pass a created texture.
        {[](RenderTexture& t) {
             t.SetGenerateMips(true);
             t.SetSRGB(false);
             t.SetUseDynamicScale(false);
             t.SetBindMS(false);
             // This call is silent too, but the mode is not taken over: 1 is asked for and the
             // texture still reports 2.
             t.SetShadowSamplingMode(1);
         },
         true, nullptr, [](const RenderTexture& t) { return t.GetShadowSamplingMode() == 2; }},
        {[](RenderTexture& t) { t.SetAntiAliasing(0); }, false, "Invalid antiAliasing value (must be at least 1)",
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 1; }},
        {[](RenderTexture& t) {
             // The dimension has to change first, because it is the cube that makes the bind-MS
             // request invalid.
             t.SetDimension(kTexDimCUBE);
             t.SetBindMS(true);
         },
         false, "Invalid operation for this texture type", [](const RenderTexture& t) { return !t.IsBindMS(); }},
        {[](RenderTexture& t) { t.SetDimension(7); }, false,
         "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
         [](const RenderTexture& t) { return t.GetDimension() == kTexDim2D; }},
        {[](RenderTexture& t) { t.SetDimension(1); }, false,
         "Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
         [](const RenderTexture& t) { return t.GetDimension() == kTexDim2D; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message != nullptr ? c.message : "unchanged values");
        RenderTexture* texture = MakeRenderTexture(64, 64);
        if (c.created)
        {
            ASSERT_TRUE(texture->Create());
        }
        // Capturing starts only after Create, so whatever is logged comes from the setter.
        LogCapture log;
        c.change(*texture);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            EXPECT_EQ(log.Lines().size(), 0u);
        }
        EXPECT_TRUE(c.unchanged(*texture));
        // A refused setter must not release a created texture, nor create one that was not.
        EXPECT_EQ(texture->IsCreated(), c.created);
    }
}

TEST_F(RenderTextureFixture, TheDepthSurfaceIsBoundMultisampledWhenAskedTable)
{
    struct Case
    {
        const char* name;
        int32_t antiAliasing;
        bool bindMS;
        uint32_t flags;
        // True only with more than one sample and either bind-MS or the depth flag, so the last
        // row asks for it and still gets false.
        bool boundAsMS;
    };
    const Case cases[] = {
        {"single sample", 1, false, 0, false},
        {"samples resolved", 4, false, 0, false},
        {"samples bound multisampled", 4, true, 0, true},
        {"samples with the depth texture bound", 4, false, kRTCreateBindMSDepth, true},
        {"depth texture bound without samples", 1, false, kRTCreateBindMSDepth, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = MakeRenderTexture(64, 64);
        RenderTextureDesc desc = texture->GetDesc();
        desc.antiAliasing = c.antiAliasing;
        desc.bindMS = c.bindMS ? 1 : 0;
        // Added to the existing flags, so the texture's default creation flags stay as they are.
        desc.flags |= c.flags;
        texture->SetRenderTextureDesc(desc);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->IsDepthBoundAsMS(), c.boundAsMS);
        // The surface flag the device received must agree with the texture's own answer. The
        // records are not cleared between rows, but LastDepth finds the newest, which belongs to
        // this row.
        EXPECT_EQ((device.LastDepth()->flags & kSurfaceBindMS) != 0, c.boundAsMS);
    }
}
