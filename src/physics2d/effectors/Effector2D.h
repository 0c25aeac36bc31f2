#pragma once
// Effector2D (class ID 248, abstract): a component that acts on the bodies touching the
// colliders of its GameObject marked "m_UsedByEffector". It keeps the contacts those
// colliders have, decides by layer which other colliders may touch them, and is stepped by
// the world after each step while it has contacts.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/behaviour/Behaviour.h"
#include "physics2d/effectors/SteppedEffector2D.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

inline constexpr int32_t kEffector2DClassID = 248;

// One contact of a collider used by an effector, seen from that ("own") collider.
struct EffectorContact2D
{
    b2Body* ownBody;
    Collider2D* ownCollider;
    b2Fixture* ownFixture;
    int32_t ownChildIndex;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int32_t otherChildIndex;
    b2Contact* contact;
    bool ownIsFixtureA;

    // From a Box2D contact for its fixture A's collider (index 0) or fixture B's (index 1).
    static EffectorContact2D Make(b2Contact* contact, int index);
};

// The layer mask of an effector's colliders, serialized as a "BitField".
struct EffectorColliderMask2D
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

class Effector2D : public Behaviour, public SteppedEffector2D
{
    TOLVA_DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
public:
    Effector2D(MemLabelId label, ObjectCreationMode mode);
    ~Effector2D() override;

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void OnEffectorContactEnter(EffectorContact2D& contact) = 0;
    virtual void OnEffectorContactPreSolve(EffectorContact2D& contact) = 0;
    virtual void UpdateEffector(float timeStep) = 0;
    virtual bool TracksContacts() const = 0;
    virtual bool RejectsCollider(const Collider2D&) const { return false; }
    // Refreshes the contacts of the GameObject's effector colliders and wakes what touches them.
    virtual void RefreshEffectorColliders();

    // SteppedEffector2D
    bool HasTrackedContacts() const override { return !m_Contacts.empty(); }
    void StepEffector(float timeStep) override { UpdateEffector(timeStep); }

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool value) { m_UseColliderMask = value; }
    uint32_t GetColliderMask() const { return m_ColliderMask.m_Bits; }
    void SetColliderMask(uint32_t mask) { m_ColliderMask.m_Bits = mask; }

    dynamic_array<EffectorContact2D>& GetContacts() { return m_Contacts; }
    // The world is going away with the contacts.
    void ClearContacts() { m_Contacts.clear(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    dynamic_array<EffectorContact2D> m_Contacts;
    bool m_UseColliderMask;
    EffectorColliderMask2D m_ColliderMask;
};

// The hooks of the contact filter and listener (colliders A and B of a contact).
// Both colliders enabled, and each one's effector mask allows the other.
bool EffectorShouldCollide(const Collider2D& a, const Collider2D& b);
// True unless the collider is used by an effector that keeps the other out.
bool EffectorMaskAllows(const Collider2D& collider, const Collider2D& other);
// Whether the effector mask test, rather than the layer matrix, decides for the pair.
bool EffectorDecidesContact(const Collider2D& a, const Collider2D& b);
void EffectorBeginContact(b2Contact* contact);
void EffectorPreSolve(b2Contact* contact);
void EffectorEndContact(b2Contact* contact);
