/*
 * Reads and writes the settings of Canvas and CanvasGroup in the engine. Apart from the two
 * material lookups, which take no object, the methods pass their own object to a call bound by its
 * managed signature. Results come back directly: numbers and flags as they are, the render mode
 * cast to its enum, and object pointers wrapped in typed references. No value is cached or checked
 * on this side.
 */
#include "api/ui/Canvas.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// For engine calls that take just the object and return a plain value or a bare object pointer. R
// must match what the engine returns, since nothing converts it on the way.
template<class R>
using Getter = api::InternalCall<R(System::Object*)>;
// The value travels by value and not by pointer, unlike the vector setters of Transform.
template<class V>
using Setter = api::InternalCall<void(System::Object*, V)>;
} // namespace

RenderMode Canvas::get_renderMode()
{
    static constinit Getter<int32_t> get("TolvaEngine.Canvas::get_renderMode()");
    // The engine's number is cast without a check, so one that has no named RenderMode would pass
    // through unchanged.
    return RenderMode(get(this));
}
bool Canvas::get_isRootCanvas()
{
    static constinit Getter<bool> get("TolvaEngine.Canvas::get_isRootCanvas()");
    return get(this);
}
Ref<Camera> Canvas::get_worldCamera()
{
    static constinit Getter<System::Object*> get("TolvaEngine.Canvas::get_worldCamera()");
    // The bare pointer becomes a typed reference here, as in get_rootCanvas and the two material
    // lookups.
    return Ref<Camera>::FromObject(get(this));
}
float Canvas::get_scaleFactor()
{
    static constinit Getter<float> get("TolvaEngine.Canvas::get_scaleFactor()");
    return get(this);
}
void Canvas::set_scaleFactor(float value)
{
    // Passed on as given: zero or a negative factor is not rejected here.
    static constinit Setter<float> set("TolvaEngine.Canvas::set_scaleFactor(System.Single)");
    set(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    static constinit Getter<float> get("TolvaEngine.Canvas::get_referencePixelsPerUnit()");
    return get(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    static constinit Setter<float> set("TolvaEngine.Canvas::set_referencePixelsPerUnit(System.Single)");
    set(this, value);
}
bool Canvas::get_pixelPerfect()
{
    static constinit Getter<bool> get("TolvaEngine.Canvas::get_pixelPerfect()");
    return get(this);
}
int32_t Canvas::get_renderOrder()
{
    // A separate engine value from sortingOrder, which has its own getter and setter below.
    static constinit Getter<int32_t> get("TolvaEngine.Canvas::get_renderOrder()");
    return get(this);
}
bool Canvas::get_overrideSorting()
{
    static constinit Getter<bool> get("TolvaEngine.Canvas::get_overrideSorting()");
    return get(this);
}
void Canvas::set_overrideSorting(bool value)
{
    // The flag is sent alone; sortingOrder and sortingLayerID are separate calls, so changing all
    // three takes three engine calls.
    static constinit Setter<bool> set("TolvaEngine.Canvas::set_overrideSorting(System.Boolean)");
    set(this, value);
}
int32_t Canvas::get_sortingOrder()
{
    static constinit Getter<int32_t> get("TolvaEngine.Canvas::get_sortingOrder()");
    return get(this);
}
void Canvas::set_sortingOrder(int32_t value)
{
    static constinit Setter<int32_t> set("TolvaEngine.Canvas::set_sortingOrder(System.Int32)");
    set(this, value);
}
int32_t Canvas::get_targetDisplay()
{
    static constinit Getter<int32_t> get("TolvaEngine.Canvas::get_targetDisplay()");
    return get(this);
}
int32_t Canvas::get_sortingLayerID()
{
    static constinit Getter<int32_t> get("TolvaEngine.Canvas::get_sortingLayerID()");
    return get(this);
}
void Canvas::set_sortingLayerID(int32_t value)
{
    static constinit Setter<int32_t> set("TolvaEngine.Canvas::set_sortingLayerID(System.Int32)");
    set(this, value);
}
Ref<Canvas> Canvas::get_rootCanvas()
{
    static constinit Getter<System::Object*> get("TolvaEngine.Canvas::get_rootCanvas()");
    return Ref<Canvas>::FromObject(get(this));
}
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    // Takes no object, so Getter, which passes one, does not fit and the call type is spelled out.
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Canvas::GetDefaultCanvasMaterial()");
    return Ref<Material>::FromObject(get());
}
Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Canvas::GetETC1SupportedCanvasMaterial()");
    return Ref<Material>::FromObject(get());
}

float CanvasGroup::get_alpha()
{
    // The CanvasGroup accessors use the same two templates; the class name inside the string is
    // what directs them to the group.
    static constinit Getter<float> get("TolvaEngine.CanvasGroup::get_alpha()");
    return get(this);
}
void CanvasGroup::set_alpha(float value)
{
    // The alpha is not clamped on this side.
    static constinit Setter<float> set("TolvaEngine.CanvasGroup::set_alpha(System.Single)");
    set(this, value);
}
bool CanvasGroup::get_interactable()
{
    static constinit Getter<bool> get("TolvaEngine.CanvasGroup::get_interactable()");
    return get(this);
}
void CanvasGroup::set_interactable(bool value)
{
    static constinit Setter<bool> set("TolvaEngine.CanvasGroup::set_interactable(System.Boolean)");
    set(this, value);
}
bool CanvasGroup::get_blocksRaycasts()
{
    static constinit Getter<bool> get("TolvaEngine.CanvasGroup::get_blocksRaycasts()");
    return get(this);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    static constinit Getter<bool> get("TolvaEngine.CanvasGroup::get_ignoreParentGroups()");
    return get(this);
}
} // namespace TolvaEngine
