// Procedural materials over the kit: requests through the system and its worker, input
// normalisation, link-time inputs, clones, image inputs, frozen and bake-and-discard
// materials, and the linking of several materials at once.
#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include <algorithm>
#include <thread>

#include "graphics/formats/TextureFormat.h"
#include "graphics/procedural/SubstanceLinker.h"
#include "graphics/procedural/ProceduralTestWorld.h"

namespace
{
// Every pixel of the level-0 RGBA bytes equals the colour.
void ExpectSolid(const std::vector<uint8_t>& pixels, int32_t count, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // A fatal assert in a helper returns only from the helper, so the calling test carries on.
    // Here it keeps the loop from reading past a short buffer: 16 pixels need at least 64 bytes,
    // and extra bytes are ignored.
    ASSERT_GE(pixels.size(), size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(r, pixels[size_t(i) * 4 + 0]) << i;
        EXPECT_EQ(g, pixels[size_t(i) * 4 + 1]) << i;
        EXPECT_EQ(b, pixels[size_t(i) * 4 + 2]) << i;
        EXPECT_EQ(a, pixels[size_t(i) * 4 + 3]) << i;
    }
}
} // namespace

TEST_F(ProceduralFixture, AMaterialGeneratesItsOutputAtAwake)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    ProceduralTexture* texture = TextureOf(*material);
    // These two checks must come before Wait. The request counts as pending as soon as the
    // material is made, while the texture still reports its placeholder until the result is
    // integrated.
    EXPECT_EQ(kProceduralUploadPlaceholder, texture->GetDesc().uploadState);
    EXPECT_EQ(1, material->GetPendingGenerations());
    Wait();
    EXPECT_EQ(0, material->GetPendingGenerations());
    EXPECT_EQ(kProceduralUploadGenerated, texture->GetDesc().uploadState);
    EXPECT_EQ(4, texture->GetDataWidth());
    EXPECT_EQ(4, texture->GetDataHeight());
    EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureParameters().textureFormat);
    // No colour was passed to MakeMaterial, so this is the fixture's default, opaque green, across
    // the 4 x 4 level (16 pixels).
    ExpectSolid(LastPixels(*texture), 16, 0, 255, 0, 255);
    EXPECT_NE(nullptr, material->GetData().linkedHandle);
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing());
}

// Two rebuilds with no system update between them must leave one Generate message that carries the
// latest input values, and one pending generation rather than two.
TEST_F(ProceduralFixture, TwoRebuildsBeforeTheWorkerStartsRefreshOneQueuedGeneration)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    // Finishes the generation started at awake, so that only the two rebuilds below can put a
    // Generate message in the queue.
    Wait();
    material->SetProceduralFloat("color", 0.0f);
    material->RebuildTextures();
    SubstanceValue blue;
    // Scalars 0 and 1 are left at their defaults, so the colour is (0, 0, 1, 1) and the pixels
    // must be 0, 0, 255, 255.
    blue.scalar[2] = 1;
    blue.scalar[3] = 1;
    material->SetInputValue("color", blue);
    material->RebuildTextures();
    // Only messages of the Generate kind are counted, so a message of another kind in the queue
    // does not disturb the result.
    size_t generations = 0;
    for (const SubstanceMessage& m : GetSubstanceSystem()->GetWorkerQueue())
        generations += m.kind == kSubstanceMessageGenerate ? 1 : 0;
    EXPECT_EQ(1u, generations);
    EXPECT_EQ(1, material->GetPendingGenerations());
    // The queued copy took the newest colour.
    Wait();
    EXPECT_EQ(0, material->GetPendingGenerations());
    ExpectSolid(LastPixels(*TextureOf(*material)), 16, 0, 0, 255, 255);
}

// Drives the kit handle directly instead of going through a rebuild, so the system gets an output
// that it has no request for. It must neither record the output nor log anything.
TEST_F(ProceduralFixture, AnOutputForAnUnrequestedUIDIsIgnoredSilently)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    Wait();
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceHandle* handle = material->GetData().GetKitHandle();
    ASSERT_NE(nullptr, handle);
    // The kit reports the output while the system's request table is empty.
    system.GetRequestedOutputs().clear();
    // Emptied as well, so that an entry found after the compute could only have come from this
    // computation.
    system.GetCurrentOutputs().clear();
    const uint32_t uid = material->GetData().outputs[0].CurrentUID();
    system.SetMemoryBudget(material->GetDataForWriting().linkedHandle, true, false);
    LogCapture log;
    ASSERT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1));
    ASSERT_EQ(0, substanceHandleCompute(handle));
    EXPECT_TRUE(system.GetCurrentOutputs().empty());
    EXPECT_TRUE(log.Lines().empty());
    substanceHandleStop(handle);
}

TEST_F(ProceduralFixture, AMaterialDestroyedWhileItsOutputsAreInFlightTouchesNoTexture)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    Wait();
    ProceduralTexture* texture = TextureOf(*material);
    // The ID is taken up front because the device's upload records are looked up by texture ID,
    // after the material has been destroyed.
    const TextureID textureID = texture->GetTextureID();
    material->RebuildTextures();
    SubstanceSystem& system = *GetSubstanceSystem();
    system.Update(false); // hands the generation to the worker
    // Forget comes before DestroySingleObject in each test here that destroys an object, while the
    // pointer still refers to a live one.
    Forget(material);
    DestroySingleObject(material);
    // Drops the upload recorded for the first generation. Without this, LastUploadFor would find
    // that older upload and the check below would fail for the wrong reason.
    device.Forget();
    Wait();
    EXPECT_EQ(nullptr, device.LastUploadFor(textureID));
    EXPECT_FALSE(system.IsProcessing());
    // The destroyed material must not stay behind in the list of materials waiting for
    // integration, even though its generation had already been handed over.
    EXPECT_EQ(0u, system.GetPendingMaterialCount());
}

TEST_F(ProceduralFixture, WaitingOnTheMainThreadCompletesAndAnEmptyTotalMeansDone)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    float target = 0.0f;
    SubstanceWaitProgress progress;
    // The progress object only points at the local float, so the float has to outlive the wait.
    progress.target = &target;
    // Makes sure there is work to wait for; otherwise the checks after the wait would prove
    // nothing.
    ASSERT_TRUE(GetSubstanceSystem()->IsProcessing());
    GetSubstanceSystem()->WaitForProcessing(&progress);
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing());
    EXPECT_EQ(1.0f, target);
    EXPECT_EQ(0, material->GetPendingGenerations());
}

// Results are integrated on the main thread at most 40 materials per update, lowest instance ID
// first. The test lets the worker finish all 45 before the first integrating update, so that the
// split into 40 and 5 does not depend on timing.
TEST_F(ProceduralFixture, FortyFiveMaterialsFinishingAtOnceIntegrateFortyThenFiveInIDOrder)
{
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 45; ++i)
        materials.push_back(MakeMaterial({kColorOutput}));
    Wait();
    SubstanceSystem& system = *GetSubstanceSystem();
    for (size_t i = 0; i < materials.size(); ++i)
    {
        SubstanceValue color;
        // Gives each material its own red, for example 9 / 45 = 0.2 for the tenth, so that every
        // rebuild follows a real input change.
        color.scalar[0] = float(i) / 45.0f;
        color.scalar[3] = 1;
        materials[i]->SetInputValue("color", color);
        materials[i]->RebuildTextures();
    }
    // This update hands the work to the worker. The loop after it only sleeps, because another
    // update would already integrate finished materials. It gives up after 20000 sleeps of at
    // least 1 ms, about 20 seconds, instead of hanging.
    system.Update(false);
    for (int spins = 0; !system.IsWorkerIdle() && spins < 20000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(system.IsWorkerIdle());
    device.Forget();
    system.Update(false);
    // 45 finished materials less the 40 integrated by this one update leaves 5.
    EXPECT_EQ(5u, system.GetPendingMaterialCount());
    std::vector<int32_t> ids;
    for (ProceduralMaterial* material : materials)
        ids.push_back(material->GetInstanceID());
    // The materials were collected in creation order, which need not be instance ID order, so the
    // expected sequence is built from sorted IDs.
    std::sort(ids.begin(), ids.end());
    // The first 40 uploads are the textures of the 40 lowest material IDs, in that order.
    std::vector<TextureID> expected;
    for (int32_t id : ids)
        expected.push_back(TextureOf(*dynamic_instanceID_cast<ProceduralMaterial>(id))->GetTextureID());
    // Each material has one texture, so uploads and materials match one to one. The assert also
    // guards the indexing in the loop below.
    ASSERT_EQ(40u, device.uploads.size());
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(expected[i], device.uploads[i].texture) << i;
    // The upload list is not cleared between the two updates, so the last five materials are
    // appended at indices 40 to 44.
    system.Update(false);
    EXPECT_EQ(0u, system.GetPendingMaterialCount());
    ASSERT_EQ(45u, device.uploads.size());
    for (size_t i = 40; i < 45; ++i)
        EXPECT_EQ(expected[i], device.uploads[i].texture) << i;
    Wait();
    for (ProceduralMaterial* material : materials)
        EXPECT_EQ(0, material->GetPendingGenerations());
}

// Each row sets one value by name or label and reads it back through the same string. For "integer
// rounds then clamps", 2.6 rounds to 3 and the maximum of 2 then brings it down to 2.
TEST_F(ProceduralFixture, InputValuesAreRoundedClampedAndMatchedToTheirItems)
{
    struct Case
    {
        const char* what;
        const char* input;
        bool clamp;
        float maximum;
        float value;
        float stored;
    } cases[] = {
        {"integer rounds", "level", false, 0, 2.6f, 3},
        {"integer rounds then clamps", "level", true, 2, 2.6f, 2},
        {"float clamps", "$time", true, 1.5f, 2.6f, 1.5f},
        {"float stays", "$time", false, 0, 2.6f, 2.6f},
        {"found by label", "Label level", false, 0, 7.2f, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh material per row keeps the clamp flag and bounds of one row from reaching the
        // next.
        ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingBakeAndKeep);
        SubstanceInput* input = material->FindInput(c.input);
        ASSERT_NE(nullptr, input);
        // The maximum counts only with the clamp flag. The first row has a maximum of 0 without
        // it, and 3 is still stored.
        if (c.clamp)
        {
            input->flags |= kSubstanceInputClamp;
            input->minimum = 0;
            input->maximum = c.maximum;
        }
        material->SetProceduralFloat(c.input, c.value);
        EXPECT_FLOAT_EQ(c.stored, material->GetProceduralFloat(c.input));
        EXPECT_NE(0u, input->flags & kSubstanceInputChanged);
    }
    ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingBakeAndKeep);
    // Reading an input that does not exist yields 0 rather than failing.
    EXPECT_EQ(0.0f, material->GetProceduralFloat("missing"));
    // An enumeration keeps only values of its items.
    SubstanceInput* level = material->FindInput("level");
    level->type = 7;
    level->enumValues = {{4, "four"}, {9, "nine"}};
    material->SetProceduralFloat("level", 9);
    EXPECT_EQ(9.0f, material->GetProceduralFloat("level"));
    // 5 is not an item of this enumeration. The stored value moves from 9 to 4, so an unlisted
    // value is matched to an item and is not simply refused.
    material->SetProceduralFloat("level", 5);
    EXPECT_EQ(4.0f, material->GetProceduralFloat("level"));
}

// The changed mark must be cleared by the computation itself and not only on the path that pushes
// hints, or an input flagged as no-hint would count as changed for good.
TEST_F(ProceduralFixture, AChangedInputIsNoLongerChangedAfterItsComputationEvenWhenNeverAHint)
{
    for (const bool neverHint : {false, true})
    {
        SCOPED_TRACE(neverHint ? "never pushed as a hint" : "pushed as a hint");
        ProceduralMaterial* material = MakeMaterial({kColorOutput});
        Wait();
        SubstanceInput* level = material->FindInput("level");
        ASSERT_NE(nullptr, level);
        if (neverHint)
            level->flags |= kSubstanceInputNoHint;
        material->SetProceduralFloat("level", 5);
        ASSERT_NE(0u, material->FindInput("level")->flags & kSubstanceInputChanged);
        material->RebuildTextures();
        Wait();
        // The input is looked up again after the generation, so the checks read the material's
        // present state and not an earlier pointer.
        level = material->FindInput("level");
        EXPECT_EQ(0u, level->flags & kSubstanceInputChanged);
        // The no-hint flag is a lasting setting: clearing the changed bit must leave it set in the
        // second pass and must not set it in the first.
        EXPECT_EQ(neverHint ? uint32_t(kSubstanceInputNoHint) : 0u, level->flags & uint32_t(kSubstanceInputNoHint));
        EXPECT_EQ(0, material->GetPendingGenerations());
    }
}

// A refused push is logged, but the outputs listed as altered by that input are still requested
// and the material does not become failed.
TEST_F(ProceduralFixture, AnInputThatCannotBePushedStillAsksForTheOutputsItAlters)
{
    struct Case
    {
        const char* name;
        int32_t kitType;
        const char* error;
    };
    const Case cases[] = {
        {"an image input without an image slot", 5, "Failed to apply substance input image"},
        {"an input of a kit type that is not supported", 7, "Unsupported substance input type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralMaterial* material = MakeMaterial({kColorOutput});
        Wait();
        ProceduralTexture* texture = TextureOf(*material);
        ASSERT_EQ(kProceduralUploadGenerated, texture->GetDesc().uploadState);
        // "level" now claims a kind the material cannot push, and alters the colour output.
        SubstanceInput* level = material->FindInput("level");
        ASSERT_NE(nullptr, level);
        // The input is altered only after a first successful generation, so the error and the new
        // upload can only belong to the rebuild below.
        level->internalType = c.kitType;
        level->alteredTexturesUID = {kColorOutput};
        level->flags |= kSubstanceInputPush;
        // The first generation already uploaded this texture; without clearing the record, the
        // upload check below would pass even if nothing was generated again.
        device.Forget();
        LogCapture log;
        material->RebuildTextures();
        Wait();
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_NE(nullptr, device.LastUploadFor(texture->GetTextureID())) << "the colour output was generated again";
        EXPECT_EQ(0, material->GetPendingGenerations());
        EXPECT_FALSE(material->GetData().IsFailed()) << "the computation goes on with what the kit accepted";
    }
}

// While link-time inputs are fixed, the output size is part of the linked data. Setting it must
// therefore drop the handle and clear the flag, and the next generation links again with the new
// size.
TEST_F(ProceduralFixture, SettingTheOutputSizeAfterALinkTimeFixRelinks)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, kSubstanceLinkTimeInputs);
    Wait();
    ProceduralTexture* texture = TextureOf(*material);
    EXPECT_EQ(4, texture->GetDataWidth());
    const SubstanceLinkedHandle* before = material->GetData().linkedHandle;
    ASSERT_NE(nullptr, before);
    SubstanceValue size;
    // Sizes are given as powers of two: 3 and 1 mean 2^3 = 8 wide and 2^1 = 2 high. The earlier
    // width of 4 came from 2.
    size.scalar[0] = 3;
    size.scalar[1] = 1;
    material->SetInputValue("$outputsize", size);
    // Checked before the rebuild, because the handle goes away as soon as the input is set and not
    // when the new link happens.
    EXPECT_EQ(nullptr, material->GetData().linkedHandle);
    EXPECT_FALSE(material->GetData().HasFlag(kSubstanceLinkTimeInputs));
    material->RebuildTextures();
    Wait();
    EXPECT_NE(nullptr, material->GetData().linkedHandle);
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDataHeight());
    // A failed material takes no input and keeps its link-time inputs fixed.
    ProceduralMaterial* failed = MakeMaterial({kColorOutput}, kProceduralLoadingBakeAndKeep, kSubstanceLinkTimeInputs | kSubstanceFailed);
    failed->SetInputValue("$outputsize", size);
    EXPECT_TRUE(failed->GetData().HasFlag(kSubstanceLinkTimeInputs));
    // The value keeps its original 2 and the input is not marked as changed, so the refusal
    // happens before anything is stored.
    EXPECT_EQ(2.0f, failed->GetProceduralFloat("$outputsize"));
    EXPECT_EQ(0u, failed->FindInput("$outputsize")->flags & kSubstanceInputChanged);
}

// A clone starts out pointing at the source's textures and gets its own copies when it is first
// rebuilt. Its colour must then change without touching the source's pixels.
TEST_F(ProceduralFixture, AClonesSharesTexturesUntilItsFirstRebuild)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, kSubstanceLinkTimeInputs);
    Wait();
    ProceduralMaterial* clone = material->Clone();
    EXPECT_TRUE(clone->GetData().HasFlag(kSubstanceSharesTextures));
    EXPECT_TRUE(clone->GetData().HasFlag(kSubstanceKeepLinkedData));
    // The source was made with fixed link-time inputs, but the clone does not inherit that flag.
    EXPECT_FALSE(clone->GetData().HasFlag(kSubstanceLinkTimeInputs));
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), clone->GetTextures()[0].GetInstanceID());
    SubstanceValue white;
    for (float& s : white.scalar)
        s = 1;
    clone->SetInputValue("color", white);
    clone->RebuildTextures();
    ProceduralTexture* copy = TextureOf(*clone);
    // Checked before Wait: the clone's own texture exists as soon as RebuildTextures returns,
    // ahead of any generated pixels.
    ASSERT_NE(TextureOf(*material), copy);
    EXPECT_STREQ("out100 (Clone)", copy->GetName());
    EXPECT_EQ(clone->GetInstanceID(), copy->GetOwnerMaterialID());
    Wait();
    EXPECT_EQ(kProceduralUploadGenerated, copy->GetDesc().uploadState);
    ExpectSolid(LastPixels(*copy), 16, 255, 255, 255, 255);
    // The source must still be the default green, which shows that the clone's white went only
    // into its own copy.
    ExpectSolid(LastPixels(*TextureOf(*material)), 16, 0, 255, 0, 255);

    // A renderer's own copy of a procedural material is a clone too, named as an instance (any
    // object stands for the renderer).
    material->SetName("Stone");
    Material* instance = Material::GetInstantiatedMaterial(material, *TextureOf(*material), 1);
    // The call returns a plain Material pointer; the cast checks that the instance really is a
    // procedural material and not just a copy of the base part.
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(nullptr, procedural);
    EXPECT_NE(material, procedural);
    EXPECT_STREQ("Stone (Instance)", procedural->GetName());
    EXPECT_TRUE(procedural->GetData().HasFlag(kSubstanceSharesTextures));
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), procedural->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(procedural->GetSharedMaterialData()->ownerMaterial, procedural->GetInstanceID());
}

TEST_F(ProceduralFixture, ImageInputsAreTransparentWithoutTextureAndRedWhenItVanished)
{
    // Without a texture: transparent black.
    ProceduralMaterial* empty = MakeMaterial({kImageOutput}, kProceduralLoadingGenerate, kSubstanceReadable);
    Wait();
    ExpectSolid(LastPixels(*TextureOf(*empty)), 16, 0, 0, 0, 0);

    // A texture that is gone when the kit asks: opaque red.
    Texture2D* source = MakeTexture(4, 4, kTexFormatRGBA32, false);
    ProceduralMaterial* vanished = MakeMaterial({kImageOutput}, kProceduralLoadingBakeAndKeep, kSubstanceReadable, {0, 1, 0, 1},
                                                source->GetInstanceID());
    // Destroyed after the material took the texture's ID but before the rebuild, so the ID no
    // longer leads to a texture when the image is needed.
    Forget(source);
    DestroySingleObject(source);
    vanished->RebuildTextures();
    Wait();
    ExpectSolid(LastPixels(*TextureOf(*vanished)), 16, 255, 0, 0, 255);

    // A readable texture's pixels reach the output (rows flipped for the kit).
    Texture2D* pixels = MakeTexture(4, 4, kTexFormatRGBA32, false);
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(0, 0, 255, 255));
    for (int x = 0; x < 4; ++x)
        colors[size_t(x)] = ColorRGBA32(255, 255, 0, 255); // bottom row yellow
    ASSERT_TRUE(pixels->SetPixels32(0, colors.data(), int32_t(colors.size())));
    ProceduralMaterial* live = MakeMaterial({kImageOutput}, kProceduralLoadingGenerate, kSubstanceReadable, {0, 1, 0, 1},
                                            pixels->GetInstanceID());
    Wait();
    const std::vector<uint8_t> out = LastPixels(*TextureOf(*live));
    ASSERT_GE(out.size(), 64u);
    // Rows are 4 pixels long, so pixel 12 starts the last row, at byte 48. The source's bottom row
    // (yellow) arrives there, while pixel 0 holds the blue of the other rows.
    EXPECT_EQ(255, out[12 * 4 + 0]); // the top row of the kit's image
    EXPECT_EQ(255, out[12 * 4 + 1]);
    EXPECT_EQ(0, out[0 * 4 + 0]);
    EXPECT_EQ(255, out[0 * 4 + 2]);
}

TEST_F(ProceduralFixture, AnImageInputWithoutPixelsIsRedAndSaysSoAndAPackedNormalMapIsUnpacked)
{
    // A texture whose pixels went to the device only: opaque red, and the reason logged.
    Texture2D* gone = MakeTexture(4, 4, kTexFormatRGBA32, false);
    gone->SetIsReadable(false);
    gone->UploadToDevice();
    // Confirms the setup: marking the texture unreadable before the upload leaves no pixels in
    // memory, which is the case under test.
    ASSERT_EQ(nullptr, gone->GetTextureData());
    LogCapture log;
    ProceduralMaterial* notInRam = MakeMaterial({kImageOutput}, kProceduralLoadingGenerate, kSubstanceReadable, {0, 1, 0, 1},
                                                gone->GetInstanceID());
    Wait();
    ExpectSolid(LastPixels(*TextureOf(*notInRam)), 16, 255, 0, 0, 255);
    // The exact count matters: the reason must be logged once, not repeated.
    EXPECT_EQ(1u, log.Count("ProceduralMaterial(Mat): Unexpected error (Texture input is not in RAM), try a reimport"));

    // A packed normal map (x in alpha, y in green): red takes x, blue is rebuilt, alpha is opaque.
    Texture2D* normals = MakeTexture(4, 4, kTexFormatRGBA32, false);
    normals->SetUsageMode(3);
    // Red 7 and blue 9 are fillers that must not show up in the result. Reading 128 as 2 * 128 /
    // 255 - 1 gives about 0.004 for x and y, so z is about 0.99998. Mapped back, that is about
    // 254.998, and the expected 254 shows it is cut off, not rounded.
    const std::vector<ColorRGBA32> packed(16, ColorRGBA32(7, 128, 9, 128));
    ASSERT_TRUE(normals->SetPixels32(0, packed.data(), int32_t(packed.size())));
    ProceduralMaterial* unpacked = MakeMaterial({kImageOutput}, kProceduralLoadingGenerate, kSubstanceReadable, {0, 1, 0, 1},
                                                normals->GetInstanceID());
    Wait();
    ExpectSolid(LastPixels(*TextureOf(*unpacked)), 16, 128, 128, 254, 255);
}

// Freezing is reported through CheckIfFrozen, with a message built from the material's name and
// the name of the refused call. The bake-and-discard refusal is tested separately, with the game
// world running.
TEST_F(ProceduralFixture, FrozenAndBakeAndDiscardMaterialsRefuse)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingBakeAndDiscard);
    material->SetName("Stone");
    std::string message;
    EXPECT_FALSE(material->CheckIfFrozen("RebuildTextures", &message));
    material->GetDataForWriting().flags |= kSubstanceFrozen;
    EXPECT_TRUE(material->CheckIfFrozen("RebuildTextures", &message));
    EXPECT_EQ("ProceduralMaterial Stone has been frozen with FreezeAndReleaseSourceData() and RebuildTextures() cannot be used anymore.",
              message);

    // This is global state, so it is set back at the end of the test. The checks in between are
    // non-fatal and cannot return before that happens.
    SetIsGameWorldRunning(true);
    LogCapture log;
    material->SetProceduralFloat("$time", 2);
    EXPECT_TRUE(log.Contains("ProceduralMaterial Stone is in 'BakeAndDiscard' mode and its inputs cannot be set."));
    EXPECT_EQ(0.0f, material->GetProceduralFloat("$time"));
    // Rebuilds are ignored and nothing is queued.
    material->RebuildTextures();
    EXPECT_EQ(0, material->GetPendingGenerations());
    SetIsGameWorldRunning(false);
}

// Both materials are made before the one Wait, so they are linked together and share a handle.
// Each must still get pixels from its own colour, although both ask for the same output.
TEST_F(ProceduralFixture, TwoMaterialsOfOnePrototypeShareOneHandleWithTheirOwnInputs)
{
    ProceduralMaterial* red = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, 0, {1, 0, 0, 1});
    ProceduralMaterial* blue = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, 0, {0, 0, 1, 1});
    Wait();
    // Needed before the comparison, since two null handles would also be equal.
    ASSERT_NE(nullptr, red->GetData().linkedHandle);
    EXPECT_EQ(red->GetData().linkedHandle, blue->GetData().linkedHandle);
    // The second push renumbered the second material's graph: its inputs are its own.
    EXPECT_NE(red->GetData().inputs[0].internalIndex, blue->GetData().inputs[0].internalIndex);
    ExpectSolid(LastPixels(*TextureOf(*red)), 16, 255, 0, 0, 255);
    ExpectSolid(LastPixels(*TextureOf(*blue)), 16, 0, 0, 255, 255);
}

TEST_F(ProceduralFixture, InputsWithoutIdentifiersTakeThemFromAProbeLinkFirst)
{
    // The material is put together by hand, because its inputs must start with identifier 0 for
    // the system to look them up.
    ProceduralTexture* texture = MakeProceduralTexture(kColorOutput);
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->Reset();
    material->SetName("Mat");
    material->SetPackageID(kTestArchiveID);
    ProceduralMaterialData& data = material->GetDataForWriting();
    data.prototypeName = "Flat";
    data.loadingBehavior = kProceduralLoadingGenerate;
    // Identifiers 0: only the kit's description numbers are known.
    data.inputs = {MakeMaterialInput("color", 0, 3, 0, {kColorOutput}, {1, 0, 1, 1}),
                   MakeMaterialInput("$outputsize", 0, 8, 1, {kColorOutput, kImageOutput, kCheckerOutput}, {2, 2}),
                   MakeMaterialInput("$randomseed", 0, 4, 2, {kCheckerOutput}), MakeMaterialInput("$time", 0, 0, 3, {}),
                   MakeMaterialInput("image", 0, 5, 4, {kImageOutput}), MakeMaterialInput("level", 0, 4, 5, {})};
    material->SetTextures({texture});
    // Material and texture are tied in both directions before the awake call, which is what starts
    // the generation.
    texture->SetSubstanceMaterialID(material->GetInstanceID());
    LogCapture log;
    material->AwakeAfterLoad(kDidLoadFromDisk);
    Wait();
    EXPECT_FALSE(log.Contains("Failed to pack substances (SubstanceInputDesc)"));
    EXPECT_FALSE(material->GetData().IsFailed());
    ASSERT_NE(nullptr, material->GetData().linkedHandle);
    // The input colour is (1, 0, 1, 1). Magenta in the output shows that the value reached the
    // right input once its identifier was found.
    ExpectSolid(LastPixels(*texture), 16, 255, 0, 255, 255);
}

// Linked data kept by the package is used again by a later material of the same prototype. The
// handles point at the package's bytes without owning them, so destroying the materials must not
// release them.
TEST_F(ProceduralFixture, ACloneLinkedAloneUsesTheStoredLinkedDataAndLeavesIt)
{
    ProceduralMaterial* first = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, kSubstanceKeepLinkedData);
    Wait();
    SubstancePackageData* package = FindSubstancePackage(kTestArchiveID);
    const SubstancePackageData::LinkedBlock* stored = package->FindLinkedData("Flat");
    ASSERT_NE(nullptr, stored);
    // The address is kept, not the contents: the later checks prove that the same block is used,
    // which equal bytes in a copy would not.
    const uint8_t* bytes = stored->bytes;
    EXPECT_EQ(bytes, first->GetData().linkedHandle->linkedData);
    EXPECT_TRUE(first->GetData().linkedHandle->shared);

    // Made after the first material's Wait, so it is linked on its own. That is why it gets a
    // separate handle, unlike two materials linked in one go.
    ProceduralMaterial* second = MakeMaterial({kColorOutput}, kProceduralLoadingGenerate, kSubstanceKeepLinkedData, {1, 1, 0, 1});
    Wait();
    ASSERT_NE(nullptr, second->GetData().linkedHandle);
    EXPECT_NE(first->GetData().linkedHandle, second->GetData().linkedHandle);
    EXPECT_EQ(bytes, second->GetData().linkedHandle->linkedData);
    ExpectSolid(LastPixels(*TextureOf(*second)), 16, 255, 255, 0, 255);
    // Both handles gone, the package still holds its bytes.
    Forget(first);
    DestroySingleObject(first);
    Forget(second);
    DestroySingleObject(second);
    Wait();
    // The block is looked up afresh, so the check covers the package's own entry and not only the
    // earlier pointer.
    ASSERT_NE(nullptr, package->FindLinkedData("Flat"));
    EXPECT_EQ(bytes, package->FindLinkedData("Flat")->bytes);
}

// Both materials wait for the same linking pass. The one with the refused select is marked as
// failed and keeps its placeholder, while the other goes on to generate.
TEST_F(ProceduralFixture, AFailingSelectDropsOnlyItsMaterial)
{
    ProceduralMaterial* good = MakeMaterial({kColorOutput});
    // Two textures of one output: the second select of the UID is refused.
    ProceduralMaterial* bad = MakeMaterial({kCheckerOutput, kCheckerOutput});
    LogCapture log;
    Wait();
    EXPECT_TRUE(bad->GetData().IsFailed());
    EXPECT_TRUE(log.Contains("Failed to pack substance (Substance_Linker_Select_Select, "));
    EXPECT_FALSE(good->GetData().IsFailed());
    EXPECT_EQ(kProceduralUploadGenerated, TextureOf(*good)->GetDesc().uploadState);
    EXPECT_EQ(kProceduralUploadPlaceholder, TextureOf(*bad)->GetDesc().uploadState);
}

TEST_F(ProceduralFixture, UnsupportedFormatsAndForeignPackagesFailTheirMaterials)
{
    // "Format" 0 asks for a block-compressed output the kit does not generate.
    ProceduralTexture* texture = MakeProceduralTexture(kColorOutput, 0);
    EXPECT_EQ(kTexFormatPVRTC_RGBA4, texture->GetDesc().generatedFormat);
    ProceduralMaterial* compressed = MakeMaterial({kCheckerOutput}, kProceduralLoadingBakeAndKeep);
    compressed->SetTextures({texture});
    // The material was made for the checker output. After its textures are swapped, the output
    // list has to be rebuilt to follow the new texture before a generation is requested.
    compressed->RebuildOutputList();
    LogCapture log;
    compressed->RebuildTextures();
    Wait();
    EXPECT_TRUE(log.Contains("Failed to pack substance (ShuffleOutputs, "));
    EXPECT_TRUE(compressed->GetData().IsFailed());

    // Registers a package under another ID whose bytes the linker refuses as an assembly, so this
    // material fails at an earlier step than the one above.
    RegisterSubstancePackage(kTestArchiveID + 1, {'N', 'O', 'P', 'E'});
    ProceduralMaterial* foreign = Make<ProceduralMaterial>();
    foreign->Reset();
    foreign->SetPackageID(kTestArchiveID + 1);
    foreign->GetDataForWriting().loadingBehavior = kProceduralLoadingBakeAndKeep;
    // Its texture holds baked pixels: a 2 x 2 RGBA32 level of 0x5A.
    ProceduralTexture* baked = Make<ProceduralTexture>();
    baked->Reset();
    // 2 x 2 pixels of 4 bytes each make the 16 bytes passed here.
    baked->SetBakedPixels(TextureParameters{2, 2, 1, kTexFormatRGBA32}, std::vector<uint8_t>(16, 0x5A));
    baked->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(kProceduralUploadBaked, baked->GetDesc().uploadState);
    foreign->SetTextures({baked});
    foreign->AwakeAfterLoad(kDidLoadFromDisk);
    // Cleared after the awake call, so that only an upload caused by the failing rebuild could be
    // found below.
    device.Forget();
    foreign->RebuildTextures();
    Wait();
    EXPECT_TRUE(log.Contains("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    EXPECT_TRUE(foreign->GetData().IsFailed());
    // Behaviour 2 keeps showing its baked pixels: nothing reached the device since.
    EXPECT_EQ(kProceduralUploadBaked, baked->GetDesc().uploadState);
    EXPECT_EQ(nullptr, device.LastUploadFor(baked->GetTextureID()));
    EXPECT_EQ(2, baked->GetDataWidth());
}

// Requests, rebuilds, clones and destroys interleaved with the worker: run under the thread
// sanitizer, the system's hand-offs must hold; every kit handle is released at the end.
TEST_F(ProceduralFixture, AWorkerSoakOfRequestsRebuildsAndDestroysEndsClean)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    std::vector<ProceduralMaterial*> live;
    // A fixed seed repeats the same sequence of operations on every run; only the timing against
    // the worker varies. The unsigned multiplication wraps around by definition.
    uint32_t seed = 110;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 60; ++round)
    {
        const uint32_t r = next();
        // With fewer than 6 materials alive one is always added, so the list is never empty when
        // an index is taken modulo its size below.
        if (live.size() < 6 || r % 5 == 0)
        {
            const uint32_t flags = (r & 0x100) != 0 ? uint32_t(kSubstanceLinkTimeInputs) : 0u;
            live.push_back(MakeMaterial({kColorOutput, kCheckerOutput}, kProceduralLoadingGenerate, flags));
        }
        ProceduralMaterial* material = live[next() % live.size()];
        SubstanceValue color;
        color.scalar[0] = float(next() % 256) / 255.0f;
        color.scalar[3] = 1;
        material->SetInputValue("color", color);
        // The size becomes 0, 1 or 2, that is 1, 2 or 4 pixels. On a material with fixed link-time
        // inputs this also forces a new link while other work may be under way.
        if (next() % 4 == 0)
            material->SetProceduralFloat("$outputsize", float(next() % 3));
        material->RebuildTextures();
        if (next() % 6 == 0)
        {
            ProceduralMaterial* clone = material->Clone();
            clone->RebuildTextures();
            live.push_back(clone);
        }
        if (next() % 3 == 0)
        {
            // The victim may be the material just rebuilt, its new clone or the source of a clone
            // that still shares its textures, so destruction meets requests at different stages.
            const size_t victim = next() % live.size();
            Forget(live[victim]);
            DestroySingleObject(live[victim]);
            live.erase(live.begin() + std::ptrdiff_t(victim));
        }
        // Zero to two updates per round let requests pile up in some rounds and be handed over or
        // integrated in others.
        for (uint32_t updates = next() % 3; updates > 0; --updates)
            system.Update(false);
    }
    Wait();
    EXPECT_FALSE(system.IsProcessing());
    for (ProceduralMaterial* material : live)
    {
        // Whatever the interleaving, each survivor must have its pending count back at 0 and must
        // not have been failed by the destruction of another material.
        EXPECT_EQ(0, material->GetPendingGenerations());
        EXPECT_FALSE(material->GetData().IsFailed());
    }
}
