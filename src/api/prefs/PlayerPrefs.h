#pragma once
// TolvaEngine.PlayerPrefs: string values under string keys, kept per application across
// runs by the platform's preferences store. Keys and values reach the store unchanged; the
// managed side adds only the empty default of the one-argument get and the exception when
// the store refuses a value.
#include "cilnat/Class.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class PlayerPrefsException : public System::Exception
{
    CIL_CLASS(PlayerPrefsException, System::Exception)
public:
    PlayerPrefsException() {}
    CIL_CONSTRUCTOR(public, explicit PlayerPrefsException, (cilnat::Ref<System::String> error)) : System::Exception(error) {}
};

class PlayerPrefs : public System::Object
{
    CIL_CLASS(PlayerPrefs, System::Object)
public:
    // The message of the exception SetString raises when the store refuses a value.
    static constexpr const char* kRefusedMessage = "Could not store preference value";

    // True when the store kept the value.
    CIL_STATIC_METHOD(private, bool, TrySetSetString, (cilnat::Ref<System::String> key, cilnat::Ref<System::String> value));
    // Raises PlayerPrefsException when the store refuses; the store is then unchanged.
    CIL_STATIC_METHOD(public, void, SetString, (cilnat::Ref<System::String> key, cilnat::Ref<System::String> value));
    // The stored string, or defaultValue when the key is absent or holds no string.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, GetString,
                      (cilnat::Ref<System::String> key, cilnat::Ref<System::String> defaultValue));
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, GetString, (cilnat::Ref<System::String> key))
    {
        return GetString(key, System::String::New(""));
    }
    CIL_STATIC_METHOD(public, bool, HasKey, (cilnat::Ref<System::String> key));
    CIL_STATIC_METHOD(public, void, DeleteKey, (cilnat::Ref<System::String> key));
    CIL_STATIC_METHOD(public, void, DeleteAll, ());
    // Writes the store out now.
    CIL_STATIC_METHOD(public, void, Save, ());
};
} // namespace TolvaEngine
