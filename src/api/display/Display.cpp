/*
 * Keeps the managed list of displays and forwards size and mouse queries to engine bindings. The
 * class constructor provides one placeholder without a handle, and RecreateDisplayList later swaps
 * in a list built from the platform's handles. Sizes are not cached: the getters pass their handle
 * to a binding on every read. Replacing the list does not notify listeners; that takes a separate
 * call of FireDisplaysUpdated.
 */
#include "api/display/Display.h"

#include "api/bindings/InternalCall.h"
#include "api/math/FloatRules.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using ExtentCall = api::InternalCall<void(void*, int32_t*, int32_t*)>;
} // namespace

void Display::ClassConstructor()
{
    Ref<cilnat::Array<Ref<Display>>> list = cilnat::Array<Ref<Display>>::New(1);
    (*list)[0] = cilnat::NewObject<Display>();
    displayList = list;
    mainDisplay = (*list)[0];
    displaysUpdated = nullptr;
}

void Display::GetRenderingExtImpl(void* nativeDisplay, int32_t* w, int32_t* h)
{
    // constinit guarantees initialisation at compile time, so the first call needs no guard for
    // the static.
    static constinit ExtentCall call("TolvaEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    call(nativeDisplay, w, h);
}
void Display::GetSystemExtImpl(void* nativeDisplay, int32_t* w, int32_t* h)
{
    static constinit ExtentCall call("TolvaEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    call(nativeDisplay, w, h);
}
int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    static constinit api::InternalCall<int32_t(int32_t, int32_t, int32_t*, int32_t*)> call(
        "TolvaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");
    return call(x, y, rx, ry);
}

namespace
{
// Width and height of a display through one of the two size bindings, from cleared locals:
// a binding that writes nothing (a null handle) gives 0 and 0.
struct Extent
{
    int32_t width = 0;
    int32_t height = 0;
};
// The function pointer selects the rendering or the system size. Both dimensions are fetched each
// time, and the getter keeps one.
Extent ExtentOf(void (*impl)(void*, int32_t*, int32_t*), void* display)
{
    Extent extent;
    impl(display, &extent.width, &extent.height);
    return extent;
}
} // namespace

int32_t Display::get_renderingWidth()
{
    return ExtentOf(&GetRenderingExtImpl, nativeDisplay).width;
}
int32_t Display::get_renderingHeight()
{
    return ExtentOf(&GetRenderingExtImpl, nativeDisplay).height;
}
int32_t Display::get_systemWidth()
{
    return ExtentOf(&GetSystemExtImpl, nativeDisplay).width;
}
int32_t Display::get_systemHeight()
{
    return ExtentOf(&GetSystemExtImpl, nativeDisplay).height;
}

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    const int32_t display = RelativeMouseAtImpl(FloatToInt32(inputMouseCoordinates.x),
                                                FloatToInt32(inputMouseCoordinates.y), &rx, &ry);
    // The display index travels as z: position (10, 20) on display 1 gives (10, 20, 1).
    return Vector3(float(rx), float(ry), float(display));
}

void Display::RecreateDisplayList(Ref<cilnat::Array<void*>> nativeDisplay)
{
    // The platform reports at least the main display. A list without one would leave
    // mainDisplay naming a display that is no longer listed, so refuse it whole.
    if (nativeDisplay->Length() == 0)
        System::Array::RaiseIndexOutOfRange();
    // Existing Display objects are not updated, so code that kept one still holds its old handle.
    Ref<cilnat::Array<Ref<Display>>> list = cilnat::Array<Ref<Display>>::New(nativeDisplay->Length());
    displayList = list;
    for (int32_t i = 0; i < list->Length(); ++i)
        (*list)[i] = cilnat::NewObject<Display>((*nativeDisplay)[i]);
    mainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    // The local copy makes the test and the call use the same delegate, even if the field changes
    // in between.
    Ref<DisplaysUpdatedCallback> handler = displaysUpdated.Get();
    if (handler.Get() != nullptr)
        handler->Invoke();
}
} // namespace TolvaEngine
