#pragma once
// An object that survives scene loads; the last one woken is the instance.
#include "api/components/MonoBehaviour.h"
#include "api/objects/Object.h"

namespace Game
{
class PersistentSingleton : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PersistentSingleton, TolvaEngine::MonoBehaviour)
public:
    PersistentSingleton() {}

    CIL_STATIC_FIELD(public, cilnat::Ref<PersistentSingleton>, Instance);

    CIL_METHOD(public, void, Awake, ())
    {
        TolvaEngine::Object::DontDestroyOnLoad(get_gameObject());
        Instance = this;
    }
};
} // namespace Game
