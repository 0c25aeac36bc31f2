// The orientation arithmetic: turning orientations by the platform's rotation transforms,
// turning views, and the enabled-orientation mask.
#include <cmath>

#include "shell/view/OrientationSupport.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
class OrientationSupport : public ViewLayerTest
{
};

TEST_F(OrientationSupport, RotationsTurnOrientationsAsOneTable)
{
    struct Case
    {
        int32_t orientation;
        double degrees;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 90, 3},  {2, 90, 4},  {3, 90, 2},  {4, 90, 1},         // a quarter turn
        {1, -90, 4}, {2, -90, 3}, {3, -90, 1}, {4, -90, 2},        // the other way
        {1, 180, 2}, {2, 180, 1}, {3, 180, 4}, {4, -180, 3},       // half turns
        {3, 0, 3},   {5, 0, 5},   {0, 0, 0},                       // no turn keeps any code
        {1, 89.6, 3},                                              // whole degrees
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.orientation, geom::MakeRotation(c.degrees * M_PI / 180.0)), c.expected)
            << c.orientation << " by " << c.degrees;
    // A transition without a coordinator hands a zero transform: no turn.
    EXPECT_EQ(OrientationAfterTransform(4, geom::kZeroTransform), 4);
}

TEST_F(OrientationSupport, AnUnknownOrientationTurnedIsReportedAndKept)
{
    testing::internal::CaptureStdout();
    const int32_t result = OrientationAfterTransform(0, geom::MakeRotation(M_PI_2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
    EXPECT_EQ(result, 0);
}

TEST_F(OrientationSupport, TransformsBetweenOrientationsComposeToTheTurn)
{
    // From landscape right to portrait is a quarter turn back.
    const geom::AffineTransform t = RotationBetweenOrientations(3, 1);
    EXPECT_NEAR(std::atan2(t.b, t.a) * 180 / M_PI, -90, 1e-9);
    EXPECT_EQ(OrientationAfterTransform(3, t), 1);
    EXPECT_EQ(ToInterfaceOrientation(5), 1);
    EXPECT_EQ(ToInterfaceOrientation(4), 4);
}

TEST_F(OrientationSupport, ApplyOrientationTransformTurnsTheViewAndSwapsItsBounds)
{
    Retained<UIViewController> controller = MakeRetained<UIViewController>();
    Retained<UIView> view = MakeRetained<UIView>(geom::Rect{{0, 0}, {375, 667}});
    ApplyOrientationTransform(controller.Get(), view.Get(), 3);
    EXPECT_NEAR(view->GetBounds().size.width, 667, 1e-9);
    EXPECT_NEAR(view->GetBounds().size.height, 375, 1e-9);
    EXPECT_NEAR(view->GetTransform().b, 1, 1e-9);
    // Turned again to the controller's own orientation: back to the untouched shape.
    ApplyOrientationTransform(controller.Get(), view.Get(), 1);
    EXPECT_NEAR(view->GetBounds().size.width, 375, 1e-9);
    EXPECT_NEAR(view->GetBounds().size.height, 667, 1e-9);
    EXPECT_NEAR(view->GetTransform().a, 1, 1e-9);
}

TEST_F(OrientationSupport, EnabledAutorotationMaskFollowsTheFourSettings)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    ASSERT_NE(screen, nullptr);
    for (uint32_t bit : {1u, 2u, 4u, 8u})
        screen->SetAllowedOrientation(bit, false);
    EXPECT_EQ(EnabledAutorotationMask(), 0u);
    screen->SetAllowedOrientation(1, true); // portrait
    screen->SetAllowedOrientation(8, true); // landscape left
    EXPECT_EQ(EnabledAutorotationMask(), (1u << 1) | (1u << 4));
    screen->SetAllowedOrientation(2, true);
    screen->SetAllowedOrientation(4, true);
    EXPECT_EQ(EnabledAutorotationMask(), 30u);
}
} // namespace
