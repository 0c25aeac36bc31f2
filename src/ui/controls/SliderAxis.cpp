/*
 * Turns navigation moves into value steps and direction changes into layout changes, keeping no
 * state. ValueStep builds on MoveStep and then asks the control for a neighbour, so a move either
 * steps the value or is left to navigation.
 */
#include "ui/controls/SliderAxis.h"

#include "api/ui/RectTransformUtility.h"
#include "ui/controls/Selectable.h"

namespace TolvaEngine::UI::SliderAxis
{
int32_t MoveStep(NavigationDirection move, int32_t direction)
{
    const bool horizontal = AxisOf(direction) == 0;
    // From right to left this is -1, so Left gives +1 and Right gives -1.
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

int32_t ValueStep(Selectable& control, NavigationDirection move, int32_t direction)
{
    const int32_t step = MoveStep(move, direction);
    if (step == 0)
        return 0;
    cilnat::Ref<Selectable> neighbour;
    switch (move)
    {
    case NavigationDirection::Left: neighbour = control.FindLeftNeighbour(); break;
    case NavigationDirection::Right: neighbour = control.FindRightNeighbour(); break;
    case NavigationDirection::Up: neighbour = control.FindUpNeighbour(); break;
    // Only Down gets here, as MoveStep returns 0 for moves outside the four.
    default: neighbour = control.FindDownNeighbour(); break;
    }
    // A destroyed neighbour counts as none: the move then steps the value.
    return neighbour == nullptr ? step : 0;
}

void CarryLayout(cilnat::Ref<RectTransform> rect, int32_t oldDirection, int32_t newDirection)
{
    if (AxisOf(oldDirection) != AxisOf(newDirection))
        RectTransformUtility::SwapLayoutAxes(rect, true, true);
    // Uses the new axis because any swap is already done: going from 0 to 3 runs both calls, from
    // 0 to 2 just the swap.
    if (Reversed(oldDirection) != Reversed(newDirection))
        RectTransformUtility::MirrorLayoutOnAxis(rect, AxisOf(newDirection), true, true);
}
} // namespace TolvaEngine::UI::SliderAxis
