#pragma once
// TolvaEngine.ScriptableObject: the base of script-defined assets. Its constructor makes the
// native object and binds this handle to it; assets made from a type go through the
// engine's CreateInstanceFromType, which binds before any constructor runs (the create
// binding then leaves the bound handle alone).
#include "api/objects/Object.h"

namespace TolvaEngine
{
class ScriptableObject : public Object
{
    CIL_CLASS(ScriptableObject, Object)
public:
    ScriptableObject();

    CIL_STATIC_METHOD(public, cilnat::Ref<ScriptableObject>, CreateInstance, (cilnat::Ref<System::Type> type))
    {
        return CreateInstanceFromType(type);
    }
    // One shared body: the result cast to T (null passes, another class raises
    // InvalidCastException).
    template<class T>
    static cilnat::Ref<T> CreateInstance()
    {
        return CastTo<T>(CreateInstance(System::TypeOps::Of<T>()).Object());
    }

    CIL_STATIC_METHOD(private, void, Internal_CreateScriptableObject, (cilnat::Ref<ScriptableObject> self));
    CIL_STATIC_METHOD(private, cilnat::Ref<ScriptableObject>, CreateInstanceFromType, (cilnat::Ref<System::Type> type));
};
} // namespace TolvaEngine
