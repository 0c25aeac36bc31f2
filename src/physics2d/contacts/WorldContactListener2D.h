#pragma once
// The listener the 2D world installs on its Box2D world: each call inside the step goes on to
// the manager's contact records.
#include "box2d/b2_world_callbacks.h"

class PhysicsManager2D;

class WorldContactListener2D : public b2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsManager2D& manager) : m_Manager(&manager) {}
    ~WorldContactListener2D() override = default;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    PhysicsManager2D* m_Manager;
};
