/*
 * Runs lists of image filters whose render function draws nothing and only records its source and
 * destination, so a test can follow the textures from one filter to the next. Because the filters
 * do not draw, the counted draws are copies made by the list's own rendering. Records go to one
 * list shared by the whole process, which the fixture empties before each test. Tests also look at
 * temporaries after they went back to the pool, so they rely on the pool keeping them alive until
 * the fixture releases it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFilterTestSupport.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormatQueries.h"

namespace imagefiltertest
{
namespace
{
// What each filter saw: its name, the source and destination names and formats.
struct FilterCall
{
    // Object name and component index joined by a colon, for example "Filters:1".
    std::string filter;
    // Neither pointer is owned. For a filter in the middle of a chain both are pool temporaries.
    Texture* source;
    RenderTexture* destination;
};
// The list is built at first use and outlives each fixture, so its contents carry over between
// tests unless they are cleared.
std::vector<FilterCall>& Calls()
{
    static std::vector<FilterCall> calls;
    return calls;
}

// The filters are told apart by the behaviour they name; the render function writes which.
void RecordFilter(Behaviour* behaviour, Texture* source, RenderTexture* destination)
{
    Calls().push_back(FilterCall{behaviour->GetGameObject().GetName() + std::string(":") +
                                     std::to_string(GetComponentIndexInGameObject(behaviour)),
                                 source, destination});
}

class ImageFilterTest : public ImageFilterWorld
{
protected:
    ImageFilterTest()
    {
        // Removes the records of the test that ran before in the same process.
        Calls().clear();
        // The copies made while rendering a list are blits, and without these shaders the expected
        // draws would not happen.
        AddBlitShaders();
        // Several behaviours on one game object: its cameras (components 1 to 4).
        filterObject = MakeObject("Filters", {"Transform", "Camera", "Camera", "Camera", "Camera"});
    }
    // Index 0 is the Transform, so only 1 to 4 may be passed; the cast itself checks nothing.
    Behaviour* Component(int index) { return static_cast<Behaviour*>(&filterObject->GetComponentAtIndex(index)); }
    // Two calls with the same component describe the same filter to the list, which is how the
    // tests add one again or remove it without keeping the first value.
    ImageFilter Filter(int component, int32_t kind, bool toLDR = false)
    {
        ImageFilter filter;
        filter.userData = Component(component);
        filter.render = &RecordFilter;
        filter.kind = kind;
        filter.transformsToLDR = toLDR;
        return filter;
    }
    // Builds the same "name:index" text as the recording function, so the order of a list can be
    // compared with the order of the calls.
    static std::vector<std::string> Names(const std::vector<ImageFilter>& list)
    {
        std::vector<std::string> names;
        for (const ImageFilter& f : list)
            names.push_back(f.userData->GetGameObject().GetName() + std::string(":") +
                            std::to_string(GetComponentIndexInGameObject(f.userData)));
        return names;
    }
    static std::vector<std::string> CalledFilters()
    {
        std::vector<std::string> names;
        for (const FilterCall& c : Calls())
            names.push_back(c.filter);
        return names;
    }

    // Listed with the fixture's made objects, which destroy it, so nothing here deletes it.
    GameObject* filterObject = nullptr;
    ImageFilters filters;
};
} // namespace

// Component 3 is added twice and before component 1, yet the list has to come out as 1, 3: sorted
// by component index, with the repeat replacing the first entry.
TEST_F(ImageFilterTest, FiltersOfOneObjectRunInComponentOrderAndAreListedOnce)
{
    filters.AddImageFilter(Filter(3, kImageFilterFinal));
    filters.AddImageFilter(Filter(1, kImageFilterFinal));
    filters.AddImageFilter(Filter(3, kImageFilterFinal));
    EXPECT_EQ(Names(filters.GetFinalFilters()), (std::vector<std::string>{"Filters:1", "Filters:3"}));
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());

    RenderTexture* source = MakeRenderTexture(64, 32);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    EXPECT_EQ(CalledFilters(), (std::vector<std::string>{"Filters:1", "Filters:3"}));
    // The chain is source to temporary for the first filter, then temporary to destination for the
    // second. The last filter writes straight to the destination, so no extra copy is needed.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].source, source);
    ASSERT_NE(Calls()[0].destination, nullptr);
    EXPECT_STREQ(Calls()[0].destination->GetName(), "ImageEffects Temp");
    EXPECT_EQ(Calls()[1].source, Calls()[0].destination);
    EXPECT_EQ(Calls()[1].destination, destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0) << "every temporary went back to the pool";

    // The filter was added as a final one and is removed with the opaque kind, so removal goes by
    // the behaviour and ignores the kind.
    filters.RemoveImageFilter(Filter(1, kImageFilterOpaque));
    EXPECT_EQ(Names(filters.GetFinalFilters()), (std::vector<std::string>{"Filters:3"}));
}

TEST_F(ImageFilterTest, OpaqueFiltersHaveTheirListAndAfterScaleFiltersRunLast)
{
    // Added first and with the lowest component index, so neither rule explains its place at the
    // end: the kind outranks the component order, giving 3, 4, 1.
    filters.AddImageFilter(Filter(1, kImageFilterAfterScale));
    filters.AddImageFilter(Filter(4, kImageFilterFinal));
    filters.AddImageFilter(Filter(2, kImageFilterOpaque));
    filters.AddImageFilter(Filter(3, kImageFilterFinal));
    EXPECT_EQ(Names(filters.GetOpaqueFilters()), (std::vector<std::string>{"Filters:2"}));
    EXPECT_EQ(Names(filters.GetFinalFilters()), (std::vector<std::string>{"Filters:3", "Filters:4", "Filters:1"}));
    // A filter that changes kind moves to its new place.
    filters.AddImageFilter(Filter(2, kImageFilterFinal));
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
    // Component 2 is sorted in before 3 and 4, while the after-scale filter stays last.
    EXPECT_EQ(Names(filters.GetFinalFilters()), (std::vector<std::string>{"Filters:2", "Filters:3", "Filters:4", "Filters:1"}));
}

// A filter cannot read and write one texture at once, so rendering in place needs a detour through
// a temporary.
TEST_F(ImageFilterTest, OneFilterInPlaceRendersIntoATemporaryThatIsCopiedBack)
{
    filters.AddImageFilter(Filter(1, kImageFilterOpaque));
    RenderTexture* texture = MakeRenderTexture(64, 32);
    ImageFilters::Render(context, texture, texture, filters.GetOpaqueFilters());
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].source, texture);
    ASSERT_NE(Calls()[0].destination, nullptr);
    EXPECT_NE(Calls()[0].destination, texture);
    EXPECT_STREQ(Calls()[0].destination->GetName(), "ImageEffects Temp");
    EXPECT_EQ(Calls()[0].destination->GetWidth(), 64);
    // The recorded filter draws nothing, so this one draw has to be the temporary going back into
    // the texture.
    EXPECT_EQ(Draws(), 1u) << "the copy back";
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(ImageFilterTest, AMultisampledDestinationIsMarkedBeforeItIsWritten)
{
    struct Case
    {
        const char* name;
        int filters;
    };
    // The destination is written in two ways: by a blit when there are no filters, and by the last
    // filter directly. Marking has to come before either.
    for (const Case& c : {Case{"the copy of an empty list", 0}, Case{"the last filter's output", 1}})
    {
        // A list of its own for each round, so the case without filters really is empty.
        ImageFilters list;
        if (c.filters > 0)
            list.AddImageFilter(Filter(1, kImageFilterOpaque));
        RenderTexture* source = MakeRenderTexture(64, 32);
        RenderTexture* destination = MakeRenderTexture(64, 32);
        destination->SetAntiAliasing(4);
        destination->SetDepthFormat(2);
        // Surfaces of a texture that is not created are not marked, so the destination has to
        // exist before rendering.
        ASSERT_TRUE(destination->Create()) << c.name;
        Device().ClearCalls();
        ImageFilters::Render(context, source, destination, list.GetOpaqueFilters());
        // The source is single-sampled and adds no calls, so both belong to the destination.
        EXPECT_EQ(Device().CountCalls("PrepareRenderSurface"), 2u) << c.name << ": its colour and depth surfaces";
    }
}

TEST_F(ImageFilterTest, AFilterThatTransformsToLDRMakesLaterTemporariesLDR)
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(settings->GetInstanceID());
    // HDR is switched on in every tier, so the result does not depend on which one is active.
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        // The settings are read as a copy, changed, and written back as a whole, which keeps the
        // other values of the tier.
        TierGraphicsSettings tierSettings = settings->GetTierSettings(tier);
        tierSettings.useHDR = true;
        tierSettings.hdrMode = 1;
        settings->SetTierSettings(tier, tierSettings);
    }
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);

    filters.AddImageFilter(Filter(1, kImageFilterFinal));
    filters.AddImageFilter(Filter(2, kImageFilterFinal, true));
    filters.AddImageFilter(Filter(3, kImageFilterFinal));
    filters.AddImageFilter(Filter(4, kImageFilterFinal));
    RenderTexture* source = MakeRenderTexture(64, 32, 2);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    // Unregistered before the assertions, since a failing ASSERT would leave the manager slot
    // pointing at an object the fixture destroys.
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);

    ASSERT_EQ(Calls().size(), 4u);
    // Four filters need three temporaries. The first is HDR; the second, written by the converting
    // filter, is already LDR; the third stays LDR because later filters do not go back. The fourth
    // filter writes to the destination.
    EXPECT_TRUE(IsHDRRenderTextureFormat(Calls()[0].destination->GetColorFormat())) << "before the LDR filter";
    EXPECT_FALSE(IsHDRRenderTextureFormat(Calls()[1].destination->GetColorFormat())) << "the LDR filter's output";
    EXPECT_FALSE(IsHDRRenderTextureFormat(Calls()[2].destination->GetColorFormat()));
    EXPECT_EQ(Calls()[3].destination, destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(ImageFilterTest, AnEmptyListCopiesAnotherSourceAndLeavesTheSameTextureAlone)
{
    RenderTexture* source = MakeRenderTexture(64, 32);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    ImageFilters::Render(context, source, source, filters.GetFinalFilters());
    // The count is not cleared between the two renders, so it has to be 0 here for the 1 below to
    // belong to the second.
    EXPECT_EQ(Draws(), 0u);
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    EXPECT_EQ(Draws(), 1u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ImageFilterTest, AnAfterScaleFirstFilterReadsACopyOfTheSource)
{
    filters.AddImageFilter(Filter(1, kImageFilterAfterScale));
    RenderTexture* source = MakeRenderTexture(64, 32);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    // Screen and camera are both held at the texture's 64 x 32 in place of the fixture's 1024 x
    // 768, and go back when the scope ends.
    cameratest::ScopedScreenSize sized{64, 32};
    FixedCameraPixelSize camera(64, 32);
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    ASSERT_EQ(Calls().size(), 1u);
    // An after-scale filter with nothing before it has no earlier output to read, so the source is
    // first copied into a temporary and the filter gets that.
    EXPECT_NE(Calls()[0].source, source);
    EXPECT_EQ(Calls()[0].destination, destination);
    EXPECT_EQ(Draws(), 1u) << "the copy of the source";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(ImageFilterTest, ACameraForwardsItsFiltersToItsLists)
{
    // Component 1 was created as a Camera, which makes this cast valid. The test uses the camera's
    // own lists and not the fixture's.
    Camera* camera = static_cast<Camera*>(Component(1));
    camera->AddImageFilter(Filter(2, kImageFilterOpaque));
    camera->AddImageFilter(Filter(3, kImageFilterFinal));
    EXPECT_EQ(Names(camera->GetImageFilters().GetOpaqueFilters()), (std::vector<std::string>{"Filters:2"}));
    EXPECT_EQ(Names(camera->GetImageFilters().GetFinalFilters()), (std::vector<std::string>{"Filters:3"}));
    // The opaque list held one filter, so removing it has to leave the list empty.
    camera->RemoveImageFilter(Filter(2, kImageFilterOpaque));
    EXPECT_TRUE(camera->GetImageFilters().GetOpaqueFilters().empty());
}

TEST_F(ImageFilterTest, WithoutNonPowerOfTwoRenderTexturesNothingRunsAndNothingIsCopied)
{
    // The capabilities are global, so the old value is kept and written back before the checks.
    const int32_t before = GetGraphicsCaps().npotRenderTextureSupport;
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    RenderTexture* source = MakeRenderTexture(64, 32);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    // An empty list with two different textures would normally copy once, so zero draws here shows
    // that even the plain copy is skipped.
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    filters.AddImageFilter(Filter(1, kImageFilterFinal));
    // This covers the other half: a list with a filter, rendered in place, must neither call it
    // nor take a temporary.
    ImageFilters::Render(context, source, source, filters.GetFinalFilters());
    GetGraphicsCaps().npotRenderTextureSupport = before;
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(ImageFilterTest, TheTemporaryBeforeAnAfterScaleFilterDoesNotScale)
{
    filters.AddImageFilter(Filter(1, kImageFilterFinal));
    filters.AddImageFilter(Filter(2, kImageFilterFinal));
    filters.AddImageFilter(Filter(3, kImageFilterAfterScale));
    const bool deviceBefore = GetGraphicsCaps().hasDynamicResolution;
    // Scaled temporaries need both the device capability and a scaled source, so the test switches
    // on both.
    GetGraphicsCaps().hasDynamicResolution = true;
    RenderTexture* source = MakeRenderTexture(64, 32);
    source->SetUseDynamicScale(true);
    RenderTexture* destination = MakeRenderTexture(64, 32);
    ImageFilters::Render(context, source, destination, filters.GetFinalFilters());
    GetGraphicsCaps().hasDynamicResolution = deviceBefore;
    ASSERT_EQ(Calls().size(), 3u);
    // The first temporary feeds another final filter and keeps the source's scaling. The second
    // feeds the after-scale filter and has to lose the flag.
    EXPECT_NE(Calls()[0].destination->GetDesc().flags & kRTCreateDynamicallyScalable, 0u)
        << "a temporary shaped like a scaled source scales too";
    EXPECT_EQ(Calls()[1].destination->GetDesc().flags & kRTCreateDynamicallyScalable, 0u)
        << "the after-scale filter reads a full-size image";
    EXPECT_EQ(Calls()[2].destination, destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}
} // namespace imagefiltertest
