#pragma once
// A bullet kept in a class-wide pool: a shooter takes a parked (inactive) bullet and sends it
// flying instead of creating one, and a bullet parks itself instead of being destroyed. A
// bullet is in the pool from its Awake to its OnDestroy.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace Game
{
using cilnat::Ref;

class PooledBullet : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PooledBullet, TolvaEngine::MonoBehaviour)
public:
    using BulletList = System::Collections::Generic::List<Ref<PooledBullet>>;

    PooledBullet() {}
    // Every bullet that woke and is not destroyed; absent while there is none.
    CIL_STATIC_FIELD(public, Ref<BulletList>, pool);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameInvisible, ()) { Deactivate(); }
    // Reached by name: parks the bullet.
    CIL_METHOD(public, void, Deactivate, ());

    // Sends the first parked bullet of the pool flying from the position at the angles; none
    // when every bullet flies or the pool is absent.
    CIL_STATIC_METHOD(public, Ref<PooledBullet>, Spawn, (TolvaEngine::Vector3 position, TolvaEngine::Vector3 eulerAngles));
};
} // namespace Game
