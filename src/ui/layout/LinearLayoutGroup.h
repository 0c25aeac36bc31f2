/*
 * Keeps the layout arithmetic in one base class and leaves its direction to two thin subclasses.
 * Their four overrides pass an axis, 0 for horizontal and 1 for vertical, and a flag that tells a
 * column from a row. Each axis goes through ComputeAxisTotals first and PlaceChildrenAlongAxis
 * second, and both read the settings held here.
 */
#pragma once
// TolvaEngine.UI.LinearLayoutGroup and its two directions: the children in one row
// (HorizontalLayoutGroup) or one column (VerticalLayoutGroup), sized between their min and
// preferred sizes, the surplus shared by their flexible sizes, aligned by the child alignment.
#include "ui/layout/LayoutGroup.h"

namespace TolvaEngine::UI
{
class LinearLayoutGroup : public LayoutGroup
{
    CIL_CLASS(LinearLayoutGroup, LayoutGroup)
public:
    // Counts only between neighbours, so three children take it twice, and it has no effect across
    // the line.
    CIL_FIELD(protected, float, m_Spacing, TolvaEngine::SerializeField) = 0.0f;
    // Raises the flexible size of each child to at least 1 on that axis, so children share surplus
    // space even if they ask for none.
    CIL_FIELD(protected, bool, m_ExpandChildWidth, TolvaEngine::SerializeField) = true;
    CIL_FIELD(protected, bool, m_ExpandChildHeight, TolvaEngine::SerializeField) = true;
    // When on, the group queries a child's layout sizes and also sets its size. When off, it reads
    // the child's sizeDelta and sets only the position.
    CIL_FIELD(protected, bool, m_ControlChildWidth, TolvaEngine::SerializeField) = true;
    CIL_FIELD(protected, bool, m_ControlChildHeight, TolvaEngine::SerializeField) = true;

public:
    LinearLayoutGroup() {}

    CIL_METHOD(public, float, get_spacing, ()) { return m_Spacing; }
    // Like the other setters, this changes the member through SetField, not by plain assignment; a
    // new setting should do the same.
    CIL_METHOD(public, void, set_spacing, (float value)) { SetField(m_Spacing, value); }
    CIL_METHOD(public, bool, get_expandChildWidth, ()) { return m_ExpandChildWidth; }
    CIL_METHOD(public, void, set_expandChildWidth, (bool value)) { SetField(m_ExpandChildWidth, value); }
    CIL_METHOD(public, bool, get_expandChildHeight, ()) { return m_ExpandChildHeight; }
    CIL_METHOD(public, void, set_expandChildHeight, (bool value)) { SetField(m_ExpandChildHeight, value); }
    CIL_METHOD(public, bool, get_controlChildWidth, ()) { return m_ControlChildWidth; }
    CIL_METHOD(public, void, set_controlChildWidth, (bool value)) { SetField(m_ControlChildWidth, value); }
    CIL_METHOD(public, bool, get_controlChildHeight, ()) { return m_ControlChildHeight; }
    CIL_METHOD(public, void, set_controlChildHeight, (bool value)) { SetField(m_ControlChildHeight, value); }
    CIL_PROPERTY(spacing, get_spacing, set_spacing);
    CIL_PROPERTY(expandChildWidth, get_expandChildWidth, set_expandChildWidth);
    CIL_PROPERTY(expandChildHeight, get_expandChildHeight, set_expandChildHeight);
    CIL_PROPERTY(controlChildWidth, get_controlChildWidth, set_controlChildWidth);
    CIL_PROPERTY(controlChildHeight, get_controlChildHeight, set_controlChildHeight);

protected:
    CIL_METHOD(protected, void, ComputeAxisTotals, (int32_t axis, bool isVertical));
    CIL_METHOD(protected, void, PlaceChildrenAlongAxis, (int32_t axis, bool isVertical));

private:
    // What one child asks for on one axis. The flexible value is a weight for sharing surplus, not
    // a length.
    struct Sizes
    {
        float min;
        float preferred;
        float flexible;
    };
    // Static, with all settings passed in, so the result depends on the child and the arguments
    // and on no group state.
    static Sizes ChildSizes(const cilnat::Ref<RectTransform>& child, int32_t axis, bool controlSize, bool expand);
    // Axis 0 selects the width setting; any other value selects the height.
    bool ControlsSize(int32_t axis) const { return axis == 0 ? m_ControlChildWidth : m_ControlChildHeight; }
    bool Expands(int32_t axis) const { return axis == 0 ? m_ExpandChildWidth : m_ExpandChildHeight; }
};

// A row: axis 0 runs along the children, where sizes add up, and axis 1 runs across them, where
// the largest child decides.
class HorizontalLayoutGroup : public LinearLayoutGroup
{
    CIL_CLASS(HorizontalLayoutGroup, LinearLayoutGroup)
public:
    HorizontalLayoutGroup() {}
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ())
    {
        // The base step comes before the totals and belongs to the horizontal pass alone.
        // ComputeVerticalInput does not repeat it, which fits a rebuild that runs horizontal
        // before vertical.
        LayoutGroup::ComputeHorizontalInput();
        ComputeAxisTotals(0, false);
    }
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) { ComputeAxisTotals(1, false); }
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ()) { PlaceChildrenAlongAxis(0, false); }
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ()) { PlaceChildrenAlongAxis(1, false); }
};

// A column: the true flag swaps the roles of the axes, so heights add up and the widest child sets
// the width.
class VerticalLayoutGroup : public LinearLayoutGroup
{
    CIL_CLASS(VerticalLayoutGroup, LinearLayoutGroup)
public:
    VerticalLayoutGroup() {}
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ())
    {
        LayoutGroup::ComputeHorizontalInput();
        ComputeAxisTotals(0, true);
    }
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) { ComputeAxisTotals(1, true); }
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ()) { PlaceChildrenAlongAxis(0, true); }
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ()) { PlaceChildrenAlongAxis(1, true); }
};
} // namespace TolvaEngine::UI
