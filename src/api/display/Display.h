#pragma once
// TolvaEngine.Display: the device's displays, each with its system and rendering size. The
// list belongs to the class; the platform layer replaces it through RecreateDisplayList and
// then announces the change through FireDisplaysUpdated.
#include "api/math/Vector3.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
class Display : public System::Object
{
    CIL_CLASS(Display, System::Object)
public:
    // The platform's handle; 0 for the placeholder that exists before the first report.
    CIL_FIELD(internal, void*, nativeDisplay);

public:
    class DisplaysUpdatedCallback : public cilnat::TypedDelegate<DisplaysUpdatedCallback, void>
    {
        CIL_NAMED_DELEGATE(DisplaysUpdatedCallback, void)
    };

    CIL_STATIC_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<Display>>>, displayList);
    CIL_STATIC_FIELD(public, cilnat::Ref<Display>, mainDisplay);
    CIL_STATIC_FIELD(public, cilnat::Ref<DisplaysUpdatedCallback>, displaysUpdated);
    CIL_CLASS_CONSTRUCTOR();

public:
    Display() {}
    CIL_CONSTRUCTOR(internal, explicit Display, (void* nativeDisplay)) : nativeDisplay(nativeDisplay) {}

    CIL_METHOD(public, int32_t, get_renderingWidth, ());
    CIL_METHOD(public, int32_t, get_renderingHeight, ());
    CIL_METHOD(public, int32_t, get_systemWidth, ());
    CIL_METHOD(public, int32_t, get_systemHeight, ());
    CIL_PROPERTY(renderingWidth, get_renderingWidth, );
    CIL_PROPERTY(renderingHeight, get_renderingHeight, );
    CIL_PROPERTY(systemWidth, get_systemWidth, );
    CIL_PROPERTY(systemHeight, get_systemHeight, );

    // (relative x, relative y, display index) of a screen position; x and y are truncated.
    CIL_STATIC_METHOD(public, Vector3, RelativeMouseAt, (Vector3 inputMouseCoordinates));

    // Called by the engine: one new display per handle, the first being the main display.
    // An empty or null array raises before anything changes.
    CIL_STATIC_METHOD(private, void, RecreateDisplayList, (cilnat::Ref<cilnat::Array<void*>> nativeDisplay));
    // Called by the engine after each new list; does nothing without a listener.
    CIL_STATIC_METHOD(private, void, FireDisplaysUpdated, ());


private:
    // The bindings; the sizes and positions come back through the out arguments.
    static void GetRenderingExtImpl(void* nativeDisplay, int32_t* w, int32_t* h);
    static void GetSystemExtImpl(void* nativeDisplay, int32_t* w, int32_t* h);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* rx, int32_t* ry);
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Display, nativeDisplay, 16)
