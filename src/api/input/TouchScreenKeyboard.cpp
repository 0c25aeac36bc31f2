#include "api/input/TouchScreenKeyboard.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"
#include "api/runtime/Application.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using KeyboardBoolGetter = api::InternalCall<bool(System::Object*)>;

// The class library's conversion of a signed value to UInt32: negative values do not fit.
uint32_t ToUInt32(int32_t value)
{
    if (value < 0)
        cilnat::RaiseNew<System::OverflowException>("Value was either too large or too small for a UInt32.");
    return uint32_t(value);
}
} // namespace

TouchScreenKeyboard::TouchScreenKeyboard(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                         bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = ToUInt32(int32_t(keyboardType));
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                                                                       Ref<System::String> text, Ref<System::String> textPlaceholder)
{
    static constinit api::InternalCall<void(System::Object*, TouchScreenKeyboard_InternalConstructorHelperArguments*,
                                            System::Object*, System::Object*)>
        create("TolvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
               "TolvaEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    create(this, arguments, text.Object(), textPlaceholder.Object());
}

void TouchScreenKeyboard::Finalize()
{
    api::FinalizeNativeOwner(*this, &TouchScreenKeyboard::Destroy);
}

void TouchScreenKeyboard::Destroy()
{
    static constinit api::InternalCall<void(System::Object*)> destroy("TolvaEngine.TouchScreenKeyboard::Destroy()");
    destroy(this);
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder)
{
    return cilnat::NewObject<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, System::String::New(""));
}
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, System::String::New(""));
}

Ref<System::String> TouchScreenKeyboard::get_text()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.TouchScreenKeyboard::get_text()");
    return Ref<System::String>::FromObject(get(this));
}
void TouchScreenKeyboard::set_text(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.TouchScreenKeyboard::set_text(System.String)");
    set(this, value.Object());
}
void TouchScreenKeyboard::set_hideInput(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
    set(value);
}
bool TouchScreenKeyboard::get_active()
{
    static constinit KeyboardBoolGetter get("TolvaEngine.TouchScreenKeyboard::get_active()");
    return get(this);
}
void TouchScreenKeyboard::set_active(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.TouchScreenKeyboard::set_active(System.Boolean)");
    set(this, value);
}
bool TouchScreenKeyboard::get_done()
{
    static constinit KeyboardBoolGetter get("TolvaEngine.TouchScreenKeyboard::get_done()");
    return get(this);
}
bool TouchScreenKeyboard::get_wasCanceled()
{
    static constinit KeyboardBoolGetter get("TolvaEngine.TouchScreenKeyboard::get_wasCanceled()");
    return get(this);
}
bool TouchScreenKeyboard::get_canGetSelection()
{
    static constinit KeyboardBoolGetter get("TolvaEngine.TouchScreenKeyboard::get_canGetSelection()");
    return get(this);
}
RangeInt TouchScreenKeyboard::get_selection()
{
    static constinit api::InternalCall<void(System::Object*, int32_t*, int32_t*)> get(
        "TolvaEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)");
    int32_t start = 0;
    int32_t length = 0;
    get(this, &start, &length);
    return RangeInt(start, length);
}
} // namespace TolvaEngine
