// The canvas components over recording natives.
#include <gtest/gtest.h>

#include <cmath>

#include "../ApiTestSupport.h"
#include "ModuleNatives.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"

using namespace ModuleTests;
using namespace TolvaEngine;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;

namespace
{
class CanvasModule : public testing::Test
{
protected:
    // The call log and native state are shared by the whole process, so each test starts by
    // clearing them. The static willRenderCanvases event is not part of that reset, so a test that
    // subscribes has to unsubscribe as well.
    void SetUp() override { ResetNatives(); }
};
} // namespace

TEST_F(CanvasModule, WillRenderEventCallsSubscribersInOrderAndNothingWithout)
{
    // An event without subscribers holds a null delegate. This also depends on earlier tests
    // having removed theirs.
    EXPECT_EQ(Canvas::willRenderCanvases.Get().Get().Get(), nullptr);
    Canvas::UpdateCanvasesNow();   // no subscriber: nothing happens

    std::vector<std::string> order;
    auto first = Canvas::WillRenderCanvases::New([&order] { order.push_back("layout"); });
    auto second = Canvas::WillRenderCanvases::New([&order] { order.push_back("graphics"); });
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    Canvas::SendWillRenderCanvases();
    Canvas::UpdateCanvasesNow();
    // SendWillRenderCanvases and UpdateCanvasesNow each run the whole chain once, so two
    // subscribers leave four entries.
    EXPECT_EQ(order, (std::vector<std::string>{"layout", "graphics", "layout", "graphics"}));

    // This delegate was not added, so removing it matches nothing and leaves both subscribers in
    // place.
    Canvas::remove_willRenderCanvases(Canvas::WillRenderCanvases::New([&order] { order.push_back("never"); }));
    Canvas::remove_willRenderCanvases(first);
    order.clear();
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(order, (std::vector<std::string>{"graphics"}));
    Canvas::remove_willRenderCanvases(second);
    // Removing the last subscriber brings the event back to null, not to an empty delegate.
    EXPECT_EQ(Canvas::willRenderCanvases.Get().Get().Get(), nullptr);
}

TEST_F(CanvasModule, SubscriberExceptionEndsTheChainAndReachesTheScriptCaller)
{
    std::vector<std::string> order;
    auto raising = Canvas::WillRenderCanvases::New([] { cilnat::RaiseNew<System::InvalidOperationException>("rebuild"); });
    auto after = Canvas::WillRenderCanvases::New([&order] { order.push_back("after"); });
    Canvas::add_willRenderCanvases(raising);
    Canvas::add_willRenderCanvases(after);
    System::Exception* e = CatchManaged([] { Canvas::UpdateCanvasesNow(); });
    // Both are removed before the checks, since a raising subscriber left on the static event
    // would also fire in later tests.
    Canvas::remove_willRenderCanvases(raising);
    Canvas::remove_willRenderCanvases(after);
    EXPECT_EQ(ClassNameOf(e), "System.InvalidOperationException");
    // The first subscriber raised, so the second one did not run.
    EXPECT_TRUE(order.empty());
}

TEST_F(CanvasModule, SetMaterialWithTextureKeepsAtLeastOneSlotAndReplacesTheFirst)
{
    Ref<CanvasRenderer> renderer = Live<CanvasRenderer>();
    Ref<Material> material = Live<Material>();
    Ref<Texture> texture = Live<Texture>();
    struct Case
    {
        int32_t before, after;
    };
    // A count of 0 is raised to 1 so that slot 0 exists; a count of 3 stays 3, so the other slots
    // survive.
    for (Case c : {Case{0, 1}, Case{3, 3}})
    {
        // SetUp runs once per test, not per case, so the log is emptied here.
        Calls().clear();
        ModuleState().materialCount = c.before;
        renderer->SetMaterial(material, texture);
        EXPECT_EQ(ModuleState().materialCount, c.after);
        // The count is written even when it is unchanged, and it comes before the material that
        // goes into slot 0.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"set_materialCount " + std::to_string(c.after), "SetMaterial material 0",
                                                     "SetTexture texture"}));
    }
}

TEST_F(CanvasModule, GroupRaycastFilterAnswersBlocksRaycastsForEveryPoint)
{
    Ref<CanvasGroup> group = Live<CanvasGroup>();
    // Negative, huge and NaN coordinates show that the point has no part in the answer.
    const Vector2 points[] = {Vector2(0, 0), Vector2(-50, 20), Vector2(1e6f, 1e6f), Vector2(NAN, 3)};
    for (bool blocks : {true, false})
    {
        ModuleState().blocksRaycasts = blocks;
        for (Vector2 p : points)
            EXPECT_EQ(group->PassesRaycastFilter(p, nullptr), blocks);
    }
}

TEST_F(CanvasModule, UnbuiltNativesRaiseMissingMethodWithTheirSignature)
{
    // RegisterAll binds neither of the two methods called here, so each call ends in the
    // missing-method exception.
    Ref<Canvas> canvas = Live<Canvas>();
    System::Exception* e = CatchManaged([&] { canvas->get_renderMode(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.Canvas::get_renderMode()");
    e = CatchManaged([] { UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout); });
    // The parameter's nested type is written with a slash after its outer class.
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.UISystemProfilerApi::BeginSample(TolvaEngine.UISystemProfilerApi/SampleType)");
}
