#pragma once
// TolvaEngine.TouchScreenKeyboard: the platform's on-screen keyboard, held as a pointer to the
// native keyboard the engine creates. Once the native keyboard is gone (destroyed, finalized)
// every accessor answers as for a missing keyboard; the bindings see to that.
#include "api/math/Ray.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
// The layouts; the value travels to the platform keyboard as an unsigned integer.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// What the constructor hands the engine: the keyboard type, then four flags as 0 or 1.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    CIL_VALUE_TYPE(TouchScreenKeyboard_InternalConstructorHelperArguments)
    CIL_FIELD(public, uint32_t, keyboardType) = 0;
    CIL_FIELD(public, uint32_t, autocorrection) = 0;
    CIL_FIELD(public, uint32_t, multiline) = 0;
    CIL_FIELD(public, uint32_t, secure) = 0;
    CIL_FIELD(public, uint32_t, alert) = 0;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20,
              "the keyboard's arguments are five unsigned 32-bit integers");

class TouchScreenKeyboard : public System::Object
{
    CIL_CLASS(TouchScreenKeyboard, System::Object)
public:
    CIL_FIELD(internal, void*, m_Ptr);

public:
    TouchScreenKeyboard() {}
    CIL_CONSTRUCTOR(public, TouchScreenKeyboard,
                    (cilnat::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                     bool secure, bool alert, cilnat::Ref<System::String> textPlaceholder));
    // Destroy, then the base finalizer, which runs also when Destroy raises.
    void Finalize() override;
    // Frees the native keyboard, if any, and clears m_Ptr; a second call does nothing.
    CIL_METHOD(public, void, Destroy, ());

    // True exactly on the platforms that have an on-screen keyboard.
    CIL_STATIC_METHOD(public, bool, get_isSupported, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<TouchScreenKeyboard>, Open,
                      (cilnat::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                       bool secure, bool alert, cilnat::Ref<System::String> textPlaceholder));
    CIL_STATIC_METHOD(public, cilnat::Ref<TouchScreenKeyboard>, Open,
                      (cilnat::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                       bool secure));
    CIL_STATIC_METHOD(public, cilnat::Ref<TouchScreenKeyboard>, Open,
                      (cilnat::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline));

    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ());
    CIL_METHOD(public, void, set_text, (cilnat::Ref<System::String> value));
    CIL_STATIC_METHOD(public, void, set_hideInput, (bool value));
    CIL_METHOD(public, bool, get_active, ());
    CIL_METHOD(public, void, set_active, (bool value));
    CIL_METHOD(public, bool, get_done, ());
    CIL_METHOD(public, bool, get_wasCanceled, ());
    CIL_METHOD(public, bool, get_canGetSelection, ());
    CIL_METHOD(public, RangeInt, get_selection, ());

    CIL_PROPERTY(isSupported, get_isSupported, );
    CIL_PROPERTY(text, get_text, set_text);
    CIL_PROPERTY(hideInput, , set_hideInput);
    CIL_PROPERTY(active, get_active, set_active);
    CIL_PROPERTY(done, get_done, );
    CIL_PROPERTY(wasCanceled, get_wasCanceled, );
    CIL_PROPERTY(canGetSelection, get_canGetSelection, );
    CIL_PROPERTY(selection, get_selection, );

private:
    // The engine creates the native keyboard and stores it in m_Ptr.
    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                                                       cilnat::Ref<System::String> text, cilnat::Ref<System::String> textPlaceholder);
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::TouchScreenKeyboard, m_Ptr, 16)
