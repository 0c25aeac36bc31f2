#pragma once
// TolvaEngine.AttributeHelperEngine: the engine's four questions about a script class, asked
// by class and method name. Three of them walk the class chain from the given class towards
// its bases, stopping before MonoBehaviour, and look only at the attributes each class
// declares itself.
#include "api/objects/Object.h"

namespace TolvaEngine
{
class AttributeHelperEngine : public System::Object
{
    CIL_CLASS(AttributeHelperEngine, System::Object)
public:
    // One-element arrays of the three walked attribute types (kept for the class's callers;
    // the queries do not use them).
    CIL_STATIC_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>>, _disallowMultipleComponentArray);
    CIL_STATIC_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>>, _executeInEditModeArray);
    CIL_STATIC_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>>, _requireComponentArray);
    CIL_CLASS_CONSTRUCTOR();

public:
    // The most-base class of the chain that forbids a second instance, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Type>, GetParentTypeDisallowingMultipleInclusion, (cilnat::Ref<System::Type> type));
    // The required types of the chain: the class's own first, nulls left out; a class right
    // below MonoBehaviour with one attribute gets that attribute's three types as they are.
    // Null when no class of the chain requires anything.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>>, GetRequiredComponents,
                      (cilnat::Ref<System::Type> klass));
    CIL_STATIC_METHOD(public, bool, CheckIsEditorScript, (cilnat::Ref<System::Type> klass));
    // The order of the class's DefaultExecutionOrder, inherited ones included; 0 without one.
    CIL_STATIC_METHOD(public, int32_t, GetDefaultExecutionOrderFor, (cilnat::Ref<System::Type> klass));

    // The first attribute of type T the class carries, inherited ones included, or null.
    // NullReferenceException for a null class.
    template<class T>
    static cilnat::Ref<T> GetCustomAttributeOfType(cilnat::Ref<System::Type> klass)
    {
        return cilnat::Ref<T>::FromObject(FirstCustomAttribute(klass, cilnat::ClassOf<T>()));
    }

private:
    AttributeHelperEngine() {}
    static System::Object* FirstCustomAttribute(cilnat::Ref<System::Type> klass, cilnat::ClassInfo* attributeClass);
};
} // namespace TolvaEngine
