#pragma once
// The rules sliders and scrollbars share: which axis a direction runs along, whether it counts
// backwards, which way a navigation move steps the value, and how a change of direction carries
// the layout of the control's rectangles with it.
#include "api/transforms/RectTransform.h"
#include "ui/events/EventRecords.h"

namespace TolvaEngine::UI
{
class Selectable;
}

namespace TolvaEngine::UI::SliderAxis
{
// The four directions of both controls: 0 left to right, 1 right to left, 2 bottom to top,
// 3 top to bottom.
inline int32_t AxisOf(int32_t direction) { return direction == 0 || direction == 1 ? 0 : 1; }
inline bool Reversed(int32_t direction) { return direction == 1 || direction == 3; }

// +1 or -1 when a move in that direction steps the value (it runs along the axis), else 0.
int32_t MoveStep(NavigationDirection move, int32_t direction);
// MoveStep, but 0 also when the control has a neighbour that way: the move then goes there.
int32_t ValueStep(Selectable& control, NavigationDirection move, int32_t direction);

// After a direction change: swap the layout axes when the axis changed, then mirror along the
// new axis when the counting direction changed; both keep positioning and recurse.
void CarryLayout(cilnat::Ref<RectTransform> rect, int32_t oldDirection, int32_t newDirection);

// The anchors a control drives (anchor min and max, x and y), as the tracker records them.
constexpr int32_t kDrivenAnchors = 3840;
} // namespace TolvaEngine::UI::SliderAxis
