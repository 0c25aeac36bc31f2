// The touch pool over frames: what each frame publishes of touches that begin, move, stay and
// end, the pool's limits, and acceleration events framed by the same counter from another
// thread.
#include <atomic>
#include <thread>
#include <vector>

#include "apple/Device.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "shell/device/DeviceInformation.h"
#include "support/LogCapture.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
// Events and frames are separate steps. Begin and Next change a platform touch and send it to the
// pool, UpdateTouchFrame turns what has gathered into the published list, and Published reads an
// entry of that list. Nothing sent shows up before the next UpdateTouchFrame.
class TouchPool : public ViewLayerTest
{
protected:
    void SetUp() override
    {
        ViewLayerTest::SetUp();
        // 100 x 200 points measured, a 200 x 400 pixel screen: two pixels a point.
        UpdateScreenSizeAndOrientation(200, 400, 1);
        view = MakeRetained<UIView>(geom::Rect{{0, 0}, {100, 200}});
        InitTouchInput();
    }

    Retained<UITouch> Begin(double x, double y, double time)
    {
        Retained<UITouch> touch = MakeRetained<UITouch>(view.Get());
        touch->Update(UITouch::kBegan, geom::Point{x, y}, time);
        // Added before sending, because the pool cancels its touches that are absent from the set
        // of all touches.
        down.push_back(touch);
        Send(touch);
        return touch;
    }
    void Next(const Retained<UITouch>& touch, int phase, double x, double y, double time)
    {
        touch->Update(phase, geom::Point{x, y}, time);
        Send(touch);
    }
    // Passes the changed touch together with the full set, as the pool needs both: one to update a
    // slot, the other to notice lost touches.
    void Send(const Retained<UITouch>& touch) { ProcessTouchSet(TouchSet{touch}, &down); }
    Touch Published(uint32_t index)
    {
        Touch t;
        EXPECT_TRUE(GetTouch(index, t));
        return t;
    }

    Retained<UIView> view;
    // The touches the platform is said to be tracking. Next does not take an ended touch out; a
    // test that wants one gone changes the set itself.
    TouchSet down;
};

TEST_F(TouchPool, BeganAndEndedInOneFramePublishBeganThenEndedThenFreeTheSlot)
{
    Retained<UITouch> touch = Begin(10, 20, 1.0);
    Next(touch, UITouch::kMoved, 30, 20, 1.05);
    Next(touch, UITouch::kEnded, 30, 20, 1.1);
    UpdateTouchFrame();
    // All three events fall in one frame, yet only the beginning is published, and the touch still
    // counts as active. The end is held back for the next frame, so a quick tap is never seen
    // without its beginning.
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(Published(0).phase, Touch::kBegan);
    EXPECT_EQ(CountActiveTouches(), 1u);

    UpdateTouchFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    const Touch ended = Published(0);
    EXPECT_EQ(ended.phase, Touch::kEnded);
    // The 20-point move came before the end was held back, and is not reported again as movement
    // of the ending frame.
    EXPECT_EQ(ended.deltaPosition.x, 0.0f);
    EXPECT_EQ(ended.deltaPosition.y, 0.0f);
    EXPECT_EQ(CountActiveTouches(), 0u);

    // The third frame is what frees the slot and drops its hold on the platform touch.
    UpdateTouchFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_EQ(GetTouchSlotsInUseForTests(), 0u);
    EXPECT_FALSE(GetTouchSlotForTests(0).nativeTouch);
}

TEST_F(TouchPool, MovesInOneFrameAccumulateDeltaAndTimeAndStillTouchesStayStationary)
{
    Retained<UITouch> touch = Begin(10, 10, 1.0);
    UpdateTouchFrame();
    Next(touch, UITouch::kMoved, 20, 10, 1.5);
    Next(touch, UITouch::kMoved, 30, 10, 1.75);
    UpdateTouchFrame();
    Touch moved = Published(0);
    EXPECT_EQ(moved.phase, Touch::kMoved);
    EXPECT_FLOAT_EQ(moved.deltaPosition.x, 40.0f); // 20 points at two pixels a point
    EXPECT_FLOAT_EQ(moved.deltaPosition.y, 0.0f);
    // The two steps add up: 0.5 from 1.0 to 1.5 and 0.25 from 1.5 to 1.75.
    EXPECT_FLOAT_EQ(moved.deltaTime, 0.75f);

    UpdateTouchFrame(); // no event this frame
    Touch still = Published(0);
    EXPECT_EQ(still.phase, Touch::kStationary);
    EXPECT_EQ(still.deltaPosition.x, 0.0f);
    EXPECT_EQ(still.touchId, 0u);
}

TEST_F(TouchPool, YGrowsUpwardInPositionAndDownwardInRawPosition)
{
    Begin(25, 50, 1.0);
    Begin(25, 150, 1.0);
    UpdateTouchFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    const Touch high = Published(0), low = Published(1);
    EXPECT_FLOAT_EQ(high.position.x, 50.0f);
    // The view is 200 points high: (200 - 50) x 2 = 300 pixels from the bottom, and for the other
    // touch (200 - 150) x 2 = 100. The raw position stays in points measured from the top, so it
    // keeps 50 and 150.
    EXPECT_FLOAT_EQ(high.position.y, 300.0f);
    EXPECT_FLOAT_EQ(low.position.y, 100.0f);
    EXPECT_FLOAT_EQ(high.rawPosition.y, 50.0f);
    EXPECT_FLOAT_EQ(low.rawPosition.y, 150.0f);
    EXPECT_GT(high.position.y, low.position.y);
    EXPECT_LT(high.rawPosition.y, low.rawPosition.y);
    EXPECT_EQ(high.touchId, 0u);
    EXPECT_EQ(low.touchId, 1u);
}

TEST_F(TouchPool, GetTouchAtTheCountIsFalseAndThe129thTouchIsDropped)
{
    LogCapture log;
    // Each call makes a new platform touch, so equal coordinates do not merge them. 128 fill the
    // pool, with IDs 0 to 127, and the last one is logged once and dropped.
    for (int i = 0; i < 129; ++i)
        Begin(1, 1, 1.0);
    EXPECT_EQ(log.Count("Out of free touches!"), 1u);
    UpdateTouchFrame();
    EXPECT_EQ(GetTouchCount(), 128u);
    Touch t;
    EXPECT_TRUE(GetTouch(127, t));
    EXPECT_EQ(t.touchId, 127u);
    EXPECT_FALSE(GetTouch(128, t));
}

TEST_F(TouchPool, TouchesThePlatformStopsTrackingAreCancelledAndIgnoredViewsSkipped)
{
    Retained<UITouch> kept = Begin(1, 1, 1.0);
    Retained<UITouch> lost = Begin(2, 2, 1.0);
    UpdateTouchFrame();
    // The lost touch gets no event of its own. Its absence from this set, seen when the kept touch
    // moves, is what cancels it.
    down = TouchSet{kept};
    Next(kept, UITouch::kMoved, 3, 3, 1.1);
    UpdateTouchFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(Published(0).phase, Touch::kMoved);
    EXPECT_EQ(Published(1).phase, Touch::kCanceled);
    EXPECT_EQ(CountActiveTouches(), 1u);

    Retained<UIView> other = MakeRetained<UIView>(geom::Rect{{0, 0}, {10, 10}});
    // Touches on a view set to 0 are skipped and take no slot.
    SetViewTouchProcessing(other.Get(), 0);
    Retained<UITouch> ignored = MakeRetained<UITouch>(other.Get());
    ProcessTouchSet(TouchSet{ignored}, nullptr);
    // Two frames are needed: the first publishes the cancellation, the second frees the slot.
    UpdateTouchFrame();
    UpdateTouchFrame();
    EXPECT_EQ(GetTouchCount(), 0u); // the cancelled kept touch went too: no all-touches set
}

TEST_F(TouchPool, IndirectTouchesAreNotActiveAndThePoolIsThePlayersTouchInput)
{
    Retained<UITouch> pointer = MakeRetained<UITouch>(view.Get());
    pointer->SetType(UITouch::kIndirect);
    pointer->Update(UITouch::kBegan, geom::Point{5, 5}, 1.0);
    down.push_back(pointer);
    Send(pointer);
    Begin(6, 6, 1.0);
    UpdateTouchFrame();
    // The indirect touch is listed like the other one but left out of the active count, hence 2
    // and 1.
    EXPECT_EQ(GetTouchInput().GetTouchCount(), 2u);
    EXPECT_EQ(GetTouchInput().CountActiveTouches(), 1u);
    // The end of touch input also stops the device-orientation notices launch asked for.
    Device::BeginGeneratingDeviceOrientationNotifications();
    ShutdownTouchInput();
    EXPECT_EQ(GetTouchInput().GetTouchCount(), 0u);
    EXPECT_FALSE(Device::IsGeneratingDeviceOrientationNotifications());
}

TEST_F(TouchPool, StylusAnglesArePublishedOnlyWithTheOptionOnAStylusTabletForStylusTouches)
{
    struct Case
    {
        bool option;
        const char* model;
        int type;
        bool angles;
    };
    // "iPad6,7" is a stylus tablet (generation 27); "iPhone9,1" is not.
    const Case cases[] = {
        {true, "iPad6,7", UITouch::kStylus, true},
        {false, "iPad6,7", UITouch::kStylus, false},
        {true, "iPhone9,1", UITouch::kStylus, false},
        {true, "iPad6,7", UITouch::kDirect, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + (c.option ? " option on" : " option off") + " type " + std::to_string(c.type));
        Device::SetMachineModel(c.model);
        // Reset after the model is changed, so that the device facts are worked out again from the
        // new name.
        ResetDeviceInformationForTests();
        // An empty pool for each case puts its touch in slot 0, where Published(0) looks.
        ResetTouchInputForTests();
        InitTouchInput();
        SetStylusAnglesEnabled(c.option);
        Retained<UITouch> touch = MakeRetained<UITouch>(view.Get());
        touch->SetType(c.type);
        touch->SetAngles(0.5, 1.25);
        touch->Update(UITouch::kBegan, geom::Point{10, 20}, 1.0);
        // Replaces the set, so the touch of the previous case is gone from it.
        down.assign(1, touch);
        Send(touch);
        UpdateTouchFrame();
        const Touch t = Published(0);
        // When any of the three conditions is missing, the angles are published as 0 although the
        // touch carries 0.5 and 1.25.
        EXPECT_FLOAT_EQ(t.altitudeAngle, c.angles ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(t.azimuthAngle, c.angles ? 1.25f : 0.0f);
        // The location is the same either way: the stand-in's precise location is the plain one.
        EXPECT_FLOAT_EQ(t.rawPosition.x, 10.0f);
        EXPECT_FLOAT_EQ(t.rawPosition.y, 20.0f);
    }
    Device::SetMachineModel(nullptr);
    ResetDeviceInformationForTests();
}

TEST_F(TouchPool, AnEndAfterAMoveIsPublishedInItsFrameAndATouchThatReturnsTakesANewSlot)
{
    Retained<UITouch> touch = Begin(10, 10, 1.0);
    UpdateTouchFrame();
    // The beginning was already published in the frame before. That is why the end can go out in
    // this one together with its movement, 10 points or 20 pixels.
    Next(touch, UITouch::kMoved, 20, 10, 1.1);
    Next(touch, UITouch::kEnded, 20, 10, 1.2);
    // The same platform touch begins again in this frame: the ended slot is not reused.
    Next(touch, UITouch::kBegan, 30, 10, 1.3);
    UpdateTouchFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    const Touch ended = Published(0), again = Published(1);
    EXPECT_EQ(ended.phase, Touch::kEnded);
    EXPECT_FLOAT_EQ(ended.deltaPosition.x, 20.0f);
    EXPECT_EQ(again.touchId, 1u);
    EXPECT_EQ(again.phase, Touch::kBegan);
    // The new beginning is at 30 points, so 60 pixels, and is unaffected by the ended slot beside
    // it.
    EXPECT_FLOAT_EQ(again.position.x, 60.0f);
    UpdateTouchFrame();
    ASSERT_EQ(GetTouchCount(), 1u) << "the ended slot is free after its frame";
    EXPECT_EQ(Published(0).touchId, 1u);
    EXPECT_EQ(Published(0).phase, Touch::kStationary);
}

TEST_F(TouchPool, PressureIsMeasuredForStylusTouchesAndOnForceTouchScreensOnly)
{
    // The touch carries a force of 2 out of 4 in all three cases. A direct touch on a screen
    // without force touch reports 1 out of 1 instead, while a stylus reports its measured force
    // even there.
    const struct
    {
        int capability;
        int type;
        float pressure;
        float maximum;
    } cases[] = {
        {kForceTouchUnavailable, UITouch::kDirect, 1.0f, 1.0f},
        {kForceTouchUnavailable, UITouch::kStylus, 2.0f, 4.0f},
        {kForceTouchAvailable, UITouch::kDirect, 2.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capability " << c.capability << " type " << c.type);
        UIScreen::SetForceTouchCapability(c.capability);
        ResetTouchInputForTests();
        InitTouchInput();
        Retained<UITouch> touch = MakeRetained<UITouch>(view.Get());
        touch->SetType(c.type);
        touch->SetForce(2.0, 4.0);
        touch->Update(UITouch::kBegan, geom::Point{10, 20}, 1.0);
        down.assign(1, touch);
        Send(touch);
        UpdateTouchFrame();
        const Touch t = Published(0);
        EXPECT_FLOAT_EQ(t.pressure, c.pressure);
        EXPECT_FLOAT_EQ(t.maximumPossiblePressure, c.maximum);
    }
    // The capability is global to the screen class, so it is put back for later tests.
    UIScreen::SetForceTouchCapability(kForceTouchUnknown);
}

TEST_F(TouchPool, AccelerationEventsFromAnotherThreadAreCappedPerFrame)
{
    // One event and a frame come first, so the burst below starts its own list.
    PushAccelerationEvent(Vector3f(1, 0, 0), 10.0);
    UpdateTouchFrame();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&go, t] {
            // Both threads wait for the flag, so that their pushes overlap instead of running one
            // after the other.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
                PushAccelerationEvent(Vector3f(float(t), float(i), 1), 20.0 + i * 0.01);
        });
    go.store(true);
    // The main thread reads meanwhile, as the scripts do.
    for (int i = 0; i < 100; ++i)
        (void)GetTouchInput().GetAcceleration();
    // Joined before the list is read, so all 400 pushes are finished when the cap is checked.
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<AccelerationEvent> events = GetAccelerationEvents();
    EXPECT_EQ(events.size(), kMaxAccelerationEventsPerFrame);
    const Vector3f last = GetLastAcceleration();
    // Both threads end with y = 199, so the check holds whichever one pushes last. The x value
    // would depend on that order and is not checked.
    EXPECT_FLOAT_EQ(last.y, 199.0f); // the last one still counts though it was dropped
    EXPECT_FLOAT_EQ(last.z, 1.0f);

    // The first event of the next frame starts a new list.
    UpdateTouchFrame();
    PushAccelerationEvent(Vector3f(0, 0, -1), 30.0);
    ASSERT_EQ(GetAccelerationEvents().size(), 1u);
    // The burst's times end at 20 + 199 x 0.01 = 21.99, so the event at 30 lies after any of them.
    EXPECT_GT(GetAccelerationEvents()[0].deltaTime, 0.0f);
    ClearAccelerationEvents();
    EXPECT_EQ(GetLastAcceleration().z, 0.0f);
}
} // namespace
