#pragma once
// Wakes the objects it lists the first time the player touches it; the player leaves itself in
// `player`.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class Activator : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Activator, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    Activator() {}

    // Made active by the first Activate.
    CIL_FIELD(public, cilnat::Ref<Objects>, targets);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_RUNTIME_FIELD(public, bool, done) = false;

    CIL_METHOD(public, void, Activate, ());
};
} // namespace Game
