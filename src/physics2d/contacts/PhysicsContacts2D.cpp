/*
 * Folds Box2D's per-fixture contacts into one record per collider pair, then turns the changes of
 * those records into collision and trigger messages. Inside the step, ShouldCollide filters pairs,
 * BeginContact and EndContact count touching contacts and move the record's state, and PreSolve
 * and PostSolve fill in its contact points. After the step, UpdateContactCallbacks copies the
 * records worth reporting and advances or erases the originals, and then SendContactMessages runs
 * receivers over the copies. Receivers may change or destroy objects, so m_Delivering and
 * m_DeliveringIndex let StopPendingCallbacks and ForgetBody reach the batch being sent. Pairs are
 * ordered by instance ID, which gives stored normals and velocities a fixed direction that readers
 * flip as needed.
 */
#include "physics2d/contacts/PhysicsContacts2D.h"

#include "box2d/b2_body.h"
#include "box2d/b2_collision.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_world_callbacks.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/type/TypeManager.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/settings/Physics2DSettings.h"

namespace
{
// Null for a fixture that belongs to no collider; the filter and the listener functions check for
// that before they form a pair.
Collider2D* ColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

Vector2f ToVector(const b2Vec2& v) { return Vector2f(v.x, v.y); }

int32_t IDOf(const Object* o) { return o != nullptr ? o->GetInstanceID() : 0; }

// A body without a Box2D body counts as awake.
bool IsAwake(const Rigidbody2D* body, const b2Body* box2DBody)
{
    // No Rigidbody2D counts as asleep, so between a body and a bare collider the body alone
    // decides whether Stay goes out.
    return body != nullptr && (box2DBody == nullptr || box2DBody->IsAwake());
}

// Only a kinematic body can answer true; for a static or dynamic one the owner's setting is not
// even read.
bool FullKinematicContacts(b2Body* body)
{
    if (body->GetType() != b2_kinematicBody)
        return false;
    const Rigidbody2D* owner = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
    return owner != nullptr && owner->GetUseFullKinematicContacts();
}

// The GameObject of the component registered under the ID, when it is still the one the copy
// was made with; else null. An inactive GameObject still hears: a collider deactivated while
// touching sends its Exit messages to both sides.
GameObject* LiveObjectOf(int32_t id, const Tolva::Component* expected)
{
    // ID 0 is what IDOf gives for no component. `expected` may dangle by now, so it is
    // dereferenced only after the ID and pointer have been checked together.
    if (id == 0 || !IsObjectAlive(id, expected))
        return nullptr;
    return expected->GetGameObjectPtr();
}
// The message a copy in `state` sends.
MessageIdentifier& MessageFor(bool trigger, int32_t state)
{
    // Whatever is neither Enter nor Exit maps to Stay, so kEnterExit has to be split into its two
    // halves before it gets here.
    if (trigger)
        return state == ContactRecord2D::kEnter ? kOnTriggerEnter2D : state == ContactRecord2D::kExit ? kOnTriggerExit2D : kOnTriggerStay2D;
    return state == ContactRecord2D::kEnter ? kOnCollisionEnter2D : state == ContactRecord2D::kExit ? kOnCollisionExit2D : kOnCollisionStay2D;
}

// Within one update, whether any class can take each of the six messages (asked once per
// message: classes and their handlers are fixed while the engine runs). A copy whose
// messages no object can receive is never made, so its targets are never looked at.
class MessageReach
{
public:
    bool Any(bool trigger, int32_t state)
    {
        // Worth a copy when either half can be heard. The half nobody handles is dropped later by
        // WillHandleMessage.
        if (state == ContactRecord2D::kEnterExit)
            return Any(trigger, ContactRecord2D::kEnter) || Any(trigger, ContactRecord2D::kExit);
        int8_t& known = m_Known[trigger ? 1 : 0][state == ContactRecord2D::kEnter ? 0 : state == ContactRecord2D::kExit ? 1 : 2];
        if (known < 0)
            known = CanAnyObjectHandleMessage(MessageFor(trigger, state)) ? 1 : 0;
        return known != 0;
    }

private:
    // Row 0 is collision, row 1 trigger; the columns are Enter, Exit and Stay. -1 means not asked
    // yet, so a trigger's Exit is cached in m_Known[1][1].
    int8_t m_Known[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
};

// The copy a delivery works on. Trigger messages never read the contact points, so a
// trigger's copy leaves them out.
ContactRecord2D& AddDeliveryCopy(dynamic_array<ContactRecord2D>& copies, ContactRecord2D& record)
{
    if (!record.trigger)
        return copies.emplace_back(record);
    // The points are moved aside so that emplace_back copies the record without them, then handed
    // back, which leaves the map's record as it was.
    dynamic_array<ContactEntry2D> points(std::move(record.contacts));
    ContactRecord2D& copy = copies.emplace_back(record);
    record.contacts = std::move(points);
    // Refers into `copies`, so it holds only until a later append makes the array grow.
    return copy;
}
} // namespace

uint32_t HashColliderPair2D(int32_t firstID, int32_t secondID)
{
    // Unsigned, so that negative IDs can be shifted and the sums wrap modulo 2^32. The two IDs are
    // mixed differently, so swapping them changes the hash; callers must pass them in pair order.
    const uint32_t a = uint32_t(firstID);
    const uint32_t b = uint32_t(secondID);
    uint32_t h = (a + 0x7ed55d16u) + (a << 12);
    h = (h ^ 0xc761c23cu ^ b) ^ (h >> 19);
    const uint32_t x = (h + 0x165667b1u) + (h << 5);
    return (x + 0xd3a2646cu) ^ (x << 9);
}

// Reads the IDs through the pointers, so both colliders must still be alive when a pair is looked
// up or inserted.
uint32_t ColliderPairHash2D::operator()(const ColliderPair2D& pair) const
{
    return HashColliderPair2D(pair.first->GetInstanceID(), pair.second->GetInstanceID());
}

// Gives both orders the same key: colliders with IDs 7 and 3 become {3, 7} whichever comes as `a`.
// Neither may be null.
ColliderPair2D ColliderPair2D::Make(Collider2D* a, Collider2D* b)
{
    return a->GetInstanceID() <= b->GetInstanceID() ? ColliderPair2D{a, b} : ColliderPair2D{b, a};
}

PhysicsContacts2D::PhysicsContacts2D() : m_Contacts(kMemPhysics2D), m_Ignored(kMemPhysics2D), m_Delivering(nullptr), m_DeliveringIndex(0) {}

// ---------------------------------------------------------------------------------------
bool PhysicsContacts2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    // Fixtures that belong to no collider follow Box2D's own filtering.
    if (a == nullptr || b == nullptr)
        return b2ContactFilter().ShouldCollide(fixtureA, fixtureB);
    // From here on each test can only reject; a pair collides when none of them does.
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    // With no dynamic body, a pair still passes when a kinematic side wants full contacts or a
    // fixture is a sensor. Static against plain kinematic is rejected when both are solid, but let
    // through when one is a sensor, so triggers still fire.
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
        if (!FullKinematicContacts(bodyA) && !FullKinematicContacts(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    // An effector that decides the contact replaces the layer matrix: the layers are not looked at
    // for such a pair. Ignored pairs are still rejected below.
    if (EffectorDecidesContact(*a, *b))
    {
        if (!EffectorShouldCollide(*a, *b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        const GameObject* goA = a->GetGameObjectPtr();
        const GameObject* goB = b->GetGameObjectPtr();
        if (goA != nullptr && goB != nullptr && settings->GetIgnoreLayerCollision(int(goA->GetLayer()), int(goB->GetLayer())))
            return false;
    }
    return !IsCollisionIgnored(a, b);
}

// The pair's first Box2D contact creates the record in state Enter. Further ones, from other
// fixtures or child shapes, raise touchingCount and may reopen a state that EndContact had closed.
void PhysicsContacts2D::BeginContact(b2Contact* contact)
{
    EffectorBeginContact(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const ColliderPair2D pair = ColliderPair2D::Make(a, b);
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    // For a pair already in the map this yields the existing entry, and the blank record goes
    // unused.
    auto [entry, inserted] = m_Contacts.insert(pair, ContactRecord2D());
    ContactRecord2D* record = &entry->value;
    if (inserted)
    {
        record->contacts.reserve(4);
        record->touchingCount = 1;
        record->enabled = contact->IsEnabled();
        record->state = ContactRecord2D::kEnter;
        record->trigger = trigger;
        record->firstCollider = pair.first;
        record->secondCollider = pair.second;
        record->firstBody = pair.first->GetAttachedRigidbody(false);
        record->secondBody = pair.second->GetAttachedRigidbody(false);
        // IDs and GameObjects are taken now, while everything is alive, so that a delivery can
        // later find its targets without touching a component that may be gone.
        record->firstColliderID = pair.first->GetInstanceID();
        record->secondColliderID = pair.second->GetInstanceID();
        record->firstBodyID = IDOf(record->firstBody);
        record->secondBodyID = IDOf(record->secondBody);
        record->firstBox2DBody = record->firstBody != nullptr ? record->firstBody->GetBody() : nullptr;
        record->secondBox2DBody = record->secondBody != nullptr ? record->secondBody->GetBody() : nullptr;
        record->firstObject = pair.first->GetGameObjectPtr();
        record->secondObject = pair.second->GetGameObjectPtr();
        record->firstBodyObject = record->firstBody != nullptr ? record->firstBody->GetGameObjectPtr() : nullptr;
        record->secondBodyObject = record->secondBody != nullptr ? record->secondBody->GetGameObjectPtr() : nullptr;
        return;
    }
    record->trigger = trigger;
    ++record->touchingCount;
    if (record->pendingRefresh)
    {
        // During a refresh the pair counts as touching throughout. The recreated contact inherits
        // the enabled flag the record had, and the state stays as MarkContactsForRefresh set it.
        if (record->enabled)
        {
            contact->SetKeepDisabled(false);
            contact->SetEnabled(true);
        }
        else
            contact->SetKeepDisabled(true);
        return;
    }
    record->enabled = contact->IsEnabled();
    // The pair parted and met again before an update, so the Exit is taken back. For a resting
    // pair the count goes 1, 0, 1 and the state Stay, Exit, Stay, with no Exit or Enter sent;
    // EnterExit falls back to a plain Enter.
    if (record->state == ContactRecord2D::kExit)
        record->state = ContactRecord2D::kStay;
    else if (record->state == ContactRecord2D::kEnterExit)
        record->state = ContactRecord2D::kEnter;
}

// Maps Box2D's A and B to the record's first and second before comparing. The child indices are
// part of the match because a chain shape has one child per edge, so several contacts can share
// both fixtures.
ContactEntry2D* PhysicsContacts2D::FindEntry(ContactRecord2D& record, b2Contact* contact, bool fixtureAIsFirst)
{
    b2Fixture* first = fixtureAIsFirst ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* second = fixtureAIsFirst ? contact->GetFixtureB() : contact->GetFixtureA();
    const int32_t firstChild = fixtureAIsFirst ? contact->GetChildIndexA() : contact->GetChildIndexB();
    const int32_t secondChild = fixtureAIsFirst ? contact->GetChildIndexB() : contact->GetChildIndexA();
    for (ContactEntry2D& entry : record.contacts)
        if (entry.firstFixture == first && entry.secondFixture == second && entry.firstChildIndex == firstChild &&
            entry.secondChildIndex == secondChild)
            return &entry;
    return nullptr;
}

// Box2D calls this before solving a touching contact, but not for sensors, so a trigger's record
// gets no entries here.
void PhysicsContacts2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    // Box2D enables a contact again each time it updates it, so one that is kept disabled must be
    // switched off anew here. The effector is not asked about such a contact.
    if (contact->IsKeptDisabled())
        contact->SetEnabled(false);
    else
        EffectorPreSolve(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const ColliderPair2D pair = ColliderPair2D::Make(a, b);
    ContactRecord2D* record = FindRecord(pair);
    if (record == nullptr)
        return;
    const bool aIsFirst = pair.first == a;
    ContactEntry2D* entry = FindEntry(*record, contact, aIsFirst);
    if (entry == nullptr)
    {
        // First time this contact is solved: the entry's identity is stored in record order, the
        // order FindEntry compares in.
        entry = &record->contacts.emplace_back();
        entry->firstFixture = aIsFirst ? contact->GetFixtureA() : contact->GetFixtureB();
        entry->secondFixture = aIsFirst ? contact->GetFixtureB() : contact->GetFixtureA();
        entry->firstChildIndex = aIsFirst ? contact->GetChildIndexA() : contact->GetChildIndexB();
        entry->secondChildIndex = aIsFirst ? contact->GetChildIndexB() : contact->GetChildIndexA();
    }
    // Read after the effector had its say. With several contacts in the pair, the record shows the
    // flag of the one handled last.
    record->enabled = entry->enabled = contact->IsEnabled();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // Box2D's world normal points from A to B, the entry's from second to first. With A first on
    // the left, (1, 0) is stored as (-1, 0).
    const b2Vec2 normal = aIsFirst ? -world.normal : world.normal;
    entry->normal = ToVector(normal);
    // An entry is reused from step to step, so slots at or beyond pointCount may hold old values;
    // readers must stop at pointCount.
    entry->pointCount = contact->GetManifold()->pointCount;
    const b2Body* firstBody = entry->firstFixture->GetBody();
    const b2Body* secondBody = entry->secondFixture->GetBody();
    for (int32_t i = 0; i < entry->pointCount && i < 2; ++i)
    {
        const b2Vec2& p = world.points[i];
        entry->points[i] = ToVector(p);
        entry->separations[i] = world.separations[i];
        // Taken at the contact point, so spin counts too, and before the solver changes the
        // velocities. First moving at (2, 0) and second at (-1, 0) gives (-3, 0).
        entry->relativeVelocities[i] = ToVector(secondBody->GetLinearVelocityFromWorldPoint(p) - firstBody->GetLinearVelocityFromWorldPoint(p));
    }
}

// Impulses are known only once the solver has run, so they are added to the entry PreSolve made; a
// contact without an entry is skipped. A later report for the same contact overwrites the earlier
// one.
void PhysicsContacts2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const ColliderPair2D pair = ColliderPair2D::Make(a, b);
    ContactRecord2D* record = FindRecord(pair);
    ContactEntry2D* entry = record != nullptr ? FindEntry(*record, contact, pair.first == a) : nullptr;
    if (entry == nullptr)
        return;
    for (int32_t i = 0; i < impulse->count && i < 2; ++i)
    {
        entry->normalImpulses[i] = impulse->normalImpulses[i];
        entry->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

void PhysicsContacts2D::EndContact(b2Contact* contact)
{
    EffectorEndContact(contact);
    // Undoes what BeginContact or PreSolve may have set, so that the contact does not stay
    // disabled when it next touches. This comes before the collider check and so covers all
    // fixtures.
    contact->SetKeepDisabled(false);
    contact->SetEnabled(true);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const ColliderPair2D pair = ColliderPair2D::Make(a, b);
    ContactRecord2D* record = FindRecord(pair);
    if (record == nullptr)
        return;
    --record->touchingCount;
    if (!record->trigger)
        if (ContactEntry2D* entry = FindEntry(*record, contact, pair.first == a))
        {
            // The Enter has not been sent yet and should still carry these points, so the entry is
            // only marked; UpdateContactCallbacks drops it after copying the record. In other
            // states it goes at once, with the last entry filling its place.
            if (record->state == ContactRecord2D::kEnter || record->state == ContactRecord2D::kEnterExit)
                entry->ended = true;
            else
            {
                *entry = record->contacts.back();
                record->contacts.pop_back();
            }
        }
    // The pair's last contact is gone. Stay becomes Exit, while an Enter not yet reported becomes
    // EnterExit so that a brief touch still sends both messages. While a refresh is pending the
    // state is left for UpdateContactCallbacks to settle.
    if (record->touchingCount <= 0 && !record->pendingRefresh)
    {
        if (record->state == ContactRecord2D::kStay)
            record->state = ContactRecord2D::kExit;
        else if (record->state == ContactRecord2D::kEnter)
            record->state = ContactRecord2D::kEnterExit;
    }
}

// ---------------------------------------------------------------------------------------
void PhysicsContacts2D::UpdateContactCallbacks(Collider2D* collider, bool send)
{
    // Messages are sent from copies after the loop, because a receiver may change the map that the
    // loop is walking.
    dynamic_array<ContactRecord2D> copies(kMemTempAlloc);
    // The few extra slots leave room for the Exit copies that EnterExit records add.
    if (send)
        copies.reserve(size_t(m_Contacts.size()) + 8);
    MessageReach reach;
    m_Contacts.ForEach([&](ContactMap::Bucket& bucket) {
        ContactRecord2D& record = bucket.value;
        if (collider != nullptr && !bucket.key.Contains(collider))
            return;
        if (record.pendingRefresh)
        {
            // The refresh ends here. If nothing touched again the pair gets its Exit; otherwise it
            // goes on as Stay, as though the contact had not been rebuilt.
            record.pendingRefresh = false;
            if (record.touchingCount == 0)
                record.state = ContactRecord2D::kExit;
        }
        ContactRecord2D* copy = nullptr;
        // A Stay is copied only while at least one side is awake, so sleeping pairs fall silent;
        // Enter and Exit go out regardless of sleep.
        if (send && record.state != ContactRecord2D::kNone && reach.Any(record.trigger, record.state) &&
            (record.state != ContactRecord2D::kStay || IsAwake(record.firstBody, record.firstBox2DBody) ||
             IsAwake(record.secondBody, record.secondBox2DBody)))
            copy = &AddDeliveryCopy(copies, record);
        // Ended entries were kept only for the copy just made. Walking backwards makes the swap
        // with the last entry work: whatever moves into slot i has already been looked at.
        if (size_t(record.touchingCount) != record.contacts.size())
            for (size_t i = record.contacts.size(); i-- > 0;)
                if (record.contacts[i].ended)
                {
                    record.contacts[i] = record.contacts.back();
                    record.contacts.pop_back();
                }
        // The record advances whether or not a copy was made, so with `send` false an Enter turns
        // into Stay and an Exit is erased without any message.
        switch (record.state)
        {
        case ContactRecord2D::kEnter: record.state = ContactRecord2D::kStay; break;
        case ContactRecord2D::kExit: m_Contacts.EraseBucket(bucket); break;
        case ContactRecord2D::kEnterExit:
            if (copy != nullptr)
            {
                // One copy becomes two, Enter directly followed by an Exit without points. `exit`
                // is a value of its own because push_back may move the array that `copy` points
                // into.
                copy->state = ContactRecord2D::kEnter;
                ContactRecord2D exit = *copy;
                exit.state = ContactRecord2D::kExit;
                exit.contacts.clear();
                exit.touchingCount = 0;
                copies.push_back(std::move(exit));
            }
            m_Contacts.EraseBucket(bucket);
            break;
        default: break;
        }
    });
    if (send && !copies.empty())
        SendContactMessages(copies);
}

void PhysicsContacts2D::SendContactMessages(dynamic_array<ContactRecord2D>& copies)
{
    // Keeps receivers from destroying objects immediately while the batch is under way; the former
    // restrictions return when this goes out of scope.
    RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool stopOnChange = settings != nullptr && settings->GetChangeStopsCallbacks();
    // A receiver can set off another delivery. The outer batch and index are put back at the end,
    // or the outer loop would resume with the wrong position.
    dynamic_array<ContactRecord2D>* outerDelivering = m_Delivering;
    const size_t outerIndex = m_DeliveringIndex;
    m_Delivering = &copies;
    // Every pointer of the copies was alive when they were made, just before this.
    const uint64_t mapChangeCount = GetInstanceIDMapChangeCount();
    // The index is a member so that StopPendingCallbacks can tell which copies are still to come.
    for (m_DeliveringIndex = 0; m_DeliveringIndex < copies.size(); ++m_DeliveringIndex)
    {
        ContactRecord2D& copy = copies[m_DeliveringIndex];
        // Cleared by StopPendingCallbacks before its turn came.
        if (copy.state == ContactRecord2D::kNone)
            continue;
        MessageIdentifier* message = &MessageFor(copy.trigger, copy.state);

        // What each delivery needs, looked up again whenever a receiver has run (receivers
        // run scripts, which may deactivate or destroy anything).
        struct Side
        {
            GameObject* colliderObject;
            GameObject* extraObject; // the body's GameObject when it is another one
        };
        Side sides[2];
        auto resolve = [&] {
            // The count is compared with its value at the start of the batch, so once it has
            // changed, all later resolves in this batch take the lookup by ID.
            const bool mapUnchanged = GetInstanceIDMapChangeCount() == mapChangeCount;
            if (mapUnchanged)
            {
                // Everything the copy points at is still there.
                sides[0].colliderObject = copy.firstObject;
                sides[1].colliderObject = copy.secondObject;
                // The body's GameObject is added only when it differs from the collider's, so that
                // one object does not get the same message twice. A collider on a child of the
                // body reaches both child and parent.
                sides[0].extraObject = copy.firstBodyObject != copy.firstObject ? copy.firstBodyObject : nullptr;
                sides[1].extraObject = copy.secondBodyObject != copy.secondObject ? copy.secondBodyObject : nullptr;
                return;
            }
            // Objects have left the map: each is looked up again by its instance ID.
            for (int i = 0; i < 2; ++i)
            {
                const bool first = i == 0;
                sides[i].colliderObject =
                    LiveObjectOf(first ? copy.firstColliderID : copy.secondColliderID, first ? copy.firstCollider : copy.secondCollider);
                GameObject* bodyObject = LiveObjectOf(first ? copy.firstBodyID : copy.secondBodyID, first ? copy.firstBody : copy.secondBody);
                sides[i].extraObject = bodyObject != sides[i].colliderObject ? bodyObject : nullptr;
            }
        };
        resolve();
        bool receiverRan = false;
        auto deliver = [&](int side, bool extra) {
            if (receiverRan)
            {
                resolve();
                receiverRan = false;
            }
            GameObject* target = extra ? sides[side].extraObject : sides[side].colliderObject;
            // Both colliders must still be there: the argument names the other one.
            if (target == nullptr || sides[0].colliderObject == nullptr || sides[1].colliderObject == nullptr)
                return;
            // Leaves receiverRan false, so skipping an object that does not listen costs no new
            // lookup.
            if (!target->WillHandleMessage(*message))
                return;
            Collider2D* self = side == 0 ? copy.firstCollider : copy.secondCollider;
            Collider2D* other = side == 0 ? copy.secondCollider : copy.firstCollider;
            MessageData data;
            if (copy.trigger)
                data.SetObject(TypeOf<Collider2D>(), other);
            else
            {
                // The argument is the address of the copy itself, with the type tag telling the
                // receiver what it is; it is not a real Object. `receiver` is set anew for each
                // send so that MakeCollision2D knows whose side to take, and the address is good
                // only while the batch lives.
                copy.receiver = self;
                data.SetObject(TypeOf<Collision2D>(), reinterpret_cast<Object*>(&copy));
            }
            receiverRan = true;
            target->SendMessageAny(*message, data);
        };
        // The message was chosen before the first send, so a copy cleared by its own receiver must
        // be checked for between sends.
        auto stopped = [&] { return stopOnChange && copies[m_DeliveringIndex].state == ContactRecord2D::kNone; };
        deliver(0, false);
        if (stopped())
            continue;
        deliver(0, true);
        if (stopped())
            continue;
        deliver(1, false);
        if (stopped())
            continue;
        deliver(1, true);
    }
    m_Delivering = outerDelivering;
    m_DeliveringIndex = outerIndex;
}

void PhysicsContacts2D::StopPendingCallbacks(const void* colliderOrBody)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (m_Delivering == nullptr || settings == nullptr || !settings->GetChangeStopsCallbacks())
        return;
    // Starts at the copy being sent, so its remaining receivers are skipped too. Only addresses
    // are compared, which is why one function serves colliders and bodies.
    for (size_t i = m_DeliveringIndex; i < m_Delivering->size(); ++i)
    {
        ContactRecord2D& copy = (*m_Delivering)[i];
        if (copy.firstCollider == colliderOrBody || copy.secondCollider == colliderOrBody || copy.firstBody == colliderOrBody ||
            copy.secondBody == colliderOrBody)
            copy.state = ContactRecord2D::kNone;
    }
}

// ---------------------------------------------------------------------------------------
void PhysicsContacts2D::RemoveContacts(const Collider2D& collider)
{
    // Drops the records outright, with no Exit sent; a caller that wants those messages must run
    // UpdateContactCallbacks first.
    m_Contacts.ForEach([&](ContactMap::Bucket& bucket) {
        if (bucket.key.Contains(&collider))
            m_Contacts.EraseBucket(bucket);
    });
}

void PhysicsContacts2D::MarkContactsForRefresh(const Collider2D& collider)
{
    m_Contacts.ForEach([&](ContactMap::Bucket& bucket) {
        if (bucket.key.Contains(&collider))
        {
            // Holds the pair at Stay while its Box2D contacts are rebuilt: EndContact and
            // BeginContact still move touchingCount, say 1, 0, 1, but the state does not change.
            // The next UpdateContactCallbacks clears the flag and judges by the count.
            bucket.value.pendingRefresh = true;
            bucket.value.state = ContactRecord2D::kStay;
        }
    });
}

void PhysicsContacts2D::RemoveIgnoredCollisions(const Collider2D& collider)
{
    m_Ignored.ForEach([&](IgnoreSet::Bucket& bucket) {
        if (bucket.key.Contains(&collider))
            m_Ignored.EraseBucket(bucket);
    });
}

void PhysicsContacts2D::ForgetBody(const Rigidbody2D& body)
{
    // The four fields go together: the zero ID stops the lookup by ID, the null GameObject stops
    // the direct path, and the null body counts as asleep.
    auto forget = [&](ContactRecord2D& record) {
        if (record.firstBody == &body)
        {
            record.firstBody = nullptr;
            record.firstBodyID = 0;
            record.firstBox2DBody = nullptr;
            record.firstBodyObject = nullptr;
        }
        if (record.secondBody == &body)
        {
            record.secondBody = nullptr;
            record.secondBodyID = 0;
            record.secondBox2DBody = nullptr;
            record.secondBodyObject = nullptr;
        }
    };
    m_Contacts.ForEach([&](ContactMap::Bucket& bucket) { forget(bucket.value); });
    // Copies in delivery hold the same pointers, and a receiver may be what makes the body go
    // away.
    if (m_Delivering != nullptr)
        for (ContactRecord2D& copy : *m_Delivering)
            forget(copy);
}

void PhysicsContacts2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const ColliderPair2D pair = ColliderPair2D::Make(a, b);
    // Only the key matters; the stored 1 is not read. Lifting an ignore that was not set returns
    // without refreshing anything.
    if (ignore)
        m_Ignored.insert(pair, 1);
    else if (!m_Ignored.erase(pair))
        return;
    // Box2D asks its filter only when a contact is created or flagged for filtering, so pairs
    // already touching need a refresh to notice the change.
    a->RefreshContacts();
    b->RefreshContacts();
}

bool PhysicsContacts2D::IsCollisionIgnored(Collider2D* a, Collider2D* b)
{
    // The filter asks this for each pair that gets that far, so an empty set is answered without
    // hashing.
    if (a == nullptr || b == nullptr || a == b || m_Ignored.empty())
        return false;
    return m_Ignored.find(ColliderPair2D::Make(a, b)) != m_Ignored.end();
}

// Ends all touching without Exit messages, and forgets the ignored pairs as well.
void PhysicsContacts2D::Clear()
{
    m_Contacts.clear();
    m_Ignored.clear();
}

const ContactRecord2D* PhysicsContacts2D::FindRecord(Collider2D* a, Collider2D* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return nullptr;
    return FindRecord(ColliderPair2D::Make(a, b));
}

// Points into the map, so it should not be kept across an insert or an erase.
ContactRecord2D* PhysicsContacts2D::FindRecord(const ColliderPair2D& pair)
{
    ContactMap::iterator it = m_Contacts.find(pair);
    return it != m_Contacts.end() ? &it->value : nullptr;
}

// ---------------------------------------------------------------------------------------
Collision2DData PhysicsContacts2D::MakeCollision2D(const ContactRecord2D& copy)
{
    // `collider` and `rigidbody` name the other side, the `other` fields the receiver's own. With
    // IDs 3 and 7 and receiver 7, colliderID is 3 and otherColliderID is 7.
    const bool receiverIsSecond = copy.receiver == copy.secondCollider;
    Collision2DData data;
    data.colliderID = receiverIsSecond ? copy.firstColliderID : copy.secondColliderID;
    data.otherColliderID = receiverIsSecond ? copy.secondColliderID : copy.firstColliderID;
    data.rigidbodyID = receiverIsSecond ? copy.firstBodyID : copy.secondBodyID;
    data.otherRigidbodyID = receiverIsSecond ? copy.secondBodyID : copy.firstBodyID;
    // Stored as second minus first, which is already the other side's velocity as seen by the
    // first collider. A stored (-3, 0) reads (-3, 0) for the first and (3, 0) for the second.
    // Without entries, as in the Exit split off an EnterExit, it stays zero.
    if (!copy.contacts.empty())
    {
        const Vector2f v = copy.contacts[0].relativeVelocities[0];
        data.relativeVelocity = receiverIsSecond ? Vector2f(-v.x, -v.y) : v;
    }
    data.enabled = copy.enabled;
    return data;
}

void PhysicsContacts2D::CreateCollisionContacts(Collider2D* collider, Collider2D* otherCollider, Rigidbody2D* rigidbody,
                                                Rigidbody2D* otherRigidbody, bool enabled, dynamic_array<ContactPoint2DData>& out)
{
    out.clear();
    // Reads the live record rather than a delivered copy, so the points are those of now; a pair
    // that has ended or is a trigger gives none.
    const ContactRecord2D* record = FindRecord(collider, otherCollider);
    if (record == nullptr || record->trigger ||
        (record->state != ContactRecord2D::kEnter && record->state != ContactRecord2D::kStay))
        return;
    // Makes the normal point from `collider` towards `otherCollider`, and the velocity
    // `collider`'s minus the other's. When `collider` is the first, a stored normal of (-1, 0)
    // comes out as (1, 0).
    const float sign = record->firstCollider == collider ? -1.0f : 1.0f;
    for (const ContactEntry2D& entry : record->contacts)
        for (int32_t i = 0; i < entry.pointCount && i < 2; ++i)
        {
            // Points of all entries go into one flat list: two entries with 2 and 1 points give 3.
            ContactPoint2DData& point = out.emplace_back();
            point.point = entry.points[i];
            point.normal = Vector2f(sign * entry.normal.x, sign * entry.normal.y);
            point.relativeVelocity = Vector2f(sign * entry.relativeVelocities[i].x, sign * entry.relativeVelocities[i].y);
            point.separation = entry.separations[i];
            point.normalImpulse = entry.normalImpulses[i];
            point.tangentImpulse = entry.tangentImpulses[i];
            point.colliderID = IDOf(collider);
            point.otherColliderID = IDOf(otherCollider);
            point.rigidbodyID = IDOf(rigidbody);
            point.otherRigidbodyID = IDOf(otherRigidbody);
            // The caller's flag is stamped on each point; the entry's own flag is not consulted.
            point.enabled = enabled ? 1 : 0;
        }
}
