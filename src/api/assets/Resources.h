#pragma once
// TolvaEngine.Resources: assets the build placed in resource folders, by path (backslashes
// and forward slashes alike), and the engine's built-in assets. A game object found at a path
// asked for as a component type gives that component.
#include "api/async/AsyncOperation.h"
#include "api/objects/Object.h"

namespace TolvaEngine
{
class Resources : public System::Object
{
    CIL_CLASS(Resources, System::Object)
public:
    // Any engine object at the path.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::Object>, Load, (cilnat::Ref<System::String> path));
    // The first resource at the path of the type (or derived from it); null when none.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::Object>, Load, (cilnat::Ref<System::String> path, cilnat::Ref<System::Type> systemTypeInstance));
    // Every such resource in the folder; empty when none. A null path raises
    // ArgumentException "Input path is null.".
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Object>>>, LoadAll,
                      (cilnat::Ref<System::String> path, cilnat::Ref<System::Type> systemTypeInstance));
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::Object>, GetBuiltinResource, (cilnat::Ref<System::Type> type, cilnat::Ref<System::String> path));
    // Starts the collection of assets nothing refers to; the operation finishes with it.
    CIL_STATIC_METHOD(public, cilnat::Ref<AsyncOperation>, UnloadUnusedAssets, ());
    // One shared body: the result cast to T (null passes, another class raises
    // InvalidCastException).
    template<class T>
    static cilnat::Ref<T> GetBuiltinResource(cilnat::Ref<System::String> path)
    {
        return TolvaEngine::Object::CastTo<T>(GetBuiltinResource(System::TypeOps::Of<T>(), path).Object());
    }
};
} // namespace TolvaEngine
