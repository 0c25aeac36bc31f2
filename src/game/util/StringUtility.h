#pragma once
// Text helpers of the game's scripts.
#include "cilnat/Class.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/String.h"

namespace Game
{
class StringUtility : public System::Object
{
    CIL_CLASS(StringUtility, System::Object)
public:
    StringUtility() {}
    // The last n characters; ArgumentOutOfRangeException when the text is shorter.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, Right, (cilnat::Ref<System::String> text, int32_t n));
    // The camel-case words of the text in lower case, joined by the word separator.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, SplitWords, (cilnat::Ref<System::String> text));
    // The first character in upper case, the rest unchanged; ArgumentOutOfRangeException for the
    // empty text.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, Capitalize, (cilnat::Ref<System::String> text));

    // The value of the enum E the text names (case-sensitive unless ignoreCase).
    template<class E>
    static E ToEnum(cilnat::Ref<System::String> text, bool ignoreCase = false)
    {
        cilnat::Ref<System::Object> value = System::EnumOps::Parse(System::TypeOps::Of<E>(), text, ignoreCase);
        if (value == nullptr)
            return E{};
        return cilnat::Unbox<E>(value);
    }
};
} // namespace Game
