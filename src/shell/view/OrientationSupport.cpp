/*
 * Converts between orientation codes and rotations, and turns views by them. Transitions arrive as
 * transforms and become codes through OrientationAfterTransform, while ApplyOrientationTransform
 * goes the other way, from a wanted code to a view's transform and bounds.
 */
#include "shell/view/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "apple/UIView.h"
#include "apple/UIViewController.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/ShellState.h"
#include "shell/engine/PlatformGlue.h"

geom::AffineTransform RotationTransformForOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 2: return geom::MakeRotation(M_PI);
    case 3: return geom::MakeRotation(M_PI_2);
    case 4: return geom::MakeRotation(-M_PI_2);
    default: return geom::AffineTransform();
    }
}

geom::AffineTransform RotationBetweenOrientations(int32_t from, int32_t to)
{
    return geom::Concat(geom::Invert(RotationTransformForOrientation(from)), RotationTransformForOrientation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const geom::AffineTransform& t)
{
    // Rounding to whole degrees absorbs floating-point error, so 89.9999 still matches the case
    // for 90.
    const int rotDeg = int(std::lrintf(std::atan2(float(t.b), float(t.a)) * 57.29577951308232f));
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf(kRotationUnhandledFormat, rotDeg);
        std::fflush(stdout);
        return orientation;
    }
    // Indexed by orientation - 1. Repeated turns of 90 run 1, 3, 2, 4 and back to 1; the table for
    // -90 runs the same ring backwards.
    static const int32_t kTurn90[4] = {3, 4, 2, 1};
    static const int32_t kTurnMinus90[4] = {4, 3, 1, 2};
    static const int32_t kTurn180[4] = {2, 1, 4, 3};
    switch (rotDeg)
    {
    case 90: return kTurn90[orientation - 1];
    case -90: return kTurnMinus90[orientation - 1];
    case 180:
    case -180: return kTurn180[orientation - 1];
    default:
        ShellAssertionFailure(kRotationAngleAssertion);
        return orientation;
    }
}

int32_t ToInterfaceOrientation(int32_t code)
{
    return code > 4 ? 1 : code;
}

int32_t InterfaceOrientationOf(const UIViewController* controller)
{
    // Without a controller the answer is 0, which RotationTransformForOrientation treats as no
    // rotation.
    return controller != nullptr ? ToInterfaceOrientation(controller->GetInterfaceOrientation()) : 0;
}

void ApplyOrientationTransform(const UIViewController* controller, UIView* view, int32_t orientation)
{
    if (view == nullptr)
        return;
    // From 8.0 on the system turns the controller's surroundings itself, so only the remaining
    // difference is applied; before that the full rotation is.
    const geom::AffineTransform t = GetShellState().systemAtLeast8_0
                                        ? RotationBetweenOrientations(InterfaceOrientationOf(controller), orientation)
                                        : RotationTransformForOrientation(orientation);
    const geom::Size size = view->GetBounds().size;
    // The change from the old transform to the new one. Applying the same orientation twice makes
    // it the identity, so the bounds aren't swapped again.
    const geom::AffineTransform m = geom::Concat(geom::Invert(view->GetTransform()), t);
    view->SetTransform(t);
    // A quarter turn makes the products negative, hence fabs: 320 by 480 becomes 480 by 320.
    view->SetBounds(geom::Rect{{0, 0},
                               {std::fabs(size.width * m.a + size.height * m.c), std::fabs(size.width * m.b + size.height * m.d)}});
}

uint32_t EnabledAutorotationMask()
{
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        if (IsAutorotationAllowed(orientation))
            mask |= 1u << orientation;
    return mask;
}
