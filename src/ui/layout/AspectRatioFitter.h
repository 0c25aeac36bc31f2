#pragma once
// TolvaEngine.UI.AspectRatioFitter: keeps its own rectangle at a width-to-height ratio, driving
// one side from the other or fitting inside or covering the parent. It resizes directly when its
// settings or dimensions change, and one frame after it is enabled.
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "api/transforms/RectTransform.h"
#include "ui/core/UIBehaviourBase.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
enum class AspectMode : int32_t
{
    NoAspect = 0,
    WidthDrivesHeight = 1,
    HeightDrivesWidth = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

class AspectRatioFitter : public UIBehaviourBase, public ILayoutSelfDriver
{
    CIL_CLASS(AspectRatioFitter, UIBehaviourBase, ILayoutSelfDriver)
public:
    CIL_FIELD(protected, AspectMode, m_AspectMode, TolvaEngine::SerializeField) = AspectMode::NoAspect;
    CIL_FIELD(protected, float, m_AspectRatio, TolvaEngine::SerializeField) = 1.0f;
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_Rect);
    CIL_RUNTIME_FIELD(private, DrivenPropertiesTracker, m_Tracker);

public:
    AspectRatioFitter() {}

    CIL_METHOD(public, AspectMode, get_aspectMode, ()) { return m_AspectMode; }
    CIL_METHOD(public, void, set_aspectMode, (AspectMode value));
    CIL_METHOD(public, float, get_aspectRatio, ()) { return m_AspectRatio; }
    CIL_METHOD(public, void, set_aspectRatio, (float value));
    CIL_PROPERTY(aspectMode, get_aspectMode, set_aspectMode);
    CIL_PROPERTY(aspectRatio, get_aspectRatio, set_aspectRatio);

    // The fitter resizes outside the layout passes.
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ()) {}
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ()) {}

protected:
    CIL_METHOD(protected, cilnat::Ref<RectTransform>, get_rectTransform, ());
    // With delayed, one frame later; otherwise at once.
    CIL_METHOD(protected, void, RequestApply, (bool delayed));
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ()) { RequestApply(true); }
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ()) { ApplyAspect(); }

private:
    // A ratio of 0, below 0 or not finite leaves the rectangle as it is: dividing by it would
    // write infinite or NaN sizes.
    CIL_METHOD(private, void, ApplyAspect, ());
    CIL_METHOD(private, Vector2, ParentSize, ());
    CIL_METHOD(private, float, SizeDeltaFor, (float size, int32_t axis));
    static cilnat::Ref<System::Collections::IEnumerator> DelayedApply(cilnat::Ref<AspectRatioFitter> fitter);
};
} // namespace TolvaEngine::UI
