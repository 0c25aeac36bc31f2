#pragma once
// SaveKitReflection: the type queries and member access the saving of members known only
// at run time uses with the writer's and reader's untyped bodies.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace savekit
{
using cilnat::Ref;

class SaveKitReflection : public System::Object
{
    CIL_CLASS(SaveKitReflection, System::Object)
public:
    // 124 for a type that is no collection, 81 for an array, else the code of the generic
    // collection (dictionary, list, hash set, queue, stack); 124 for other generic types.
    CIL_STATIC_METHOD(public, uint8_t, GetCollectionCode, (Ref<System::Type> type));
    // An array, or a type with generic arguments.
    CIL_STATIC_METHOD(public, bool, IsCollectionType, (Ref<System::Type> type));
    // The named field's value, or the named property's through its getter; null when the
    // object has no such member.
    CIL_STATIC_METHOD(public, Ref<System::Object>, GetMemberValue, (Ref<System::Object> target, Ref<System::String> name, bool isProperty));
    // False when the object has no such member.
    CIL_STATIC_METHOD(public, bool, SetMemberValue, (Ref<System::Object> target, Ref<System::String> name, Ref<System::Object> value, bool isProperty));
    // A new object of the closed generic type, by its parameterless constructor; null, logged,
    // for a collection of an element type the kit cannot hold.
    CIL_STATIC_METHOD(public, Ref<System::Object>, CreateGenericInstance, (Ref<System::Type> definition, Ref<System::Type> argument));
    CIL_STATIC_METHOD(public, Ref<System::Object>, CreateGenericInstance, (Ref<System::Type> definition, Ref<System::Type> keyArgument, Ref<System::Type> valueArgument));
    CIL_STATIC_METHOD(public, bool, IsAssignableFrom, (Ref<System::Type> target, Ref<System::Type> source));
    CIL_STATIC_METHOD(public, bool, IsGenericType, (Ref<System::Type> type));
    CIL_STATIC_METHOD(public, Ref<cilnat::Array<Ref<System::Type>>>, GetGenericArguments, (Ref<System::Type> type));
};
} // namespace savekit
