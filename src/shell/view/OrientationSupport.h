#pragma once
// Orientation arithmetic shared by the rendering view, the view controllers and the splash.
// Codes: 0 not determined, 1 portrait, 2 portrait upside down, 3 landscape right,
// 4 landscape left, 5 auto-rotation (engine only). A supported-orientation mask has bit
// number `code` set for each orientation.
#include <cstdint>

#include "apple/Geometry.h"

class UIView;
class UIViewController;

inline constexpr char kRotationUnhandledFormat[] = "rotation unhandled: %d\n";
inline constexpr char kRotationAngleAssertion[] = "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180";

// Rotation by pi for 2, pi/2 for 3, -pi/2 for 4, identity for any other code.
geom::AffineTransform RotationTransformForOrientation(int32_t orientation);
// The inverse of from's transform, then to's.
geom::AffineTransform RotationBetweenOrientations(int32_t from, int32_t to);
// The orientation a rotation transform turns `orientation` into. The angle is taken in whole
// degrees; only 0, 90, -90 and 180 degrees are rotations the platform makes (any other is
// reported and leaves the orientation). An orientation outside 1 to 4 turned by a non-zero
// angle prints "rotation unhandled: <angle>" and stays.
int32_t OrientationAfterTransform(int32_t orientation, const geom::AffineTransform& transform);
// Codes above 4 (auto-rotation) become portrait.
int32_t ToInterfaceOrientation(int32_t code);
int32_t InterfaceOrientationOf(const UIViewController* controller);
// Turns `view` to show `orientation` inside `controller`: its transform becomes the rotation
// and its bounds the turned size.
void ApplyOrientationTransform(const UIViewController* controller, UIView* view, int32_t orientation);
// The mask of the orientations the engine enables for auto-rotation.
uint32_t EnabledAutorotationMask();
