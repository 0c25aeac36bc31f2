/*
 * Forwards Box2D's four contact callbacks unchanged to the contact records of the manager. The
 * listener keeps just a plain pointer to that manager, which therefore has to outlive the
 * installed listener.
 */
#include "physics2d/contacts/WorldContactListener2D.h"

#include "physics2d/world/PhysicsManager2D.h"

void WorldContactListener2D::BeginContact(b2Contact* contact) { m_Manager->GetContacts().BeginContact(contact); }
void WorldContactListener2D::EndContact(b2Contact* contact) { m_Manager->GetContacts().EndContact(contact); }

void WorldContactListener2D::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    m_Manager->GetContacts().PreSolve(contact, oldManifold);
}

void WorldContactListener2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    m_Manager->GetContacts().PostSolve(contact, impulse);
}
