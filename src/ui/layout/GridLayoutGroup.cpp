/*
 * Lays out children as equal cells in four steps that share one child list. The horizontal input
 * refills that list and stores the width totals; the vertical input reuses it for the height
 * totals. The horizontal apply step sets only anchors and sizes, and the vertical one computes the
 * cell of each child and places it on both axes. The inputs therefore have to run first, or the
 * apply steps work on an old list.
 */
#include "ui/layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/math/Mathf.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// ceil(n / count - 0.001): the 0.001 keeps an exact quotient from rising to the next number.
int32_t GridLinesFor(int32_t n, int32_t count) { return Mathf::CeilToInt(float(n) / float(count) - 0.001f); }
// The upper bound wins when low exceeds high, so with no children GridClamp(3, 1, 0) gives 0;
// std::clamp would be undefined there.
int32_t GridClamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }
} // namespace

// One spacing is added to the length because the last cell has no gap after it. Length 340,
// padding 20, cell 100 and spacing 10 give 330.001 / 110, so 3 cells; the 0.001 keeps such an
// exact fit from rounding down to 2. The result is at least 1, so callers can divide by it.
int32_t GridLayoutGroup::CellsThatFit(float length, float padding, float cell, float spacing)
{
    // Written as a negated test so that a NaN sum also ends here and never reaches the division.
    if (!(cell + spacing > 0.0f))
        return std::numeric_limits<int32_t>::max();
    return std::max(1, Mathf::FloorToInt((length - padding + spacing + 0.001f) / (cell + spacing)));
}

void GridLayoutGroup::ComputeHorizontalInput()
{
    // Must come first: it refills the child list that is counted on the next line.
    LayoutGroup::ComputeHorizontalInput();
    const int32_t n = get_rectChildren()->Count();
    const int32_t count = get_constraintCount();
    int32_t minColumns = 1;
    int32_t preferredColumns = 1;
    switch (m_Constraint)
    {
    case GridConstraint::FixedColumnCount: minColumns = preferredColumns = count; break;
    // The columns follow from the rows: 7 children in 3 rows need 3 columns.
    case GridConstraint::FixedRowCount: minColumns = preferredColumns = GridLinesFor(n, count); break;
    // Flexible prefers a roughly square grid, so 10 children ask for 4 columns, while the minimum
    // stays at 1.
    default: preferredColumns = Mathf::CeilToInt(std::sqrt(float(n))); break;
    }
    const float padding = float(m_Padding->get_horizontal());
    const float step = m_CellSize.x + m_Spacing.x;
    // The last column has no gap after it, so one spacing comes off: padding 20, cell 100, spacing
    // 10 and 3 columns give 20 + 330 - 10 = 340. The flexible size of -1 offers none.
    StoreAxisTotals(padding + step * float(minColumns) - m_Spacing.x, padding + step * float(preferredColumns) - m_Spacing.x,
                    -1.0f, 0);
}

void GridLayoutGroup::ComputeVerticalInput()
{
    const int32_t n = get_rectChildren()->Count();
    const int32_t count = get_constraintCount();
    int32_t minRows = 0;
    switch (m_Constraint)
    {
    case GridConstraint::FixedColumnCount: minRows = GridLinesFor(n, count); break;
    case GridConstraint::FixedRowCount: minRows = count; break;
    default:
    {
        // The row count depends on the rectangle's width at this moment, so the width has to be
        // settled before this runs.
        const float width = get_rectTransform()->get_rect().get_width();
        const int32_t columns = CellsThatFit(width, float(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        minRows = Mathf::CeilToInt(float(n) / float(columns));
        break;
    }
    }
    const float min = float(m_Padding->get_vertical()) + (m_CellSize.y + m_Spacing.y) * float(minRows) - m_Spacing.y;
    // Minimum and preferred height are the same, as the row count is already decided.
    StoreAxisTotals(min, min, -1.0f, 1);
}

void GridLayoutGroup::ApplyHorizontal()
{
    Ref<RectList> children = get_rectChildren();
    for (int32_t i = 0; i < children->Count(); ++i)
    {
        Ref<RectTransform> child = (*children)[i];
        m_Tracker.Add(Ref<Object>(this), child, 16134);
        child->set_anchorMin(Vector2(0.0f, 1.0f));
        child->set_anchorMax(Vector2(0.0f, 1.0f));
        child->set_sizeDelta(m_CellSize);
    }
}

// Handles both axes, because a child's column and row come from the same index and, when flexible,
// from both the width and the height.
void GridLayoutGroup::ApplyVertical()
{
    Ref<RectList> children = get_rectChildren();
    const int32_t n = children->Count();
    const Rect rect = get_rectTransform()->get_rect();
    const int32_t count = get_constraintCount();
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    switch (m_Constraint)
    {
    case GridConstraint::FixedColumnCount:
        cellCountX = count;
        cellCountY = GridLinesFor(n, cellCountX);
        break;
    case GridConstraint::FixedRowCount:
        cellCountY = count;
        cellCountX = GridLinesFor(n, cellCountY);
        break;
    default:
        cellCountX = CellsThatFit(rect.get_width(), float(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        cellCountY = CellsThatFit(rect.get_height(), float(m_Padding->get_vertical()), m_CellSize.y, m_Spacing.y);
        break;
    }
    // The corner value splits into two flags, right (1) and lower (1): LowerLeft is 2, which gives
    // cornerX 0 and cornerY 1.
    const int32_t cornerX = int32_t(m_StartCorner) % 2;
    const int32_t cornerY = int32_t(m_StartCorner) / 2;
    int32_t cellsPerMainAxis = 0;
    int32_t actualX = 0;
    int32_t actualY = 0;
    if (m_StartAxis == GridAxis::Horizontal)
    {
        cellsPerMainAxis = cellCountX;
        // The used block can be smaller than what fits: 2 children where 5 columns fit use 2
        // columns, and alignment then works on those 2.
        actualX = GridClamp(cellCountX, 1, n);
        actualY = GridClamp(cellCountY, 1, Mathf::CeilToInt(float(n) / float(cellsPerMainAxis)));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualY = GridClamp(cellCountY, 1, n);
        actualX = GridClamp(cellCountX, 1, Mathf::CeilToInt(float(n) / float(cellsPerMainAxis)));
    }
    // Size of the used block without padding, which StartOffset adds itself; n cells have n - 1
    // gaps.
    const float requiredX = float(actualX) * m_CellSize.x + float(actualX - 1) * m_Spacing.x;
    const float requiredY = float(actualY) * m_CellSize.y + float(actualY - 1) * m_Spacing.y;
    const float startX = StartOffset(0, requiredX);
    const float startY = StartOffset(1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t posX = 0;
        int32_t posY = 0;
        if (m_StartAxis == GridAxis::Horizontal)
        {
            // With 3 cells per row, child 4 lands in column 1 of row 1.
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        }
        else
        {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Starting from the right or the bottom mirrors the index inside the used block: with 3
        // columns, column 0 becomes 2.
        if (cornerX == 1)
            posX = actualX - 1 - posX;
        if (cornerY == 1)
            posY = actualY - 1 - posY;
        Ref<RectTransform> child = (*children)[i];
        PlaceChild(child, 0, startX + (m_CellSize.x + m_Spacing.x) * float(posX), m_CellSize.x);
        PlaceChild(child, 1, startY + (m_CellSize.y + m_Spacing.y) * float(posY), m_CellSize.y);
    }
}
} // namespace TolvaEngine::UI
