/*
 * Stores sizes, a priority and an ignore flag that other layout code reads through interface
 * getters. LayoutQuery weighs the sizes against the other sources on the object, and the parent
 * LayoutGroup reads the flag while collecting its children. Setters pass through one private
 * template that marks the layout dirty when the value differs, and several lifecycle callbacks
 * make the same mark.
 */
#pragma once
// TolvaEngine.UI.LayoutElement: overrides the layout sizes of its object where a value is 0 or
// more (priority 1 outranks the graphics and groups on the object), or takes the object out of
// its parent group's layout.
#include "api/attributes/SerializeField.h"
#include "api/transforms/RectTransform.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
// Disabling the component affects its two roles differently: LayoutQuery skips disabled sources,
// but LayoutGroup still honours the ignore flag.
class LayoutElement : public UIBehaviourBase, public ILayoutSource, public ILayoutIgnorer
{
    CIL_CLASS(LayoutElement, UIBehaviourBase, ILayoutSource, ILayoutIgnorer)
public:
    // Another ignorer on the same object that returns false keeps the child in the layout even
    // when this is true.
    CIL_FIELD(private, bool, m_Ignored, TolvaEngine::SerializeField);
    // The default of -1 means no override, as LayoutQuery skips values below 0. Zero is a real
    // override: a 0 here at priority 1 beats a group's 50 at priority 0.
    CIL_FIELD(private, float, m_MinWidth, TolvaEngine::SerializeField) = -1.0f;
    CIL_FIELD(private, float, m_MinHeight, TolvaEngine::SerializeField) = -1.0f;
    // LayoutQuery raises the preferred size to at least the minimum, so a minimum of 80 with a
    // preferred 50 yields 80.
    CIL_FIELD(private, float, m_PreferredWidth, TolvaEngine::SerializeField) = -1.0f;
    CIL_FIELD(private, float, m_PreferredHeight, TolvaEngine::SerializeField) = -1.0f;
    CIL_FIELD(private, float, m_FlexibleWidth, TolvaEngine::SerializeField) = -1.0f;
    CIL_FIELD(private, float, m_FlexibleHeight, TolvaEngine::SerializeField) = -1.0f;
    // LayoutGroup reports 0, so the default wins over a group on the same object. At equal
    // priority the larger value wins instead.
    CIL_FIELD(private, int32_t, m_Priority, TolvaEngine::SerializeField) = 1;

public:
    LayoutElement() {}

    CIL_OVERRIDE_METHOD(public, bool, get_ignored, ()) { return m_Ignored; }
    CIL_METHOD(public, void, set_ignored, (bool value)) { Assign(m_Ignored, value); }
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return m_MinWidth; }
    CIL_METHOD(public, void, set_minWidth, (float value)) { Assign(m_MinWidth, value); }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return m_MinHeight; }
    CIL_METHOD(public, void, set_minHeight, (float value)) { Assign(m_MinHeight, value); }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ()) { return m_PreferredWidth; }
    CIL_METHOD(public, void, set_preferredWidth, (float value)) { Assign(m_PreferredWidth, value); }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ()) { return m_PreferredHeight; }
    CIL_METHOD(public, void, set_preferredHeight, (float value)) { Assign(m_PreferredHeight, value); }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return m_FlexibleWidth; }
    CIL_METHOD(public, void, set_flexibleWidth, (float value)) { Assign(m_FlexibleWidth, value); }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return m_FlexibleHeight; }
    CIL_METHOD(public, void, set_flexibleHeight, (float value)) { Assign(m_FlexibleHeight, value); }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return m_Priority; }
    CIL_METHOD(public, void, set_priority, (int32_t value)) { Assign(m_Priority, value); }
    CIL_PROPERTY(ignored, get_ignored, set_ignored);
    CIL_PROPERTY(minWidth, get_minWidth, set_minWidth);
    CIL_PROPERTY(minHeight, get_minHeight, set_minHeight);
    CIL_PROPERTY(preferredWidth, get_preferredWidth, set_preferredWidth);
    CIL_PROPERTY(preferredHeight, get_preferredHeight, set_preferredHeight);
    CIL_PROPERTY(flexibleWidth, get_flexibleWidth, set_flexibleWidth);
    CIL_PROPERTY(flexibleHeight, get_flexibleHeight, set_flexibleHeight);
    CIL_PROPERTY(priority, get_priority, set_priority);

    // Both input steps are empty because the sizes are stored values with nothing to compute from
    // children.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) {}

protected:
    // While active, asks for a rebuild of the layout around the element's rectangle.
    CIL_METHOD(protected, void, MarkDirty, ());
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    // Together with the next override this marks the layout on both sides of a move, once under
    // the old parent and once under the new one.
    CIL_OVERRIDE_METHOD(protected, void, OnTransformParentChanged, ()) { MarkDirty(); }
    CIL_OVERRIDE_METHOD(protected, void, OnBeforeTransformParentChanged, ()) { MarkDirty(); }
    // Animation writes the fields directly and bypasses the setters, so the change has to be
    // marked here.
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ()) { MarkDirty(); }

private:
    // Defined in the source file and instantiated there for bool, float and int32_t, the field
    // types used above.
    template<class T>
    void Assign(T& field, T value);
};
} // namespace TolvaEngine::UI
