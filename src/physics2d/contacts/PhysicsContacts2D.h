#pragma once
// The contact side of the 2D world: which collider pairs may touch, one record per touching
// pair across the Box2D contacts of that pair, and the collision and trigger messages made
// from the changes of those records at the end of a step. Also the pairs scripts told never
// to collide. Box2D calls the filter and the listener inside the step; the messages go out
// after the records are up to date. Main thread only.
#include <cstdint>

#include "core/containers/OpenHashMap.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Vector2f.h"

class Collider2D;
class Rigidbody2D;
class b2Fixture;
class b2Body;
class b2Contact;
struct b2Manifold;
struct b2ContactImpulse;
class GameObject;

// Two colliders, the one with the smaller instance ID first.
struct ColliderPair2D
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;

    static ColliderPair2D Make(Collider2D* a, Collider2D* b);
    bool Contains(const Collider2D* c) const { return first == c || second == c; }
    bool operator==(const ColliderPair2D& o) const { return first == o.first && second == o.second; }
};

// Robert Jenkins' integer hash of the first instance ID with the second mixed in.
struct ColliderPairHash2D
{
    uint32_t operator()(const ColliderPair2D& pair) const;
};
uint32_t HashColliderPair2D(int32_t firstID, int32_t secondID);

struct ContactEntry2D
{
    bool ended = false;
    bool enabled = false;
    b2Fixture* firstFixture = nullptr;
    b2Fixture* secondFixture = nullptr;
    int32_t firstChildIndex = 0;
    int32_t secondChildIndex = 0;
    int32_t pointCount = 0;
    Vector2f normal{0.0f, 0.0f};          // from the second collider towards the first
    Vector2f points[2];
    Vector2f relativeVelocities[2];       // second body's velocity minus the first's
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

struct ContactRecord2D
{
    enum State : int32_t { kNone = 0, kEnter = 1, kExit = 2, kEnterExit = 3, kStay = 4 };

    dynamic_array<ContactEntry2D> contacts{kMemPhysics2D};
    int32_t state = kNone;
    int32_t touchingCount = 0;
    Rigidbody2D* firstBody = nullptr;
    Rigidbody2D* secondBody = nullptr;
    Collider2D* firstCollider = nullptr;
    Collider2D* secondCollider = nullptr;
    bool enabled = false;
    bool trigger = false;
    bool pendingRefresh = false;
    // The instance IDs of the four (deliveries look them up again: receivers run scripts),
    // and the Box2D bodies whose sleep decides the Stay messages.
    int32_t firstColliderID = 0;
    int32_t secondColliderID = 0;
    int32_t firstBodyID = 0;
    int32_t secondBodyID = 0;
    b2Body* firstBox2DBody = nullptr;
    b2Body* secondBox2DBody = nullptr;
    // The GameObjects of the four (a component never changes its GameObject).
    GameObject* firstObject = nullptr;
    GameObject* secondObject = nullptr;
    GameObject* firstBodyObject = nullptr;
    GameObject* secondBodyObject = nullptr;
    // Only in the copies made for delivery: the collider whose GameObject is messaged.
    Collider2D* receiver = nullptr;
};

// What a script reads from a collision message: instance IDs, the other side's velocity
// relative to the receiver, and whether the contact is enabled.
struct Collision2DData
{
    int32_t colliderID = 0;
    int32_t otherColliderID = 0;
    int32_t rigidbodyID = 0;
    int32_t otherRigidbodyID = 0;
    Vector2f relativeVelocity{0.0f, 0.0f};
    bool enabled = false;
};

struct ContactPoint2DData
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t colliderID;
    int32_t otherColliderID;
    int32_t rigidbodyID;
    int32_t otherRigidbodyID;
    int32_t enabled;
};

class PhysicsContacts2D
{
public:
    typedef OpenHashMap<ColliderPair2D, ContactRecord2D, ColliderPairHash2D> ContactMap;
    typedef OpenHashMap<ColliderPair2D, int32_t, ColliderPairHash2D> IgnoreSet;

    PhysicsContacts2D();

    // What the world's contact filter and listener forward to, inside the step.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
    void BeginContact(b2Contact* contact);
    void EndContact(b2Contact* contact);
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold);
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse);

    // Brings the records up to date (only those of `collider` when given) and, with send,
    // delivers their messages.
    void UpdateContactCallbacks(Collider2D* collider, bool send);
    void RemoveContacts(const Collider2D& collider);
    void MarkContactsForRefresh(const Collider2D& collider);
    void RemoveIgnoredCollisions(const Collider2D& collider);
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool IsCollisionIgnored(Collider2D* a, Collider2D* b);
    // Clears the state of message copies not yet delivered that involve the collider or the
    // body (used while "m_ChangeStopsCallbacks" is on).
    void StopPendingCallbacks(const void* colliderOrBody);
    void Clear();
    // A body going away: records stop pointing at it.
    void ForgetBody(const Rigidbody2D& body);

    // The values a collision message's receiver reads.
    static Collision2DData MakeCollision2D(const ContactRecord2D& copy);
    // Every contact point of the pair, from `collider`'s side; empty when there is none.
    void CreateCollisionContacts(Collider2D* collider, Collider2D* otherCollider, Rigidbody2D* rigidbody,
                                 Rigidbody2D* otherRigidbody, bool enabled, dynamic_array<ContactPoint2DData>& out);

    ContactMap& GetContactMap() { return m_Contacts; }
    const ContactRecord2D* FindRecord(Collider2D* a, Collider2D* b);

private:
    void SendContactMessages(dynamic_array<ContactRecord2D>& copies);
    ContactRecord2D* FindRecord(const ColliderPair2D& pair);
    ContactEntry2D* FindEntry(ContactRecord2D& record, b2Contact* contact, bool fixtureAIsFirst);

    ContactMap m_Contacts;
    IgnoreSet m_Ignored;
    // The copies being delivered, so a receiver's change can stop the ones still pending.
    dynamic_array<ContactRecord2D>* m_Delivering;
    size_t m_DeliveringIndex;
};
