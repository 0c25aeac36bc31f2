#pragma once
// TolvaEngine.Canvas and TolvaEngine.CanvasGroup: the script faces of the engine's retained-mode
// UI canvas. Besides the binding wrappers, the canvas keeps the static will-render event that
// the engine fires once a frame before it rebuilds the canvases: the UI library's hook for its
// layout and graphic rebuilds.
#include "api/components/Camera.h"
#include "api/rendering/Material.h"
#include "cilnat/Event.h"

namespace TolvaEngine
{
// In world space (2) pixel adjustment leaves points and rectangles unchanged.
enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

class Canvas : public Behaviour
{
    CIL_CLASS(Canvas, Behaviour)
public:
    class WillRenderCanvases : public cilnat::TypedDelegate<WillRenderCanvases, void>
    {
        CIL_NAMED_DELEGATE(WillRenderCanvases, void)
    };

    Canvas() {}
    CIL_STATIC_FIELD(internal, cilnat::Event<WillRenderCanvases>, willRenderCanvases);

public:
    CIL_STATIC_METHOD(public, void, add_willRenderCanvases, (cilnat::Ref<WillRenderCanvases> value))
    {
        willRenderCanvases.Get().Add(value);
    }
    CIL_STATIC_METHOD(public, void, remove_willRenderCanvases, (cilnat::Ref<WillRenderCanvases> value))
    {
        willRenderCanvases.Get().Remove(value);
    }
    // Called by the engine by name once a frame: the subscribers in subscription order.
    CIL_STATIC_METHOD(internal, void, SendWillRenderCanvases, ()) { willRenderCanvases.Get().Raise(); }
    // The same chain at once from script; a subscriber's exception reaches the caller.
    CIL_STATIC_METHOD(public, void, UpdateCanvasesNow, ()) { SendWillRenderCanvases(); }

    CIL_METHOD(public, RenderMode, get_renderMode, ());
    CIL_METHOD(public, bool, get_isRootCanvas, ());
    CIL_METHOD(public, cilnat::Ref<Camera>, get_worldCamera, ());
    CIL_METHOD(public, float, get_scaleFactor, ());
    CIL_METHOD(public, void, set_scaleFactor, (float value));
    CIL_METHOD(public, float, get_referencePixelsPerUnit, ());
    CIL_METHOD(public, void, set_referencePixelsPerUnit, (float value));
    CIL_METHOD(public, bool, get_pixelPerfect, ());
    CIL_METHOD(public, int32_t, get_renderOrder, ());
    CIL_METHOD(public, bool, get_overrideSorting, ());
    CIL_METHOD(public, void, set_overrideSorting, (bool value));
    CIL_METHOD(public, int32_t, get_sortingOrder, ());
    CIL_METHOD(public, void, set_sortingOrder, (int32_t value));
    CIL_METHOD(public, int32_t, get_targetDisplay, ());
    CIL_METHOD(public, int32_t, get_sortingLayerID, ());
    CIL_METHOD(public, void, set_sortingLayerID, (int32_t value));
    CIL_METHOD(public, cilnat::Ref<Canvas>, get_rootCanvas, ());
    // The engine's default UI materials (engine objects of the material class).
    CIL_STATIC_METHOD(public, cilnat::Ref<Material>, GetDefaultCanvasMaterial, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<Material>, GetETC1SupportedCanvasMaterial, ());
    CIL_PROPERTY(renderMode, get_renderMode, );
    CIL_PROPERTY(isRootCanvas, get_isRootCanvas, );
    CIL_PROPERTY(worldCamera, get_worldCamera, );
    CIL_PROPERTY(scaleFactor, get_scaleFactor, set_scaleFactor);
    CIL_PROPERTY(referencePixelsPerUnit, get_referencePixelsPerUnit, set_referencePixelsPerUnit);
    CIL_PROPERTY(pixelPerfect, get_pixelPerfect, );
    CIL_PROPERTY(renderOrder, get_renderOrder, );
    CIL_PROPERTY(overrideSorting, get_overrideSorting, set_overrideSorting);
    CIL_PROPERTY(sortingOrder, get_sortingOrder, set_sortingOrder);
    CIL_PROPERTY(targetDisplay, get_targetDisplay, );
    CIL_PROPERTY(sortingLayerID, get_sortingLayerID, set_sortingLayerID);
    CIL_PROPERTY(rootCanvas, get_rootCanvas, );
};

// What the UI library asks of every component on a graphic's path to its canvas before a point
// may hit the graphic.
class IRaycastFilter : public cilnat::Interface
{
    CIL_INTERFACE(IRaycastFilter)
public:
    CIL_ABSTRACT_METHOD(public, bool, AcceptsRaycast, (Vector2 screenPoint, cilnat::Ref<Camera> eventCamera));
};

class CanvasGroup : public Behaviour, public IRaycastFilter
{
    CIL_CLASS(CanvasGroup, Behaviour, IRaycastFilter)
public:
    CanvasGroup() {}
    CIL_METHOD(public, float, get_alpha, ());
    CIL_METHOD(public, void, set_alpha, (float value));
    CIL_METHOD(public, bool, get_interactable, ());
    CIL_METHOD(public, void, set_interactable, (bool value));
    CIL_METHOD(public, bool, get_blocksRaycasts, ());
    CIL_METHOD(public, bool, get_ignoreParentGroups, ());
    CIL_PROPERTY(alpha, get_alpha, set_alpha);
    CIL_PROPERTY(interactable, get_interactable, set_interactable);
    CIL_PROPERTY(blocksRaycasts, get_blocksRaycasts, );
    CIL_PROPERTY(ignoreParentGroups, get_ignoreParentGroups, );
    // The UI library's raycast filter: a group blocks or lets through every point alike.
    CIL_METHOD(public, bool, PassesRaycastFilter, (Vector2, cilnat::Ref<Camera>)) { return get_blocksRaycasts(); }
    CIL_OVERRIDE_METHOD(public, bool, AcceptsRaycast, (Vector2 screenPoint, cilnat::Ref<Camera> eventCamera))
    {
        return PassesRaycastFilter(screenPoint, eventCamera);
    }
};
} // namespace TolvaEngine
