#pragma once
// TolvaEngine.UI.GridLayoutGroup: the children in cells of one fixed size, filled row by row or
// column by column from a start corner, with a flexible column count or a fixed number of columns
// or rows; the block of used cells is aligned inside the padding by the child alignment.
#include "ui/layout/LayoutGroup.h"

namespace TolvaEngine::UI
{
enum class GridCorner : int32_t
{
    UpperLeft = 0,
    UpperRight = 1,
    LowerLeft = 2,
    LowerRight = 3,
};

enum class GridAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class GridConstraint : int32_t
{
    Flexible = 0,
    FixedColumnCount = 1,
    FixedRowCount = 2,
};

class GridLayoutGroup : public LayoutGroup
{
    CIL_CLASS(GridLayoutGroup, LayoutGroup)
public:
    CIL_FIELD(protected, GridCorner, m_StartCorner, TolvaEngine::SerializeField) = GridCorner::UpperLeft;
    CIL_FIELD(protected, GridAxis, m_StartAxis, TolvaEngine::SerializeField) = GridAxis::Horizontal;
    CIL_FIELD(protected, Vector2, m_CellSize, TolvaEngine::SerializeField) = Vector2(100.0f, 100.0f);
    CIL_FIELD(protected, Vector2, m_Spacing, TolvaEngine::SerializeField);
    CIL_FIELD(protected, GridConstraint, m_Constraint, TolvaEngine::SerializeField) = GridConstraint::Flexible;
    CIL_FIELD(protected, int32_t, m_ConstraintCount, TolvaEngine::SerializeField) = 2;

public:
    GridLayoutGroup() {}

    CIL_METHOD(public, GridCorner, get_startCorner, ()) { return m_StartCorner; }
    CIL_METHOD(public, void, set_startCorner, (GridCorner value)) { SetField(m_StartCorner, value); }
    CIL_METHOD(public, GridAxis, get_startAxis, ()) { return m_StartAxis; }
    CIL_METHOD(public, void, set_startAxis, (GridAxis value)) { SetField(m_StartAxis, value); }
    CIL_METHOD(public, Vector2, get_cellSize, ()) { return m_CellSize; }
    CIL_METHOD(public, void, set_cellSize, (Vector2 value)) { SetField(m_CellSize, value); }
    CIL_METHOD(public, Vector2, get_spacing, ()) { return m_Spacing; }
    CIL_METHOD(public, void, set_spacing, (Vector2 value)) { SetField(m_Spacing, value); }
    CIL_METHOD(public, GridConstraint, get_constraint, ()) { return m_Constraint; }
    CIL_METHOD(public, void, set_constraint, (GridConstraint value)) { SetField(m_Constraint, value); }
    // Never below 1, also when scene data stored less.
    CIL_METHOD(public, int32_t, get_constraintCount, ()) { return m_ConstraintCount < 1 ? 1 : m_ConstraintCount; }
    CIL_METHOD(public, void, set_constraintCount, (int32_t value)) { SetField(m_ConstraintCount, value < 1 ? 1 : value); }
    CIL_PROPERTY(startCorner, get_startCorner, set_startCorner);
    CIL_PROPERTY(startAxis, get_startAxis, set_startAxis);
    CIL_PROPERTY(cellSize, get_cellSize, set_cellSize);
    CIL_PROPERTY(spacing, get_spacing, set_spacing);
    CIL_PROPERTY(constraint, get_constraint, set_constraint);
    CIL_PROPERTY(constraintCount, get_constraintCount, set_constraintCount);

    // The column totals, after collecting the children.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ());
    // The row totals.
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ());
    // Every child anchored at the upper left and given the cell size.
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ());
    // Every child placed in its cell.
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ());

private:
    // How many cells of the given size and spacing fit in the length; the largest int32 when a
    // cell and its gap take no room.
    static int32_t CellsThatFit(float length, float padding, float cell, float spacing);
};
} // namespace TolvaEngine::UI
