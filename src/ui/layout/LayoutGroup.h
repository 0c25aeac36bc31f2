#pragma once
// TolvaEngine.UI.LayoutGroup: the base of the components that arrange their children. It owns the
// padding and the child alignment, collects the children that take part, keeps the totals its
// subclass computes, places children along an axis, and turns every change into a rebuild
// request (one frame later when the request comes while the layout stages run).
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/math/Vector2.h"
#include "api/text/Font.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "api/transforms/RectOffset.h"
#include "api/transforms/RectTransform.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "ui/core/PropertySetter.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
class LayoutGroup : public UIBehaviourBase, public ILayoutSource, public ILayoutGroupDriver
{
    CIL_CLASS(LayoutGroup, UIBehaviourBase, ILayoutSource, ILayoutGroupDriver)
public:
    using RectList = System::Collections::Generic::List<cilnat::Ref<RectTransform>>;

    CIL_FIELD(protected, cilnat::Ref<RectOffset>, m_Padding, TolvaEngine::SerializeField);
    CIL_FIELD(protected, TextAnchor, m_ChildAlignment, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Alignment")>) =
        TextAnchor::UpperLeft;
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_Rect);
    CIL_RUNTIME_FIELD(protected, DrivenPropertiesTracker, m_Tracker);
    CIL_RUNTIME_FIELD(private, Vector2, m_TotalMin);
    CIL_RUNTIME_FIELD(private, Vector2, m_TotalPreferred);
    CIL_RUNTIME_FIELD(private, Vector2, m_TotalFlexible);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectList>, m_RectChildren);

public:
    LayoutGroup();

    CIL_METHOD(public, cilnat::Ref<RectOffset>, get_padding, ()) { return m_Padding; }
    CIL_METHOD(public, void, set_padding, (cilnat::Ref<RectOffset> value)) { SetField(m_Padding, value); }
    CIL_METHOD(public, TextAnchor, get_childAlignment, ()) { return m_ChildAlignment; }
    CIL_METHOD(public, void, set_childAlignment, (TextAnchor value)) { SetField(m_ChildAlignment, value); }
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rectTransform, ());
    CIL_METHOD(public, cilnat::Ref<RectList>, get_rectChildren, ()) { return m_RectChildren; }
    CIL_PROPERTY(padding, get_padding, set_padding);
    CIL_PROPERTY(childAlignment, get_childAlignment, set_childAlignment);
    CIL_PROPERTY(rectTransform, get_rectTransform, );
    CIL_PROPERTY(rectChildren, get_rectChildren, );

    // Collects the children that take part; a subclass's horizontal input calls this first.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ());
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return TotalMin(0); }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ()) { return TotalPreferred(0); }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return TotalFlexible(0); }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return TotalMin(1); }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ()) { return TotalPreferred(1); }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return TotalFlexible(1); }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return 0; }

    // The child alignment's factor on the axis: 0 at the left or top, 0.5 centred, 1 at the
    // right or bottom.
    CIL_METHOD(public, float, AlignmentOnAxis, (int32_t axis));
    // The inset from the left (axis 0) or top edge where a block of the given size starts.
    CIL_METHOD(public, float, StartOffset, (int32_t axis, float requiredSpaceWithoutPadding));
    // No parent, or a parent without a group driver.
    CIL_METHOD(public, bool, get_isRootGroup, ());
    CIL_PROPERTY(isRootGroup, get_isRootGroup, );

protected:
    // The components of the vectors; another axis raises IndexOutOfRangeException.
    CIL_METHOD(protected, float, TotalMin, (int32_t axis));
    CIL_METHOD(protected, float, TotalPreferred, (int32_t axis));
    CIL_METHOD(protected, float, TotalFlexible, (int32_t axis));
    CIL_METHOD(protected, void, StoreAxisTotals, (float totalMin, float totalPreferred, float totalFlexible, int32_t axis));
    // Moves the child so its near edge lies pos inside the group's left or top edge.
    CIL_METHOD(protected, void, PlaceChild, (cilnat::Ref<RectTransform> rect, int32_t axis, float pos));
    // The same, and sets the child's size on the axis.
    CIL_METHOD(protected, void, PlaceChild, (cilnat::Ref<RectTransform> rect, int32_t axis, float pos, float size));
    CIL_METHOD(protected, void, MarkDirty, ());

    // Stores the value and marks the layout dirty, only when it changed.
    template<class T>
    void SetField(cilnat::Ref<T>& field, const cilnat::Ref<T>& value)
    {
        if (PropertySetter::AssignReference(field, value))
            MarkDirty();
    }
    template<class T>
    void SetField(T& field, const T& value)
    {
        if (PropertySetter::AssignValue(field, value))
            MarkDirty();
    }

    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ()) { MarkDirty(); }
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ());
    CIL_VIRTUAL_METHOD(protected, void, OnTransformChildrenChanged, ()) { MarkDirty(); }

private:
    // Waits one frame, then asks for the rebuild.
    static cilnat::Ref<System::Collections::IEnumerator> DelayedMark(cilnat::Ref<RectTransform> rect);
};
} // namespace TolvaEngine::UI
