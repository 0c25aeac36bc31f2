// The follow camera on scenes built in this process: an orthographic main camera of size 5 on
// an 800 x 400 screen (the view is 20 x 10 units) following in the XY plane at depth 10,
// stepped at 0.02 s frames by its frame update.
#include "CameraTestWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "api/math/Mathf.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using Game::FollowCamera2D;
using TolvaEngine::Transform;

// Absolute tolerance per component, in world units. It absorbs the float error of projecting and
// smoothing; results already rounded to whole units can be compared exactly instead.
constexpr float kNear = 1e-4f;

// A camera that reaches its frame target in one update: a negligible smoothing time under a
// speed limit high enough for any step of these scenes.
void Immediate(FollowCamera2D& camera)
{
    camera.smoothTime = 0.0001f;
    camera.followSpeed = 1e5f;
}

// An empty list gives an array of length 0 and null entries stay null; the test of refused sets
// relies on both.
Ref<FollowCamera2D::TargetArray> SetOf(std::initializer_list<Ref<Transform>> targets)
{
    Ref<FollowCamera2D::TargetArray> set = FollowCamera2D::TargetArray::New(int32_t(targets.size()));
    int32_t i = 0;
    for (const Ref<Transform>& target : targets)
        (*set)[i++] = target;
    return set;
}

// The delegate keeps the bare pointer, so the int must live as long as anything that can still
// invoke it.
Ref<FollowCamera2D::Callback> Counter(int* count)
{
    return FollowCamera2D::Callback::New([count] { ++*count; });
}

// Adds to the event instead of assigning it, so handlers already there keep running. Combine
// accepts a null event and then returns just the other delegate.
void AddToArrived(FollowCamera2D& camera, int* count)
{
    // Combine changes neither operand and returns its result as the base class, so the result has
    // to be cast and stored back or the counter would never run.
    Ref<System::Delegate> all = System::Delegate::Combine(Ref<System::Delegate>(camera.arrivedEvent.Get()),
                                                          Ref<System::Delegate>(Counter(count).Get()));
    camera.arrivedEvent = Ref<FollowCamera2D::Callback>(static_cast<FollowCamera2D::Callback*>(all.Get()));
}

Vector3 CameraAt(FollowCamera2D& camera) { return camera.get_transform()->get_position(); }

void ExpectAt(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, kNear) << what;
    EXPECT_NEAR(actual.y, expected.y, kNear) << what;
    EXPECT_NEAR(actual.z, expected.z, kNear) << what;
}

class FollowCameraTest : public CameraTest
{
protected:
    // Frame updates until the predicate holds, at most `limit`; the number run.
    template<class P>
    int RunUntil(FollowCamera2D& camera, P done, int limit = 1000)
    {
        // Counting from 1 keeps a success above 0 even when the first frame is enough, so callers
        // can tell it from the -1 of a run that used up its limit.
        for (int n = 1; n <= limit; ++n)
        {
            // The update runs at the current clock and the clock moves on afterwards, so the
            // predicate sees the time at the end of the frame. A time read after a successful run
            // can be a frame later than the event itself.
            camera.LateUpdate();
            Step();
            if (done())
                return n;
        }
        return -1;
    }
};
} // namespace

TEST_F(FollowCameraTest, TheFollowPointFramesTheTopSet)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3> targets;
        std::vector<Vector3> offsets;
        Vector3 followPoint;
    };
    // Two targets give their midpoint, (2 + 10) / 2 = 6 and (0 + 4) / 2 = 2, in either order, and
    // the depth puts z at -10. With no set on the stack the point is the sum of the offsets alone,
    // 1 + 0.5 = 1.5 in x, and z stays 0.
    const Case cases[] = {
        {"empty stack", {}, {Vector3(1, 2, 0), Vector3(0.5f, 0, 0)}, Vector3(1.5f, 2, 0)},
        {"one target", {Vector3(3, 4, 0)}, {}, Vector3(3, 4, -10)},
        {"two targets", {Vector3(2, 0, 0), Vector3(10, 4, 0)}, {}, Vector3(6, 2, -10)},
        {"two targets and an offset", {Vector3(10, 4, 0), Vector3(2, 0, 0)}, {Vector3(0, -1, 0)}, Vector3(6, 1, -10)},
    };
    TraceEachCase(cases, [&](const Case& c) {
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
        // An empty array would be refused with an exception, so the empty stack case pushes
        // nothing at all.
        if (!c.targets.empty())
        {
            Ref<FollowCamera2D::TargetArray> set = FollowCamera2D::TargetArray::New(int32_t(c.targets.size()));
            for (size_t i = 0; i < c.targets.size(); ++i)
                (*set)[int32_t(i)] = NewTarget("Target", c.targets[i]);
            camera->PushTargets(set);
        }
        for (const Vector3& offset : c.offsets)
            camera->AddFrameOffset(offset);
        camera->LateUpdate();
        ExpectAt(camera->get_FollowPosition(), c.followPoint, c.name);
        // Offsets act for one frame update only.
        if (!c.offsets.empty())
        {
            camera->LateUpdate();
            // Only y is compared. The one case with both targets and an offset moved y by -1, so
            // adding 1 gives the bare midpoint, 1 + 1 = 2. A new case with another y offset needs
            // a different sum here.
            EXPECT_NEAR(camera->get_FollowPosition().y, c.targets.empty() ? 0.0f : c.followPoint.y + 1.0f, kNear);
        }
    });
}

TEST_F(FollowCameraTest, OutsideTheWindowTheCameraMovesOnlyToItsEdge)
{
    struct Case
    {
        float windowSize, targetX, cameraX;
    };
    const Case cases[] = {
        // 0.2 wide: the follow point at viewport x 0.8 (b = 3) gives a frame target two thirds of
        // the way, where the point projects on the window's right edge, 0.6.
        {0.2f, 6.0f, 4.0f},
        // 0.5 wide: the edges are 5 units either side of the view centre, and count as inside.
        {0.5f, 5.0f, 0.0f},
        {0.5f, -5.0f, 0.0f},
        {0.5f, 6.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Static, so the lambda below can read it without a capture and still convert to a plain
        // function pointer. It must be assigned before the camera is made, because the set-up
        // reads it then.
        static float size;
        size = c.windowSize;
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), [](FollowCamera2D& f) {
            Immediate(f);
            f.followWindow = TolvaEngine::Rect(0.5f, 0.5f, size, size);
        });
        // Arrived on a target at the view centre, which then moves.
        Ref<Transform> target = NewTarget("Target", Vector3(0, 0, 0));
        camera->PushTargets(target);
        camera->LateUpdate();
        // The push starts a transition. It must be over before the target moves, or the next
        // update would measure the transition's move in place of the window's.
        ASSERT_FALSE(camera->get_IsMoving());
        target->set_position(Vector3(c.targetX, 0, 0));
        camera->LateUpdate();
        // In the last case 6 units are 0.3 of the view, so b = 0.3 / 0.25 = 1.2 and the camera
        // goes 1 - 1 / 1.2 = 1/6 of the way, 1 unit.
        EXPECT_NEAR(CameraAt(*camera).x, c.cameraX, kNear) << c.targetX;
        const float projected = camera->targetCamera->WorldToViewportPoint(camera->get_FollowPosition()).x;
        // Inside the window the camera stands still and the target projects |x| / 20 from the
        // centre; outside, it ends half a window away. For 6 units that is min(0.3, 0.1) = 0.1 in
        // the narrow window and 0.25 in the wide one.
        EXPECT_NEAR(std::fabs(projected - 0.5f), std::min(std::fabs(c.targetX) / 20.0f, c.windowSize / 2.0f), 1e-5f) << c.targetX;
        // Following by the window is not a transition, so the moving flag stays clear.
        EXPECT_FALSE(camera->get_IsMoving());
    }
}

TEST_F(FollowCameraTest, TheCameraSnapsToWholeUnitsHalvesToEven)
{
    // 12.5 to 12 rules out rounding halves up, 13.5 to 14 rules out dropping the fraction, and
    // -2.5 to -2 shows the same rule below zero.
    const float cases[][2] = {{12.5f, 12.0f}, {13.5f, 14.0f}, {-2.5f, -2.0f}, {7.25f, 7.0f}};
    for (const auto& c : cases)
    {
        // Desired is where the camera is: the transition's move changes nothing but the rounding.
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(c[0], 0, -10));
        camera->PushTargets(NewTarget("Target", Vector3(c[0], 0, 0)));
        camera->LateUpdate();
        EXPECT_EQ(CameraAt(*camera).x, c[1]) << c[0];
    }
}

// The speed limit is shared between the plane's axes in proportion to the displacement; the
// depth axis gets none while the camera still moves in the plane, and every limit is lifted
// once no displacement in the plane remains.
TEST_F(FollowCameraTest, TheSpeedLimitIsSharedByTheDisplacementInThePlane)
{
    struct Case
    {
        const char* name;
        Vector3 start, target;
        float speed;
    };
    // Depth 10 in the XY plane: desired z is the target's z minus 10.
    const Case cases[] = {
        {"3 to 4 in the plane, depth held", Vector3(0, 0, -40), Vector3(300, 400, 0), 1000.0f},
        {"horizontal only", Vector3(0, 0, -10), Vector3(-500, 0, 0), 1000.0f},
        {"depth alone is unlimited", Vector3(0, 0, -40), Vector3(0, 0, 0), 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        static float speed;
        speed = c.speed;
        Ref<FollowCamera2D> camera = NewFollowCamera(c.start, [](FollowCamera2D& f) {
            f.smoothTime = 0.05f;
            f.followSpeed = speed;
        });
        camera->PushTargets(NewTarget("Target", c.target));
        camera->LateUpdate();

        const Vector3 desired = c.target - Vector3(0, 0, 10);
        const Vector3 d = desired - c.start;
        const float s = std::fabs(d.x) + std::fabs(d.y);
        const float dt = TestTime::Delta();
        // Repeats the camera's arithmetic for one axis: a smoothing step from rest, then the snap
        // to a whole unit. The velocity can be thrown away because each case runs a single update
        // of a new camera.
        auto step = [&](float from, float to, float share) {
            float velocity = 0.0f;
            // s is the sum of the absolute displacements, not the length of the vector. The branch
            // for 0 also avoids dividing 0 by 0, which would make the limit NaN.
            const float limit = s == 0.0f ? std::numeric_limits<float>::infinity() : c.speed * share / s;
            return TolvaEngine::Mathf::Round(TolvaEngine::Mathf::SmoothDamp(from, to, velocity, 0.05f, limit, dt));
        };
        const Vector3 expected(step(c.start.x, desired.x, std::fabs(d.x)), step(c.start.y, desired.y, std::fabs(d.y)),
                               step(c.start.z, desired.z, 0.0f));
        ExpectAt(CameraAt(*camera), expected, c.name);
        if (s != 0.0f)
        {
            EXPECT_EQ(CameraAt(*camera).z, c.start.z);
        }
        else
        {
            EXPECT_NE(CameraAt(*camera).z, c.start.z);
        }
    }
}

TEST_F(FollowCameraTest, ATransitionAlreadyThereArrivesOnceInTheNextUpdate)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(3, 4, -10));
    int arrivals = 0, first = 0, second = 0, pushed = 0, replaced = 0;
    AddToArrived(*camera, &arrivals);
    camera->targetsPushedEvent = Counter(&pushed);
    camera->targetsReplacedEvent = Counter(&replaced);
    // 0.005 units off is near enough to count as arrived, yet the arrival waits for the frame
    // update instead of happening inside the push.
    Ref<Transform> target = NewTarget("Target", Vector3(3.005f, 4, 0));
    camera->PushTargets(target, Counter(&first));
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(replaced, 0);
    // Replacing swaps the set on top, so the depth stays 1. The push's transition has not arrived
    // yet and its callback is kept beside the new one: both run at the one arrival.
    camera->ReplaceTargets(target, Counter(&second), 4.0f);
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(camera->get_IsMoving());
    camera->LateUpdate();
    EXPECT_FALSE(camera->get_IsMoving());
    // Two more updates would expose an arrival that is reported again on each frame at rest.
    camera->LateUpdate();
    camera->LateUpdate();
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(camera->StackDepth(), 1);
}

TEST_F(FollowCameraTest, APanHoldsThenReturnsAtTheReturnSpeed)
{
    struct Case
    {
        float returnSpeed;
        bool returns;
    };
    // A return speed of 0 is used as it is: the return never moves.
    const Case cases[] = {{1e5f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), &Immediate);
        camera->PushTargets(NewTarget("Base", Vector3(0, 0, 0)));
        camera->LateUpdate();
        int arrivals = 0, panned = 0;
        // Counting begins after the base set's own arrival, so 1 is the arrival at the door and 2
        // the arrival back.
        AddToArrived(*camera, &arrivals);
        camera->PanToTargets(NewTarget("Door", Vector3(8, 0, 0)), Counter(&panned), 0.0f, 2.0f, c.returnSpeed);
        ASSERT_EQ(camera->StackDepth(), 2);

        ASSERT_GT(RunUntil(*camera, [&] { return panned == 1; }), 0);
        EXPECT_EQ(arrivals, 1);
        EXPECT_EQ(CameraAt(*camera).x, 8.0f);
        const double arrivedAt = CameraTestTime::Now();
        ASSERT_GT(RunUntil(*camera, [&] { return camera->StackDepth() == 1; }), 0);
        // The hold runs from the arrival, not from the call. Both times are read on frame
        // boundaries, so the span may differ from 2 s by one 0.02 s frame plus float error.
        EXPECT_NEAR(CameraTestTime::Now() - arrivedAt, 2.0, 0.02 + 1e-4) << c.returnSpeed;
        EXPECT_TRUE(camera->get_IsMoving());

        // 200 frames are 4 s of test time. With a return speed of 0 the run gives -1: no second
        // arrival, and the camera is still at 8.
        const int back = RunUntil(*camera, [&] { return arrivals == 2; }, 200);
        EXPECT_EQ(back > 0, c.returns) << c.returnSpeed;
        EXPECT_EQ(CameraAt(*camera).x, c.returns ? 0.0f : 8.0f) << c.returnSpeed;
        EXPECT_EQ(panned, 1) << "the first transition's callback runs once";
    }
}

TEST_F(FollowCameraTest, TwoQuickPansPopTwiceBackToTheBaseSet)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), &Immediate);
    camera->PushTargets(NewTarget("Base", Vector3(0, 0, 0)));
    camera->LateUpdate();
    camera->PanToTargets(NewTarget("Door", Vector3(8, 0, 0)), 0.0f, 1.0f, 1e5f);
    // No update runs between the two pans, so the camera has not reached the door when the second
    // begins. Each pan still owes one pop: the depth goes from 3 to 1, where a single pop would
    // leave the door's set on top.
    camera->PanToTargets(NewTarget("Boss", Vector3(-6, 2, 0)), 0.0f, 1.0f, 1e5f);
    ASSERT_EQ(camera->StackDepth(), 3);
    ASSERT_GT(RunUntil(*camera, [&] { return camera->StackDepth() == 1; }), 0);
    // A depth of 1 only means that the last pop has happened; the camera still has to travel back
    // to the base set.
    RunUntil(*camera, [&] { return !camera->get_IsMoving(); });
    ExpectAt(CameraAt(*camera), Vector3(0, 0, -10), "back on the base set");
    // Both handlers ran and left: a later arrival starts no further pop.
    camera->PushTargets(NewTarget("Next", Vector3(2, 0, 0)));
    // The predicate never holds, so all 150 frames run. Their 3 s outlast the pans' hold of 1 s,
    // time enough for a leftover handler to pop the new set.
    RunUntil(*camera, [] { return false; }, 150);
    EXPECT_EQ(camera->StackDepth(), 2);
}

// Set-up: each plane frames two targets by its own coordinates, the depth kept off the plane by
// its offset; an initial target is pushed and the camera put on it at once; without a camera
// the missing camera text is logged before the set-up fails.
TEST_F(FollowCameraTest, TheSetUpFramesByThePlaneAndJumpsToTheInitialTarget)
{
    struct Case
    {
        const char* name;
        Game::FollowPlane plane;
        Vector3 a, b;
        Vector3 followPoint;  // with depth 10
    };
    // The targets sit at 7 on the axis off the plane, and 7 appears in no expected point: that
    // axis takes the depth alone, negative for XY and positive for the other two planes.
    const Case cases[] = {
        {"XY: x and y, 10 behind in z", Game::FollowPlane::XY, Vector3(2, 0, 7), Vector3(10, 4, 7), Vector3(6, 2, -10)},
        {"XZ: x and z, 10 above in y", Game::FollowPlane::XZ, Vector3(2, 7, 0), Vector3(10, 7, 4), Vector3(6, 10, 2)},
        {"YZ: z and y, 10 along x", Game::FollowPlane::YZ, Vector3(7, 0, 2), Vector3(7, 4, 10), Vector3(10, 2, 6)},
    };
    TraceEachCase(cases, [&](const Case& c) {
        static Game::FollowPlane plane;
        plane = c.plane;
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), [](FollowCamera2D& f) {
            Immediate(f);
            f.plane = plane;
        });
        camera->PushTargets(SetOf({NewTarget("A", c.a), NewTarget("B", c.b)}));
        camera->LateUpdate();
        ExpectAt(camera->get_FollowPosition(), c.followPoint, c.name);
    });

    static Ref<Transform> initial;
    initial = NewTarget("Initial", Vector3(3.3f, -4.6f, 0));
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10), [](FollowCamera2D& f) { f.initialTarget = initial; });
    // At once and unrounded, as a pushed set's transition.
    ExpectAt(CameraAt(*camera), Vector3(3.3f, -4.6f, -10), "jumped to the initial target");
    EXPECT_EQ(camera->StackDepth(), 1);
    // The jump puts the camera in place but does not finish the transition; the arrival is left to
    // a frame update.
    EXPECT_TRUE(camera->get_IsMoving());
    // A static outlives the test, so without this the reference would be held into the tests that
    // follow.
    initial = nullptr;

    // Made inactive so that adding the component does not wake it; the set-up runs at SetActive.
    Ref<TolvaEngine::GameObject> bare = NewInactive("No Camera", 0, Vector3());
    bare->AddComponent<FollowCamera2D>();
    bare->SetActive(true);
    const std::vector<std::string> errors = Logged(0);
    ASSERT_FALSE(errors.empty());
    // Just the first error is compared, since the failure that follows the message may log more.
    EXPECT_EQ(errors.front(), Game::Text::kCameraNotFound);
}

TEST_F(FollowCameraTest, ZoomScalesTheBaseSize)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    camera->set_Zoom(2.0f);
    EXPECT_EQ(camera->get_Zoom(), 2.0f);
    EXPECT_FLOAT_EQ(camera->targetCamera->get_orthographicSize(), 10.0f);
    // Scaled from the base size of 5 and not from the current 10: 5 * 0.5 = 2.5, where compounding
    // would give 5.
    camera->set_Zoom(0.5f);
    EXPECT_FLOAT_EQ(camera->targetCamera->get_orthographicSize(), 2.5f);
}

TEST_F(FollowCameraTest, RefusedTargetSetsChangeNothing)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Transform> base = NewTarget("Base", Vector3(0, 0, 0));
    camera->PushTargets(base);
    // Settles the base set first, so that a transition begun by a refused call would show in the
    // moving flag.
    camera->LateUpdate();
    int pushed = 0, replaced = 0, called = 0;
    camera->targetsPushedEvent = Counter(&pushed);
    camera->targetsReplacedEvent = Counter(&replaced);
    Ref<Transform> gone = NewTarget("Gone", Vector3(2, 0, 0));
    // The reference stays non-null; only the engine object behind it is gone. The pan below has to
    // refuse it as it would a null.
    TolvaEngine::Object::DestroyImmediate(gone->get_gameObject());

    struct Call
    {
        std::function<void()> call;
        const char* message;
    };
    // One bad entry refuses the whole set, even beside a valid target. A null array gets the null
    // target text, while an array of length 0 has a text of its own.
    const Call calls[] = {
        {[&] { camera->PushTargets(Ref<Transform>(), Counter(&called)); }, Game::Text::kNullTargetText},
        {[&] { camera->ReplaceTargets(SetOf({base, Ref<Transform>()}), Counter(&called)); }, Game::Text::kNullTargetText},
        {[&] { camera->PanToTargets(SetOf({gone}), Counter(&called), 0.0f, 1.0f, 1.0f); }, Game::Text::kNullTargetText},
        {[&] { camera->PushTargets(Ref<FollowCamera2D::TargetArray>()); }, Game::Text::kNullTargetText},
        {[&] { camera->ReplaceTargets(SetOf({}), Counter(&called)); }, Game::Text::kEmptyTargetSetText},
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        const EngineTests::Raised raised = EngineTests::Catch(calls[i].call);
        EXPECT_EQ(raised.className, "System.ArgumentException") << i;
        EXPECT_EQ(raised.message, calls[i].message) << i;
        EXPECT_EQ(camera->StackDepth(), 1) << i;
        EXPECT_FALSE(camera->get_IsMoving()) << i;
    }
    // A callback kept from a refused call could still run at the next arrival, so an update passes
    // before the counts are read.
    camera->LateUpdate();
    EXPECT_EQ(pushed + replaced + called, 0);
    ASSERT_NE(camera->get_CurrentTargets().Get(), nullptr);
    for (Ref<Transform> target : *camera->get_CurrentTargets())
        EXPECT_EQ(target.Get(), base.Get());
}

TEST_F(FollowCameraTest, ManualOperationsNeedManualFollow)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    camera->PushTargets(NewTarget("Target", Vector3(4, 3, 0)));
    EXPECT_EQ(EngineTests::Catch([&] { camera->set_FollowPosition(Vector3(1, 1, 0)); }).message, Game::Text::kFollowPositionNeedsManual);
    EXPECT_EQ(EngineTests::Catch([&] { camera->set_FollowPosition(Vector3(1, 1, 0)); }).className, "System.InvalidOperationException");
    EXPECT_EQ(EngineTests::Catch([&] { camera->CentreOnTargets(); }).message, Game::Text::kCentreOnTargetsNeedsManual);
    EXPECT_EQ(EngineTests::Catch([&] { camera->CentreOnTargets(); }).className, "System.InvalidOperationException");
    // No update has run yet, so any move seen here would come from one of the refused calls
    // itself.
    ExpectAt(CameraAt(*camera), Vector3(0, 0, -10), "refused");

    camera->set_ManualFollow(true);
    // Centring places the camera within the call, without waiting for a frame update.
    camera->CentreOnTargets();
    ExpectAt(CameraAt(*camera), Vector3(4, 3, -10), "centred");
    // The pushed target is still at (4, 3); under manual follow the update must not pull the point
    // back to it.
    camera->set_FollowPosition(Vector3(-3, 1, -10));
    camera->LateUpdate();
    ExpectAt(camera->get_FollowPosition(), Vector3(-3, 1, -10), "placed by hand, kept by the update");
}

TEST_F(FollowCameraTest, DestroyedTargetsDropOutAndAnEmptySetHoldsWithOneWarning)
{
    Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Transform> a = NewTarget("A", Vector3(2, 0, 0));
    Ref<Transform> b = NewTarget("B", Vector3(10, 4, 0));
    camera->PushTargets(SetOf({a, b}));
    camera->LateUpdate();
    ExpectAt(camera->get_FollowPosition(), Vector3(6, 2, -10), "both");
    TolvaEngine::Object::DestroyImmediate(b->get_gameObject());
    // The point is worked out again from the targets still alive: it goes from the midpoint (6, 2)
    // to A's own (2, 0).
    camera->LateUpdate();
    ExpectAt(camera->get_FollowPosition(), Vector3(2, 0, -10), "the one left");
    TolvaEngine::Object::DestroyImmediate(a->get_gameObject());
    for (int i = 0; i < 5; ++i)
    {
        // An empty class name means that nothing was raised.
        EXPECT_EQ(EngineTests::Catch([&] { camera->LateUpdate(); }).className, "") << i;
        ExpectAt(camera->get_FollowPosition(), Vector3(2, 0, -10), "held");
    }
    const std::vector<std::string> warnings = Logged(2);
    // Five updates without a live target give one warning, not one per frame. The assertion also
    // guards the index below.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], Game::Text::kTargetSetEmptyText);
    EXPECT_TRUE(Logged(0).empty());
}
} // namespace GameTests
