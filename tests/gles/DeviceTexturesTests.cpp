// The OpenGL ES device's textures and render surfaces over the recording GL fakes: uploads,
// deletion, binding, barriers, surface storage and its sharing, surfaces over GL objects
// made elsewhere and sparse textures.
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/BufferGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/FakeDeviceTest.h"
#include "gles/GfxDeviceGLES.h"
#include "support/LogCapture.h"

namespace
{
// This is a plain substring search over the whole log, so a match says nothing about order or how
// often the call was made. An argument list left open also matches, which the plug-in test uses to
// check just the leading arguments.
bool Logged(const FakeGLDriver& driver, const std::string& call)
{
    return driver.Log().find(call) != std::string::npos;
}

class DeviceTexturesTest : public FakeDeviceTest
{
protected:
    // Refills the shared pixel buffer with four bytes a pixel, 4 * 4 * 4 = 64 bytes at the default
    // size, and uploads it under the given ID. Calling it again with the same ID uploads into that
    // ID again, which the barrier and frame tests rely on.
    TextureID Upload2D(int32_t id, int32_t size = 4)
    {
        pixels.assign(size_t(size * size * 4), 0x7F);
        TextureUploadDesc desc;
        desc.data = pixels.data();
        desc.dataSize = pixels.size();
        desc.width = desc.height = size;
        desc.format = 8;
        device->UploadTexture2D(TextureID(id), desc);
        return TextureID(id);
    }
    // Goes through SetTextures with a single fragment-stage binding, so the unit's state changes
    // along the path the device really uses.
    void Bind(int32_t unit, TextureID texture)
    {
        GfxTextureBinding binding;
        binding.bindPoint = unit;
        binding.texture = texture;
        device->SetTextures(kShaderFragment, 1, &binding);
    }

    // Held by the fixture rather than by Upload2D, so the pointer in the upload description stays
    // valid after the helper returns, until the next upload reassigns the vector.
    std::vector<uint8_t> pixels;
};

TEST_F(DeviceTexturesTest, UploadsMakeRecordsAndACubeArrayOfTwoCubesHasTwelveLayers)
{
    Upload2D(10);
    const TextureRecordGLES* plain = FindTextureRecordGLES(TextureID(10));
    // The ASSERT form ends the test here on a null record, before the lines below dereference it.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->glTarget, uint32_t(GL_TEXTURE_2D));
    EXPECT_NE(plain->glName, 0u);
    EXPECT_EQ(plain->width, 4);

    // Two cubes of six faces make 12 layers, each 4 * 4 pixels of 4 bytes, so 768 bytes in all.
    std::vector<uint8_t> layers(size_t(12 * 4 * 4 * 4), 0x11);
    TextureUploadDesc desc;
    desc.data = layers.data();
    desc.dataSize = layers.size();
    desc.width = desc.height = 4;
    // Depth counts cubes on the way in, while the record and the GL storage count layers: 2
    // becomes 2 * 6 = 12.
    desc.depth = 2;
    desc.format = 8;
    // The size of one face, 64 bytes; twelve of them fill the 768 bytes exactly.
    desc.faceDataSize = 4 * 4 * 4;
    driver->Clear();
    device->UploadTextureCubeArray(TextureID(11), desc);
    const TextureRecordGLES* cubes = FindTextureRecordGLES(TextureID(11));
    ASSERT_NE(cubes, nullptr);
    EXPECT_EQ(cubes->glTarget, uint32_t(GL_TEXTURE_CUBE_MAP_ARRAY));
    EXPECT_EQ(cubes->depth, 12);
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexStorage3D", {GL_TEXTURE_CUBE_MAP_ARRAY, 1, GL_RGBA8, 4, 4, 12}))) << driver->Log();
    // Each layer is uploaded by a call of its own, so twelve layers give twelve calls.
    EXPECT_EQ(CountGLCalls(*driver, "glTexSubImage3D("), 12u);
}

TEST_F(DeviceTexturesTest, DeletingATextureResetsExactlyTheUnitsHoldingIt)
{
    const TextureID doomed = Upload2D(20);
    const TextureID kept = Upload2D(21);
    // The GL names are copied out now because the record of the deleted texture can no longer be
    // looked up after the delete.
    const uint32_t keptName = FindTextureRecordGLES(kept)->glName;
    const uint32_t doomedName = FindTextureRecordGLES(doomed)->glName;
    // The doomed texture sits on two units with the kept one between them, so a reset that stops
    // at the first match or clears a whole range of units would show.
    Bind(3, doomed);
    Bind(7, doomed);
    Bind(5, kept);
    DeviceStateGLES& state = device->GetDeviceStateGLES();
    // Proves that the bind reached the unit state; otherwise the checks after the delete could
    // pass without anything having been bound.
    ASSERT_EQ(state.textureUnits[3].name, doomedName);
    driver->Clear();
    device->DeleteTexture(doomed);
    for (int unit = 0; unit < 8; ++unit)
    {
        // Units that held the texture must end at 0xFFFFFFFF, not at 0, which is the name a unit
        // gets when an unknown ID is bound. The other units must merely not hold the deleted name.
        if (unit == 3 || unit == 7)
            EXPECT_EQ(state.textureUnits[unit].name, 0xFFFFFFFFu) << unit;
        else
            EXPECT_NE(state.textureUnits[unit].name, doomedName) << unit;
    }
    EXPECT_EQ(state.textureUnits[5].name, keptName);
    EXPECT_TRUE(Logged(*driver, GLCallText("glDeleteTextures", {1, doomedName}))) << driver->Log();
    EXPECT_EQ(FindTextureRecordGLES(doomed), nullptr);
    // A second delete of the unknown ID does nothing.
    driver->Clear();
    device->DeleteTexture(doomed);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(DeviceTexturesTest, BindingAnUnknownIDBindsNothingAndANewerWriteRaisesTheFetchBarrier)
{
    // No upload was made under 999, so the lookup finds no record and the unit falls back to name
    // 0 on the 2D target.
    Bind(2, TextureID(999));
    const TextureUnitStateGLES& unit = device->GetDeviceStateGLES().textureUnits[2];
    EXPECT_EQ(unit.name, 0u);
    EXPECT_EQ(unit.target, uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(device->GetPendingBarriers(), 0u);

    const TextureID written = Upload2D(30);
    Bind(1, written);
    EXPECT_EQ(device->GetPendingBarriers() & 0x8u, 0u);
    // Sets the stamp by hand to stand for a later GPU write. The texture is then bound to the same
    // unit again, so the barrier check has to run even though the binding itself does not change.
    FindTextureRecordGLES(written)->writeStamp = 5;
    Bind(1, written);
    EXPECT_EQ(device->GetPendingBarriers() & 0x8u, 0x8u);
    // An upload into it raises the texture-update barrier.
    Upload2D(30);
    // The bits are tested through a mask because the fetch barrier raised above may still be
    // pending beside this one.
    EXPECT_EQ(device->GetPendingBarriers() & 0x100u, 0x100u);
}

TEST_F(DeviceTexturesTest, BarrierIfNewerIssuesOneBarrierPerWrite)
{
    // The command count serves as the clock that write stamps and barrier stamps are compared on.
    const uint64_t before = device->GetCommandCount();
    device->BarrierIfNewer(before + 3, 9);
    EXPECT_TRUE(Logged(*driver, GLCallText("glMemoryBarrier", {0x400}))) << driver->Log();
    // The barrier is stamped with the count from before it was issued, and issuing it advances the
    // count by one. If the count was 10, the stamp is 10 and the count becomes 11; a write stamped
    // 10 is then not newer, so the second call issues nothing.
    EXPECT_EQ(device->GetBarrierStamp(9), before);
    EXPECT_EQ(device->GetCommandCount(), before + 1);
    driver->Clear();
    device->BarrierIfNewer(before, 9);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(DeviceTexturesTest, ColourAndDepthSurfaceFormats)
{
    // Each row gives the creation flags, the format code and the format expected in both the
    // surface and its texture record.
    const struct
    {
        uint32_t flags;
        int32_t code;
        uint32_t format;
    } colors[] = {
        {0, 0, 8},
        {kSurfaceSRGB, 0, 4},
        // Half float has no sRGB column: the linear one is taken.
        {kSurfaceSRGB, 2, 48},
        {0, 2, 48},
    };
    int32_t id = 100;
    for (const auto& row : colors)
    {
        // The ID is advanced inside the call, so the rows use 101 to 104 and the record lookup
        // below reads the same ID.
        RenderSurfaceBase* surface = device->CreateRenderColorSurface(TextureID(++id), 8, 8, 1, 1, kTexDim2D, row.code, row.flags);
        EXPECT_EQ(AsSurfaceGLES(surface)->format, row.format) << row.code << " " << row.flags;
        EXPECT_EQ(FindTextureRecordGLES(TextureID(id))->format, row.format);
        EXPECT_EQ(surface->flags & kSurfaceNoStorage, 0u);
        device->DestroyRenderSurface(surface);
    }
    // Indexed by the depth code, so code 0 expects format 0.
    const uint32_t depths[] = {0, 87, 89};
    for (int32_t code = 0; code < 3; ++code)
    {
        // With a default texture ID the depth goes into a renderbuffer instead of a texture. Code
        // 0 asks for no depth at all, so that surface must have no renderbuffer either.
        RenderSurfaceBase* surface = device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, code, 0);
        EXPECT_EQ(AsSurfaceGLES(surface)->format, depths[code]) << code;
        EXPECT_EQ(AsSurfaceGLES(surface)->renderbuffer != 0, code != 0) << code;
        device->DestroyRenderSurface(surface);
    }
}

TEST_F(DeviceTexturesTest, ATwoDimensionalSurfaceSamplesBilinearClamped)
{
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(TextureID(40), 16, 16, 1, 1, kTexDim2D, 0, 0);
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}))) << driver->Log();
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE})));
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR})));
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR})));
    // A single mip level is allocated, which fits the linear minification filter checked above,
    // since that filter reads no mipmaps.
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexStorage2D", {GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16}))) << driver->Log();
    device->DestroyRenderSurface(surface);
}

TEST_F(DeviceTexturesTest, ShadowCompareOnlyForSingleSampledDepthTextures)
{
    for (int32_t samples : {1, 4})
    {
        // Without this the second round would still find the compare calls logged by the
        // single-sampled one.
        driver->Clear();
        // Format code and flags are the same in both rounds, so the sample count decides the
        // result; the IDs are 51 and 54.
        RenderSurfaceBase* surface = device->CreateRenderDepthSurface(TextureID(50 + samples), 8, 8, samples, 1, kTexDim2D, 2, 0x8);
        const bool compare = Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE}));
        EXPECT_EQ(compare, samples == 1) << samples << ": " << driver->Log();
        // Compare mode and compare function must appear together or not at all.
        EXPECT_EQ(compare, Logged(*driver, GLCallText("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL})));
        device->DestroyRenderSurface(surface);
    }
}

TEST_F(DeviceTexturesTest, CopiesOfASurfaceShareItsTextureUntilTheLastGoes)
{
    RenderSurfaceBase* first = device->CreateRenderColorSurface(TextureID(60), 8, 8, 1, 1, kTexDim2D, 0, 0);
    const uint32_t name = FindTextureRecordGLES(TextureID(60))->glName;
    // The alias gets a record under its own ID, but that record carries the same GL name, and both
    // surfaces share one counter, now at 2.
    RenderSurfaceBase* second = device->CreateRenderSurfaceAlias(TextureID(61), first);
    ASSERT_NE(FindTextureRecordGLES(TextureID(61)), nullptr);
    EXPECT_EQ(FindTextureRecordGLES(TextureID(61))->glName, name);
    EXPECT_EQ(AsSurfaceGLES(first)->sharedCount->load(), 2);

    driver->Clear();
    device->DestroyRenderSurface(first);
    // Destroying the first surface removes its record and lowers the counter from 2 to 1, so the
    // GL texture has to survive for the alias. Destroying the alias brings the counter to 0 and
    // deletes the texture.
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteTextures("), 0u) << driver->Log();
    EXPECT_EQ(FindTextureRecordGLES(TextureID(60)), nullptr);
    EXPECT_NE(FindTextureRecordGLES(TextureID(61)), nullptr);
    device->DestroyRenderSurface(second);
    EXPECT_TRUE(Logged(*driver, GLCallText("glDeleteTextures", {1, name}))) << driver->Log();
    EXPECT_EQ(FindTextureRecordGLES(TextureID(61)), nullptr);
}

TEST_F(DeviceTexturesTest, SurfacesOverGLObjectsMadeElsewhere)
{
    ExternalSurfaceDescGLES desc;
    desc.width = 32;
    desc.height = 16;
    // With the no-storage flag the passed ID 70 is not taken over: the surface keeps its size but
    // has no valid texture ID, and no record is made.
    RenderSurfaceBase* placeholder = device->CreateSurfaceFromGL(nullptr, true, kTexDim2D, TextureID(70), 0, 8, kSurfaceNoStorage, desc);
    EXPECT_EQ(placeholder->flags, uint32_t(kSurfaceNoStorage));
    EXPECT_FALSE(placeholder->textureID.IsValid());
    EXPECT_EQ(placeholder->samples, 1);
    EXPECT_EQ(placeholder->width, 32);
    EXPECT_EQ(FindTextureRecordGLES(TextureID(70)), nullptr);
    device->DestroyRenderSurface(placeholder);

    // The same description without the flag does make a record, with the format from the argument
    // and the size from the description.
    RenderSurfaceBase* wrapped = device->CreateSurfaceFromGL(nullptr, true, kTexDim2D, TextureID(71), 0, 4, 0, desc);
    const TextureRecordGLES* record = FindTextureRecordGLES(TextureID(71));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, 4u);
    EXPECT_EQ(record->width, 32);
    EXPECT_EQ(AsSurfaceGLES(wrapped)->format, 4u);
    device->DestroyRenderSurface(wrapped);

    const TextureID external = device->RegisterExternalTexture(nullptr, 77, desc);
    ASSERT_TRUE(external.IsValid());
    const TextureRecordGLES* registered = FindTextureRecordGLES(external);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->glName, 77u);
    EXPECT_EQ(registered->format, 8u);
    // A registered texture is recorded as 1 by 1, although the description says 32 by 16.
    EXPECT_EQ(registered->width, 1);
    EXPECT_EQ(registered->height, 1);
    // Zero is never the name of a GL texture object, so registering it gives back an invalid ID.
    EXPECT_FALSE(device->RegisterExternalTexture(nullptr, 0, desc).IsValid());
    device->UnregisterNativeTexture(external);
    EXPECT_EQ(FindTextureRecordGLES(external), nullptr);
}

// Stands in for an owner of textures outside the device. Both methods report success and count
// their calls, so the test can tell that storage was requested once and handed back once.
class TestProvider final : public ExternalTextureProviderGLES
{
public:
    bool CreateStorage(RenderSurfaceBase&, uint32_t& glName) override
    {
        // A fixed name that is easy to recognise in the texture record.
        glName = 4242;
        ++created;
        return true;
    }
    bool ReleaseStorage(RenderSurfaceBase&) override
    {
        ++released;
        return true;
    }
    int created = 0;
    int released = 0;
};

TEST_F(DeviceTexturesTest, AnExternalProviderSuppliesAndTakesBackStorage)
{
    TestProvider provider;
    device->SetExternalTextureProvider(&provider);
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(TextureID(80), 8, 8, 1, 1, kTexDim2D, 0, 0x400);
    EXPECT_EQ(provider.created, 1);
    EXPECT_EQ(FindTextureRecordGLES(TextureID(80))->glName, 4242u);
    // The texture the device made first went; no storage of its own was allocated.
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteTextures("), 1u) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glTexStorage2D("), 0u);
    driver->Clear();
    device->DestroyRenderSurface(surface);
    EXPECT_EQ(provider.released, 1);
    // The name 4242 belongs to the provider, so the device drops its record and calls
    // ReleaseStorage but must not delete the texture itself.
    EXPECT_EQ(CountGLCalls(*driver, "glDeleteTextures("), 0u) << driver->Log();
    EXPECT_EQ(FindTextureRecordGLES(TextureID(80)), nullptr);
    // The device holds a pointer to a local object and outlives this test body, so the pointer has
    // to be cleared before the provider goes out of scope.
    device->SetExternalTextureProvider(nullptr);
}

TEST_F(DeviceTexturesTest, SparseTilesCommitUploadAndUncommit)
{
    // Without the extension nothing is made.
    EXPECT_EQ(device->CreateSparseTexture(TextureID(90), 64, 64, 8, 2), std::make_pair(1, 1));
    EXPECT_FALSE(device->IsSparseTexture(TextureID(90)));
    GetGraphicsCaps().hasSparseTextures = true;
    // A second table is filled with the fakes just to take one entry point from it; the rest of
    // the device's table stays as it was.
    GLEntryPointsGLES fakes;
    InstallFakeGL(fakes);
    device->GetApi().gl.glTexPageCommitment = fakes.glTexPageCommitment;
    // The fake driver's answers to the two format queries, which come back below as the 32 by 32
    // tile size.
    driver->internalFormatAnswers[0x9195] = 32;
    driver->internalFormatAnswers[0x9196] = 32;
    driver->textureParameters[0x91AA] = 2; // sparse levels
    const auto tile = device->CreateSparseTexture(TextureID(90), 64, 64, 8, 2);
    EXPECT_EQ(tile.first, 32);
    EXPECT_EQ(tile.second, 32);
    ASSERT_TRUE(device->IsSparseTexture(TextureID(90)));

    // The pixels of exactly one tile, 32 * 32 * 4 = 4096 bytes.
    std::vector<uint8_t> tileData(32 * 32 * 4, 1);
    driver->Clear();
    // Tile coordinates are multiplied by the tile size: tile (1, 0) of level 0 starts at texel
    // (32, 0). The final 1 in the expected commitment call commits the tile, and the pixels are
    // then expected at the same offset.
    device->UpdateSparseTextureTile(TextureID(90), 1, 0, 0, tileData.data());
    EXPECT_TRUE(Logged(*driver, "glTexPageCommitment(3553,0,32,0,0,32,32,1,1)")) << driver->Log();
    EXPECT_TRUE(Logged(*driver, GLCallText("glTexSubImage2D", {GL_TEXTURE_2D, 0, 32, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE}))) << driver->Log();

    driver->Clear();
    // Null data means the tile is to be given up: the same region is named with a final 0, and
    // nothing is uploaded.
    device->UpdateSparseTextureTile(TextureID(90), 1, 0, 0, nullptr);
    EXPECT_TRUE(Logged(*driver, "glTexPageCommitment(3553,0,32,0,0,32,32,1,0)")) << driver->Log();
    EXPECT_EQ(CountGLCalls(*driver, "glTexSubImage2D("), 0u);

    // Levels no texture can have are refused before they shift the size.
    LogCapture log;
    for (int32_t mip : {-1, 32})
    {
        driver->Clear();
        device->UpdateSparseTextureTile(TextureID(90), 0, 0, mip, tileData.data());
        // The message contains the level, so each round counts its own message although the
        // capture spans both.
        EXPECT_EQ(log.Count("Sparse texture tile update: mip level " + std::to_string(mip) + " is out of range"), 1u) << log.Text();
        EXPECT_EQ(driver->Log(), "");
    }

    // A size that is no whole number of tiles is refused and left out of the table.
    const auto refused = device->CreateSparseTexture(TextureID(91), 48, 64, 8, 1);
    // A width of 48 is one tile of 32 and half of another. The refusal returns the same (1, 1) as
    // a missing extension, so IsSparseTexture is what tells the outcome.
    EXPECT_EQ(refused.first, 1);
    EXPECT_EQ(refused.second, 1);
    EXPECT_FALSE(device->IsSparseTexture(TextureID(91)));
    device->DeleteTexture(TextureID(90));
    EXPECT_FALSE(device->IsSparseTexture(TextureID(90)));
    device->DeleteTexture(TextureID(91));
}
} // namespace

// Names go on the GL objects only where debug labels exist; the native pointers are the GL
// names of the texture and of the buffer's current storage; the stereo target picks the left
// or right back buffer.
TEST_F(DeviceTexturesTest, NamesNativePointersAndTheStereoTarget)
{
    // A driver with labels: the device resolves the label entry points at start-up.
    device.reset();
    driver->extensions = {"GL_EXT_debug_label"};
    driver->exports = {"glLabelObjectEXT", "glGetObjectLabelEXT"};
    device = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
    ASSERT_TRUE(device->Init(2, ResolveAllFakeGLEntryPoints));
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.gles.hasDebugLabels);
    // A copy of the whole capability block, put back after the part of the test that runs with
    // labels switched off.
    const GLESCaps saved = caps.gles;
    Upload2D(10);
    const uint32_t textureName = FindTextureRecordGLES(TextureID(10))->glName;
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(10)), intptr_t(textureName));
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(11)), 0) << "no record";

    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = kGfxBufferTargetVertex;
    const uint8_t bytes[16] = {};
    GfxBuffer* buffer = device->CreateBuffer(desc, bytes);
    // Created without data, this buffer has no GL storage yet, so it has neither a native pointer
    // nor a GL object that could be labelled.
    GfxBuffer* empty = device->CreateBuffer(desc, nullptr);
    const uint32_t bufferName = static_cast<BufferGLES*>(buffer)->dataBuffer->buffer;
    ASSERT_NE(bufferName, 0u);
    EXPECT_EQ(device->GetNativeBufferPointer(buffer), reinterpret_cast<void*>(uintptr_t(bufferName)));
    EXPECT_EQ(device->GetNativeBufferPointer(empty), nullptr) << "no storage yet";
    EXPECT_EQ(device->GetNativeBufferPointer(nullptr), nullptr);

    driver->Clear();
    // The label entry points stay resolved while the flag is off, so the device has to go by the
    // capability and not by whether the function exists.
    caps.gles.hasDebugLabels = false;
    device->SetBufferName(buffer, "Vertices");
    device->SetTextureName(TextureID(10), "Atlas");
    EXPECT_TRUE(driver->calls.empty()) << "no labels without their support";
    caps.gles = saved;
    device->SetBufferName(buffer, "Vertices");
    // Must leave no trace: the expected log below holds one label for the filled buffer and one
    // for the texture.
    device->SetBufferName(empty, "Nothing");
    device->SetTextureName(TextureID(10), "Atlas");
    EXPECT_EQ(driver->Log(), "glLabelObjectEXT(" + std::to_string(GL_BUFFER_OBJECT_EXT) + "," + std::to_string(bufferName) +
                                 ",0,\"Vertices\") glLabelObjectEXT(" + std::to_string(GL_TEXTURE) + "," + std::to_string(textureName) +
                                 ",0,\"Atlas\")");

    driver->Clear();
    // The right eye is set first and gives draw buffer 1027; the left eye then gives 1026.
    device->SetStereoTarget(kStereoscopicEyeRight);
    device->SetStereoTarget(kStereoscopicEyeLeft);
    EXPECT_EQ(driver->Log(), "glDrawBuffers(1,1027) glDrawBuffers(1,1026)");
    device->DeleteBuffer(buffer);
    device->DeleteBuffer(empty);
}

// Drivers that need it finish once per frame, before the frame's first texture upload.
TEST_F(DeviceTexturesTest, FinishOnceBeforeTheFirstUploadOfAFrame)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    for (bool quirk : {false, true})
    {
        SCOPED_TRACE(quirk ? "driver needs the finish" : "no finish needed");
        // Changed while the device is already running, so the device must read the flag at upload
        // time rather than once at start-up.
        caps.gles.finishOnceAfterUpload = quirk;
        driver->Clear();
        Upload2D(10);
        Upload2D(11);
        EXPECT_EQ(CountGLCalls(*driver, "glFinish"), quirk ? 1u : 0u) << "once per frame";
        const std::string log = driver->Log();
        // The prefix matches any texture image or parameter call, so this is the position of the
        // earliest one in the log.
        const size_t firstImage = log.find("glTex");
        ASSERT_NE(firstImage, std::string::npos) << log;
        if (quirk)
        {
            // A missing finish would make find return npos, the largest value, so this comparison
            // fails in that case too.
            EXPECT_LT(log.find("glFinish"), firstImage) << "the finish comes before the upload: " << log;
        }
        device->EndFrame();
        driver->Clear();
        Upload2D(10);
        EXPECT_EQ(CountGLCalls(*driver, "glFinish"), quirk ? 1u : 0u) << "the frame's end re-arms it";
        // Closes the frame so that the next round starts with a fresh one.
        device->EndFrame();
    }
    caps.gles.finishOnceAfterUpload = false;
}

namespace
{
// The callback receives just an event number and the parameter block, so what it saw is passed to
// the test through these globals.
std::vector<int32_t> gUpdateEvents;
std::vector<uint8_t> gPluginPixels;
GfxTextureUpdateParams gSeenParams;
// Plays the plug-in: it notes each event, keeps a copy of what the device filled in, and supplies
// pixels at the start event if userData is 1. The copy is taken before texData is set, and a later
// event overwrites it.
void SupplyPixels(int32_t eventID, void* data)
{
    auto* params = static_cast<GfxTextureUpdateParams*>(data);
    gUpdateEvents.push_back(eventID);
    gSeenParams = *params;
    if (eventID == kGfxPluginTextureUpdateStart && params->userData == 1)
        params->texData = gPluginPixels.data();
}
} // namespace

// A plug-in's texture update: the device describes the texture, uploads level 0 only when the
// plug-in supplied pixels, and does nothing for an ID without a texture.
TEST_F(DeviceTexturesTest, APluginUpdatesLevelZeroOfAKnownTexture)
{
    Upload2D(10, 4);
    gPluginPixels.assign(4 * 4 * 4, 0x22);
    const struct
    {
        uint32_t texture, userData;
        std::vector<int32_t> events;
        // The cases are a known texture with pixels, the same texture without pixels, which still
        // gets both events but no upload, and an unknown ID, for which the callback is not called
        // at all.
        bool uploads;
    } cases[] = {{10, 1, {7, 8}, true}, {10, 0, {7, 8}, false}, {11, 1, {}, false}};
    for (const auto& c : cases)
    {
        // Folds both inputs into one number for the failure message: the cases show as 101, 100
        // and 111.
        SCOPED_TRACE(c.texture * 10 + c.userData);
        gUpdateEvents.clear();
        driver->Clear();
        GfxTextureUpdateParams params;
        params.textureID = c.texture;
        params.userData = c.userData;
        device->UpdateTextureFromPlugin(&SupplyPixels, &params);
        EXPECT_EQ(gUpdateEvents, c.events);
        // The arguments checked are the 2D target, level 0, offset (0, 0) and size 4 by 4; the
        // list is left open, so the pixel format is not checked here.
        EXPECT_EQ(Logged(*driver, "glTexSubImage2D(3553,0,0,0,4,4,"), c.uploads) << driver->Log();
        // Without a callback gSeenParams still holds the values of the previous case, so checking
        // it would prove nothing.
        if (c.events.empty())
            continue;
        // The test sets just the ID and userData, so size, format and bytes per pixel must have
        // been filled in by the device.
        EXPECT_EQ(gSeenParams.width, 4u);
        EXPECT_EQ(gSeenParams.height, 4u);
        EXPECT_EQ(gSeenParams.format, uint32_t(kTexFormatRGBA32));
        EXPECT_EQ(gSeenParams.bpp, 4u);
    }
}
