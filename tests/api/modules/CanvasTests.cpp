// The canvas components and the rect transform utility over recording natives and a rect
// transform stand-in.
#include <gtest/gtest.h>

#include <cmath>

#include "../ApiTestSupport.h"
#include "ModuleNatives.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"

using namespace ModuleTests;
using namespace TolvaEngine;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using Utility = RectTransformUtility;

namespace
{
class CanvasModule : public testing::Test
{
protected:
    void SetUp() override { ResetNatives(); }
};

void ExpectVector(Vector3 actual, Vector3 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

void ExpectVector(Vector2 actual, Vector2 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

Ref<FakeRect> MakeRect(Vector2 pivot, Vector2 position, Vector2 anchorMin, Vector2 anchorMax, Vector2 size)
{
    Ref<FakeRect> rect = Live<FakeRect>();
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->sizeDelta = size;
    rect->rotation = Quaternion(0, 0, 0, 1);
    return rect;
}

struct Layout
{
    Vector2 pivot, position, anchorMin, anchorMax, size;
};
Layout LayoutOf(Ref<FakeRect> r) { return {r->pivot, r->anchoredPosition, r->anchorMin, r->anchorMax, r->sizeDelta}; }
void ExpectLayout(const Layout& actual, const Layout& expected)
{
    ExpectVector(actual.pivot, expected.pivot);
    ExpectVector(actual.position, expected.position);
    ExpectVector(actual.anchorMin, expected.anchorMin);
    ExpectVector(actual.anchorMax, expected.anchorMax);
    ExpectVector(actual.size, expected.size);
}
} // namespace

TEST_F(CanvasModule, WillRenderEventCallsSubscribersInOrderAndNothingWithout)
{
    EXPECT_EQ(Canvas::willRenderCanvases.Get().Get().Get(), nullptr);
    Canvas::UpdateCanvasesNow();   // no subscriber: nothing happens

    std::vector<std::string> order;
    auto first = Canvas::WillRenderCanvases::New([&order] { order.push_back("layout"); });
    auto second = Canvas::WillRenderCanvases::New([&order] { order.push_back("graphics"); });
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    Canvas::SendWillRenderCanvases();
    Canvas::UpdateCanvasesNow();
    EXPECT_EQ(order, (std::vector<std::string>{"layout", "graphics", "layout", "graphics"}));

    Canvas::remove_willRenderCanvases(Canvas::WillRenderCanvases::New([&order] { order.push_back("never"); }));
    Canvas::remove_willRenderCanvases(first);
    order.clear();
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(order, (std::vector<std::string>{"graphics"}));
    Canvas::remove_willRenderCanvases(second);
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
    Canvas::remove_willRenderCanvases(raising);
    Canvas::remove_willRenderCanvases(after);
    EXPECT_EQ(ClassNameOf(e), "System.InvalidOperationException");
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
    for (Case c : {Case{0, 1}, Case{3, 3}})
    {
        Calls().clear();
        ModuleState().materialCount = c.before;
        renderer->SetMaterial(material, texture);
        EXPECT_EQ(ModuleState().materialCount, c.after);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"set_materialCount " + std::to_string(c.after), "SetMaterial material 0",
                                                     "SetTexture texture"}));
    }
}

TEST_F(CanvasModule, GroupRaycastFilterAnswersBlocksRaycastsForEveryPoint)
{
    Ref<CanvasGroup> group = Live<CanvasGroup>();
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
    Ref<Canvas> canvas = Live<Canvas>();
    System::Exception* e = CatchManaged([&] { canvas->get_renderMode(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.Canvas::get_renderMode()");
    e = CatchManaged([] { UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout); });
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.UISystemProfilerApi::BeginSample(TolvaEngine.UISystemProfilerApi/SampleType)");
}

TEST_F(CanvasModule, WithoutACameraScreenPointsRunAlongPlusZFromMinus100)
{
    Ray ray = Utility::ScreenPointToRay(nullptr, Vector2(30, 40));
    ExpectVector(ray.get_origin(), Vector3(30, 40, -100));
    ExpectVector(ray.get_direction(), Vector3(0, 0, 1));
    ExpectVector(Utility::WorldToScreenPoint(nullptr, Vector3(7, -8, 55)), Vector2(7, -8));

    Ref<FakeRect> rect = MakeRect({0.5f, 0.5f}, {}, {}, {}, {100, 20});
    Vector3 world;
    EXPECT_TRUE(Utility::ScreenPointToWorldPointInRectangle(rect, Vector2(30, 40), nullptr, world));
    ExpectVector(world, Vector3(30, 40, 0));

    rect->position = Vector3(10, 5, 0);
    Vector2 local;
    EXPECT_TRUE(Utility::ScreenPointToLocalPointInRectangle(rect, Vector2(30, 40), nullptr, local));
    ExpectVector(local, Vector2(20, 35));
}

TEST_F(CanvasModule, EdgeOnOrBehindRectanglesGiveFalseAndZeroPoints)
{
    const float s = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        Quaternion rotation;
        Vector3 position;
    };
    const Case cases[] = {
        {"edge-on", Quaternion(0, s, 0, s), Vector3(0, 0, 0)},          // normal along x
        {"behind the origin", Quaternion(0, 0, 0, 1), Vector3(0, 0, -200)},
    };
    for (const Case& c : cases)
    {
        Ref<FakeRect> rect = MakeRect({}, {}, {}, {}, {});
        rect->rotation = c.rotation;
        rect->position = c.position;
        Vector3 world(9, 9, 9);
        Vector2 local(9, 9);
        EXPECT_FALSE(Utility::ScreenPointToWorldPointInRectangle(rect, Vector2(30, 40), nullptr, world)) << c.what;
        EXPECT_FALSE(Utility::ScreenPointToLocalPointInRectangle(rect, Vector2(30, 40), nullptr, local)) << c.what;
        ExpectVector(world, Vector3(0, 0, 0));
        ExpectVector(local, Vector2(0, 0));
    }
    System::Exception* e = CatchManaged([] {
        Vector3 world;
        Utility::ScreenPointToWorldPointInRectangle(Ref<FakeRect>(nullptr), Vector2(1, 1), nullptr, world);
    });
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
}

TEST_F(CanvasModule, MirroringTwiceRestoresAndKeepTouchesOnlyTheRectsOwnPivot)
{
    const Layout original{{0.2f, 0.7f}, {15, -4}, {0.1f, 0.3f}, {0.4f, 0.9f}, {100, 20}};
    Ref<FakeRect> rect = MakeRect(original.pivot, original.position, original.anchorMin, original.anchorMax, original.size);
    Ref<FakeRect> child = MakeRect(original.pivot, original.position, original.anchorMin, original.anchorMax, original.size);
    Ref<OtherRect> foreign = Live<OtherRect>();
    foreign->pivot = Vector2(0.2f, 0.7f);
    rect->AddChild(child);
    rect->AddChild(foreign);

    Utility::MirrorLayoutOnAxis(rect, 0, false, false);
    ExpectLayout(LayoutOf(rect), {{0.8f, 0.7f}, {-15, -4}, {0.6f, 0.3f}, {0.9f, 0.9f}, {100, 20}});
    ExpectLayout(LayoutOf(child), original);
    Utility::MirrorLayoutOnAxis(rect, 0, false, false);
    ExpectLayout(LayoutOf(rect), original);

    Utility::MirrorLayoutOnAxis(rect, 1, true, true);
    ExpectLayout(LayoutOf(rect), {{0.2f, 0.3f}, {15, -4}, {0.1f, 0.3f}, {0.4f, 0.9f}, {100, 20}});
    ExpectLayout(LayoutOf(child), {{0.2f, 0.3f}, {15, 4}, {0.1f, 0.1f}, {0.4f, 0.7f}, {100, 20}});
    ExpectVector(foreign->pivot, Vector2(0.2f, 0.7f));

    Utility::MirrorLayoutOnAxis(Ref<FakeRect>(nullptr), 0, false, true);   // a null rect does nothing
}

TEST_F(CanvasModule, SwappingAxesTransposesSizeAndPositioning)
{
    Ref<FakeRect> rect = MakeRect({0.2f, 0.7f}, {15, -4}, {0.1f, 0.3f}, {0.4f, 0.9f}, {100, 20});
    Ref<FakeRect> child = MakeRect({0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1}, {30, 30});
    rect->AddChild(child);
    Utility::SwapLayoutAxes(rect, false, true);
    ExpectLayout(LayoutOf(rect), {{0.7f, 0.2f}, {-4, 15}, {0.3f, 0.1f}, {0.9f, 0.4f}, {20, 100}});
    // A square with symmetric anchors looks the same.
    ExpectLayout(LayoutOf(child), {{0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1}, {30, 30}});

    Utility::SwapLayoutAxes(rect, true, false);
    ExpectLayout(LayoutOf(rect), {{0.2f, 0.7f}, {-4, 15}, {0.3f, 0.1f}, {0.9f, 0.4f}, {100, 20}});
}
