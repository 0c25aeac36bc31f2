// The level's presentation behaviours in this process, under an orthographic main camera at
// (0, 0, -10) of size 5 on an 800 x 400 screen (40 pixels a unit, the centre at (400, 200)):
// the off-screen indicators' markers and edge arrows with their pools, the viewport follower's
// clamp and the colour fader.
#include "GameTestWorld.h"

#include <cmath>

#include "api/math/Color.h"
#include "api/transforms/Transform.h"
#include "camera/camera/Camera.h"
#include "game/level/ColorFader.h"
#include "game/level/OffscreenIndicators.h"
#include "game/level/ViewportFollower.h"
#include "input/InputTestNatives.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "player/platform/ScreenManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/core/Image.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Color;

class IndicatorScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 800; }
    int32_t GetHeight() override { return 400; }
};
IndicatorScreen gIndicatorScreen;

class IndicatorsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        SetScreenManager(&gIndicatorScreen);
        TestInput::screenWidth = 800;
        GetTagManager()->RegisterTag(kFirstProjectTagID + 1, "Indicator");
        ::GameObject* go = CreateGameObjectWithComponents("Main Camera", true, {"Transform", "Camera"});
        m_Made.push_back(go->GetInstanceID());
        go->SetTag(kMainCameraTag);
        go->QueryComponent<::Camera>()->SetOrthographic(true);
        go->QueryComponent<::Camera>()->SetOrthographicSize(5.0f);
        m_Camera = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
        m_Camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
    }
    void TearDown() override
    {
        GameTest::TearDown();
        SetScreenManager(nullptr);
    }

    // The indicator object with a marker and an arrow prefab (plain objects, told apart by name).
    Ref<Game::OffscreenIndicators> NewIndicators()
    {
        Ref<Game::OffscreenIndicators> indicators = NewGameObject("Indicators")->AddComponent<Game::OffscreenIndicators>();
        indicators->markerPrefab = NewInactive("Marker", 0, Vector3(0, 0, 0))->get_transform();
        indicators->arrowPrefab = NewInactive("Arrow", 0, Vector3(0, 0, 0))->get_transform();
        return indicators;
    }
    Ref<TolvaEngine::GameObject> NewTagged(const char* name, Vector3 position)
    {
        Ref<TolvaEngine::GameObject> go = NewGameObject(name);
        go->set_tag(Str("Indicator"));
        go->get_transform()->set_position(position);
        return go;
    }

    Ref<TolvaEngine::GameObject> m_Camera;
};

// The rotation about z in degrees, in [0, 360).
float IndicatorTurn(const Ref<TolvaEngine::Transform>& t)
{
    const float z = t->get_localRotation().get_eulerDegrees().z;
    return std::fmod(z + 360.0f, 360.0f);
}
} // namespace

TEST_F(IndicatorsTest, OnScreenObjectsGetMarkersAndTheOthersArrowsOnTheEdgeTable)
{
    // Where the object is, whether it is marked on screen, and where its marker or arrow sits
    // in screen pixels with the arrow's turn in degrees.
    const struct
    {
        const char* what;
        Vector3 position;
        bool marker;
        float x, y, turn;
    } rows[] = {
        {"in the middle", Vector3(0.0f, 0.0f, 0.0f), true, 400.0f, 200.0f, 0.0f},
        // Screen x 0 is off screen: the arrow sits on the left bound, pointing left.
        {"on the left edge", Vector3(-10.0f, 0.0f, 0.0f), false, 10.0f, 200.0f, 90.0f},
        {"straight above", Vector3(0.0f, 20.0f, 0.0f), false, 400.0f, 395.0f, 0.0f},
        {"to the right", Vector3(15.0f, 0.0f, 0.0f), false, 790.0f, 200.0f, 270.0f},
        // Behind the camera it reads (600, 200, -10), mirrored to (-600, -200): towards the
        // lower left, on the left bound at slope 0.4 from the centre.
        {"behind the camera", Vector3(5.0f, 0.0f, -20.0f), false, 10.0f, 44.0f, 111.80141f},
        // Below the centre the arrow stops at the lower edge, 2.2 times closer to the centre.
        {"straight below", Vector3(0.0f, -20.0f, 0.0f), false, 400.0f, 200.0f - 195.0f / 2.2f, 180.0f},
    };
    for (const auto& row : rows)
    {
        Ref<Game::OffscreenIndicators> indicators = NewIndicators();
        Ref<TolvaEngine::GameObject> tagged = NewTagged("Tagged", row.position);
        indicators->Refresh();
        ASSERT_EQ(indicators->markers->Count(), row.marker ? 1 : 0) << row.what;
        ASSERT_EQ(indicators->arrows->Count(), row.marker ? 0 : 1) << row.what;
        Ref<TolvaEngine::Transform> shown = row.marker ? (*indicators->markers)[0] : (*indicators->arrows)[0];
        EXPECT_EQ(shown->get_parent().Get(), indicators->get_transform().Get()) << row.what;
        const Vector3 at = shown->get_localPosition();
        EXPECT_NEAR(at.x, row.x, 0.05f) << row.what;
        EXPECT_NEAR(at.y, row.y, 0.05f) << row.what;
        if (!row.marker)
        {
            const float turn = IndicatorTurn(shown);
            EXPECT_NEAR(std::fmin(std::fabs(turn - row.turn), 360.0f - std::fabs(turn - row.turn)), 0.0f, 0.01f) << row.what << " " << turn;
        }
        TolvaEngine::Object::DestroyImmediate(tagged);
        TolvaEngine::Object::DestroyImmediate(indicators->get_gameObject());
    }
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(IndicatorsTest, PoolsKeepTheirObjectsAndDestroyWhatAFrameDidNotNeedAtItsEnd)
{
    Ref<Game::OffscreenIndicators> indicators = NewIndicators();
    std::vector<Ref<TolvaEngine::GameObject>> tagged;
    for (float x : {-2.0f, 0.0f, 2.0f})
        tagged.push_back(NewTagged("Tagged", Vector3(x, 0.0f, 0.0f)));
    indicators->Refresh();
    ASSERT_EQ(indicators->markers->Count(), 3);
    std::vector<Ref<TolvaEngine::Transform>> made;
    for (int32_t i = 0; i < 3; ++i)
        made.push_back((*indicators->markers)[i]);
    EndFrame();
    // A steady number creates nothing new.
    indicators->Refresh();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*indicators->markers)[i].Get(), made[size_t(i)].Get()) << i;

    TolvaEngine::Object::DestroyImmediate(tagged[0]);
    TolvaEngine::Object::DestroyImmediate(tagged[2]);
    indicators->Refresh();
    ASSERT_EQ(indicators->markers->Count(), 1);
    EXPECT_EQ((*indicators->markers)[0].Get(), made[0].Get());
    EXPECT_NE(made[1], nullptr) << "destroyed at the end of the frame";
    EndFrame();
    EXPECT_EQ(made[1], nullptr);
    EXPECT_EQ(made[2], nullptr);
    EXPECT_NE(made[0], nullptr);
    EXPECT_NEAR(made[0]->get_localPosition().x, 400.0f, 0.05f) << "the one left is the middle object's";

    // A pooled marker destroyed elsewhere only leaves the pool when it is trimmed.
    tagged[0] = NewTagged("Tagged", Vector3(-2.0f, 0.0f, 0.0f));
    tagged[2] = NewTagged("Tagged", Vector3(2.0f, 0.0f, 0.0f));
    indicators->Refresh();
    ASSERT_EQ(indicators->markers->Count(), 3);
    TolvaEngine::Object::DestroyImmediate((*indicators->markers)[2]->get_gameObject());
    TolvaEngine::Object::DestroyImmediate(tagged[0]);
    TolvaEngine::Object::DestroyImmediate(tagged[2]);
    indicators->Refresh();
    EndFrame();
    EXPECT_EQ(indicators->markers->Count(), 1);
    EXPECT_EQ((*indicators->markers)[0].Get(), made[0].Get());
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(IndicatorsTest, TheFollowerSitsAtTheViewportPointAndClampsInsideItsMarginTable)
{
    const struct
    {
        Vector3 target;
        bool clamp;
        float x, y;
    } rows[] = {
        {Vector3(0.0f, 0.0f, 0.0f), false, 0.5f, 0.6f},
        {Vector3(5.0f, -1.0f, 0.0f), false, 0.75f, 0.5f},
        {Vector3(30.0f, 0.0f, 0.0f), false, 2.0f, 0.6f},
        {Vector3(30.0f, 0.0f, 0.0f), true, 0.95f, 0.6f},
        {Vector3(-30.0f, -40.0f, 0.0f), true, 0.05f, 0.05f},
        {Vector3(5.0f, -1.0f, 0.0f), true, 0.75f, 0.5f},
    };
    for (const auto& row : rows)
    {
        Ref<TolvaEngine::GameObject> target = NewGameObject("Target");
        target->get_transform()->set_position(row.target);
        Ref<Game::ViewportFollower> follower = NewGameObject("Label")->AddComponent<Game::ViewportFollower>();
        follower->target = target->get_transform();
        follower->clampToScreen = row.clamp;
        follower->Start();
        EXPECT_EQ(follower->cam.Get(), m_Camera->GetComponent<TolvaEngine::Camera>().Get());
        follower->LateUpdate();
        const Vector3 at = follower->get_transform()->get_position();
        EXPECT_NEAR(at.x, row.x, 1e-4f) << row.target.x << row.clamp;
        EXPECT_NEAR(at.y, row.y, 1e-4f) << row.target.y << row.clamp;
        TolvaEngine::Object::DestroyImmediate(follower->get_gameObject());
        TolvaEngine::Object::DestroyImmediate(target);
    }
}

// A follower told not to use the main camera uses its own; clamped, a target behind the camera
// is first brought to 1 unit in front of it.
TEST_F(IndicatorsTest, TheFollowerUsesItsOwnCameraWhenToldAndBringsATargetBehindInFront)
{
    ::GameObject* side = CreateGameObjectWithComponents("Side Camera", true, {"Transform", "Camera"});
    m_Made.push_back(side->GetInstanceID());
    side->QueryComponent<::Camera>()->SetOrthographic(true);
    side->QueryComponent<::Camera>()->SetOrthographicSize(5.0f);
    Ref<TolvaEngine::GameObject> sideCamera = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(side)));
    sideCamera->get_transform()->set_position(Vector3(100.0f, 0.0f, -10.0f));

    Ref<TolvaEngine::GameObject> target = NewGameObject("Target");
    target->get_transform()->set_position(Vector3(100.0f, 0.0f, 0.0f));
    Ref<Game::ViewportFollower> follower = NewGameObject("Label")->AddComponent<Game::ViewportFollower>();
    follower->target = target->get_transform();
    follower->useMainCamera = false;
    follower->camera = sideCamera->GetComponent<TolvaEngine::Camera>();
    follower->Start();
    EXPECT_EQ(follower->cam.Get(), follower->camera.Get());
    EXPECT_EQ(follower->camTransform.Get(), sideCamera->get_transform().Get());
    follower->LateUpdate();
    EXPECT_NEAR(follower->get_transform()->get_position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(follower->get_transform()->get_position().y, 0.6f, 1e-4f);

    // 10 units behind the camera: in front by 1 when clamped, where it is otherwise.
    target->get_transform()->set_position(Vector3(105.0f, -1.0f, -20.0f));
    for (bool clamp : {true, false})
    {
        follower->clampToScreen = clamp;
        follower->LateUpdate();
        const Vector3 at = follower->get_transform()->get_position();
        EXPECT_NEAR(at.x, 0.75f, 1e-4f) << clamp;
        EXPECT_NEAR(at.y, 0.5f, 1e-4f) << clamp;
        EXPECT_NEAR(at.z, clamp ? 1.0f : -10.0f, 1e-4f) << clamp;
    }
}

TEST_F(IndicatorsTest, AFadeColoursBothGraphicsByTheTimeGoneAndEndsOnTheLastColourTable)
{
    const Color from(1.0f, 0.0f, 0.0f, 1.0f);
    const Color to(0.0f, 0.0f, 1.0f, 0.0f);
    TestTime::Delta() = 0.25f;
    // The duration and the red both graphics show after each step, the first at the start.
    const struct
    {
        float duration;
        std::vector<float> reds;
    } rows[] = {{0.0f, {0.0f}}, {1.0f, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}}, {0.6f, {1.0f, 1.0f - 0.25f / 0.6f, 1.0f - 0.5f / 0.6f, 0.0f}}};
    for (const auto& row : rows)
    {
        Ref<Game::ColorFader> fader = NewGameObject("Fader")->AddComponent<Game::ColorFader>();
        fader->graphicA = NewGameObject("A")->AddComponent<TolvaEngine::UI::Image>();
        fader->graphicB = NewGameObject("B")->AddComponent<TolvaEngine::UI::Image>();
        fader->fromColor = from;
        fader->toColor = to;
        fader->duration = row.duration;
        fader->StartFade();
        for (size_t step = 0; step < row.reds.size(); ++step)
        {
            if (step > 0)
                EndFrame();
            EXPECT_NEAR(fader->graphicA->get_color().r, row.reds[step], 1e-5f) << row.duration << " " << step;
            EXPECT_NEAR(fader->graphicB->get_color().r, row.reds[step], 1e-5f) << row.duration << " " << step;
        }
        EXPECT_TRUE(fader->graphicA->get_color() == to) << row.duration;
        // Ended: nothing changes it any more.
        fader->graphicA->set_color(from);
        EndFrame();
        EXPECT_TRUE(fader->graphicA->get_color() == from) << row.duration;
        TolvaEngine::Object::DestroyImmediate(fader->get_gameObject());
    }
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}
} // namespace GameTests
