#include "ui/controls/SliderAxis.h"

#include "api/ui/RectTransformUtility.h"

namespace TolvaEngine::UI::SliderAxis
{
int32_t MoveStep(NavigationDirection move, int32_t direction)
{
    const bool horizontal = AxisOf(direction) == 0;
    const int32_t forward = Reversed(direction) ? -1 : 1;
    switch (move)
    {
    case NavigationDirection::Left: return horizontal ? -forward : 0;
    case NavigationDirection::Right: return horizontal ? forward : 0;
    case NavigationDirection::Up: return horizontal ? 0 : forward;
    case NavigationDirection::Down: return horizontal ? 0 : -forward;
    default: return 0;
    }
}

void CarryLayout(cilnat::Ref<RectTransform> rect, int32_t oldDirection, int32_t newDirection)
{
    if (AxisOf(oldDirection) != AxisOf(newDirection))
        RectTransformUtility::SwapLayoutAxes(rect, true, true);
    if (Reversed(oldDirection) != Reversed(newDirection))
        RectTransformUtility::MirrorLayoutOnAxis(rect, AxisOf(newDirection), true, true);
}
} // namespace TolvaEngine::UI::SliderAxis
