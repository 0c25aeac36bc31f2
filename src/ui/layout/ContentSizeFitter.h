#pragma once
// TolvaEngine.UI.ContentSizeFitter: sets its own rectangle's width and/or height to the min or
// preferred size the layout sources on its object report, in the driver pass of a rebuild.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "api/transforms/RectTransform.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
enum class FitMode : int32_t
{
    Unconstrained = 0,
    FitToMin = 1,
    FitToPreferred = 2,
};

class ContentSizeFitter : public UIBehaviourBase, public ILayoutSelfDriver
{
    CIL_CLASS(ContentSizeFitter, UIBehaviourBase, ILayoutSelfDriver)
public:
    CIL_FIELD(protected, FitMode, m_HorizontalFit, TolvaEngine::SerializeField) = FitMode::Unconstrained;
    CIL_FIELD(protected, FitMode, m_VerticalFit, TolvaEngine::SerializeField) = FitMode::Unconstrained;
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_Rect);
    CIL_RUNTIME_FIELD(private, DrivenPropertiesTracker, m_Tracker);

public:
    ContentSizeFitter() {}

    CIL_METHOD(public, FitMode, get_horizontalFit, ()) { return m_HorizontalFit; }
    CIL_METHOD(public, void, set_horizontalFit, (FitMode value));
    CIL_METHOD(public, FitMode, get_verticalFit, ()) { return m_VerticalFit; }
    CIL_METHOD(public, void, set_verticalFit, (FitMode value));
    CIL_PROPERTY(horizontalFit, get_horizontalFit, set_horizontalFit);
    CIL_PROPERTY(verticalFit, get_verticalFit, set_verticalFit);

    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ());
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ()) { FitAxis(1); }

protected:
    CIL_METHOD(protected, cilnat::Ref<RectTransform>, get_rectTransform, ());
    CIL_METHOD(protected, void, MarkDirty, ());
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ()) { MarkDirty(); }
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ()) { MarkDirty(); }

private:
    // Unconstrained leaves the axis alone; FitToMin takes the min size; any other mode the
    // preferred size.
    CIL_METHOD(private, void, FitAxis, (int32_t axis));
};
} // namespace TolvaEngine::UI
