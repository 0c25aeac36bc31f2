#pragma once
// The value as exactly the class a serializer handles: engine object serializers take no
// subclass, and another class raises InvalidCastException naming both.
#include "cilnat/Class.h"

namespace savekit
{
template<class C>
cilnat::Ref<C> ExactlyOf(const cilnat::Ref<System::Object>& value)
{
    if (value.Get() != nullptr && value->GetClass() != cilnat::ClassOf<C>())
        cilnat::RaiseInvalidCast(value->GetClass(), cilnat::ClassOf<C>());
    return cilnat::Cast<C>(value);
}
} // namespace savekit
