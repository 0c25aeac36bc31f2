#pragma once
// The registry that turns generic bindings into bound curves: the custom bindings by slot
// (registered at start-up by the subsystems that animate their own properties, through the
// animation module's interface), and one table of animatable fields per concrete native
// class and per script class, built from the class's type tree on first use and shared from
// then on.
// Also the reads and writes of a bound value. One registry exists between the runtime's
// initialisation and its clean-up; the script tables are dropped whenever the scripting
// layer resets its class caches.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/properties/AnimationBinding.h"

class GameObject;
class Object;
class Transform;
class TypeTree;
struct RuntimeTypeInfo;

// The class ID and custom type of a value that feeds the animator's own channels (muscles,
// root and goals): such a binding is never bound to a property.
inline constexpr int32_t kAnimatorBindingClassID = 95;
inline constexpr uint8_t kAnimatorValueCustomType = 8;
inline bool IsAnimatorValueBinding(const GenericBinding& binding)
{
    return binding.typeID == kAnimatorBindingClassID && binding.customType == kAnimatorValueCustomType;
}

// One animatable field: attribute hash, byte offset (from the native component, or from the
// managed object's start for a script), kind (5, 6, 9, 10 or 11) and, for kind 9, the
// referenced engine class.
struct AnimatablePropertyEntry
{
    uint32_t hash;
    int32_t offset;
    int32_t kind;
    const RuntimeTypeInfo* referencedType;
};

// One block: the header, then the entries sorted by hash as unsigned numbers.
struct alignas(16) AnimatablePropertyTable
{
    const void* managedClass; // null for a native class
    const RuntimeTypeInfo* type;
    uint64_t count;
    AnimatablePropertyEntry* Entries() { return reinterpret_cast<AnimatablePropertyEntry*>(this + 1); }
    const AnimatablePropertyEntry* Entries() const { return reinterpret_cast<const AnimatablePropertyEntry*>(this + 1); }
    // The entry of the hash, or null.
    const AnimatablePropertyEntry* Find(uint32_t hash) const;
};
static_assert(sizeof(AnimatablePropertyTable) % 16 == 0, "entries follow the header");

// The animatable-property kind of a type tree node: 0 for a field marked not animatable
// (meta flag 0x800000), 5 "float", 6 "bool" or a "UInt8" marked as a bool (0x100), 10 "int".
int32_t GetAnimatablePropertyKind(const char* typeName, uint32_t metaFlags);

// The table of the object's fields: native fields when managedObject is null, else the
// script's fields inside the managed object of class managedClass. Null when the tree is
// empty or memory runs out. Freed with DestroyPropertyTable.
AnimatablePropertyTable* BuildPropertyTable(const RuntimeTypeInfo* type, const TypeTree& tree, const void* managedClass);
void DestroyPropertyTable(AnimatablePropertyTable* table);

class AnimationBindingRegistry
{
public:
    static constexpr int32_t kSlotCount = 31;

    struct ClassEntry
    {
        const RuntimeTypeInfo* type;
        int32_t slot;
    };

    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // Appends the class entry and puts the binding into the slot; a slot outside 0 to 30 is
    // refused with an error.
    bool RegisterBinding(const RuntimeTypeInfo* type, int32_t slot, IAnimationBinding* binding);
    // The binding in the slot, or null.
    IAnimationBinding* GetCustomBinding(int32_t slot) const;
    const dynamic_array<ClassEntry>& GetClassEntries() const { return m_Classes; }

    // The binding of an attribute of a class below the path: hashes, the enum flag of a script
    // field, an Animator value's name index, or the custom binding that claims the attribute.
    void CreateGenericBinding(const char* path, const RuntimeTypeInfo* type, int32_t scriptInstanceID, const char* attribute,
                              bool isObjectReference, GenericBinding& out) const;
    // Binds a float or integer curve on the transform's game object: the bound value's type,
    // or null with out left unbound.
    const RuntimeTypeInfo* BindFloatCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out);
    const RuntimeTypeInfo* BindObjectReferenceCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out);

    // Frees every script table (the scripting layer is resetting its classes).
    void ClearScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
    // The native table of a concrete class, null until a component of that class was bound.
    const AnimatablePropertyTable* GetNativeTable(const RuntimeTypeInfo* type) const;
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

private:
    const RuntimeTypeInfo* BindCustomCurve(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);
    const RuntimeTypeInfo* BindScriptCurve(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);
    const RuntimeTypeInfo* BindNativeComponentCurve(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out);

    IAnimationBinding* m_Slots[kSlotCount];
    dynamic_array<ClassEntry> m_Classes;
    dynamic_array<AnimatablePropertyTable*> m_NativeTables; // by runtime type index
    dynamic_array<AnimatablePropertyTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// Null before the runtime's initialisation and after its clean-up.
AnimationBindingRegistry* GetAnimationBindingRegistry();
// The runtime initialisation pair that creates and destroys the registry (registered with
// the runtime's initialise and clean-up list).
void InitializeAnimationBindingRegistry(void*);
void CleanupAnimationBindingRegistry(void*);
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();

// Reads and writes of bound values by kind; a write answers whether the stored value
// changed (custom bindings and the active state never report a change). A float field, what
// most curves drive, is written inline; every other kind goes through the switch.
bool SetBoundCurveValueOfOtherKind(const BoundCurve& bound, float value);
inline bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    if (bound.kind != kBoundFloat)
        return SetBoundCurveValueOfOtherKind(bound, value);
    float* field = static_cast<float*>(bound.valuePointer);
    // Written as "not equal" so that a NaN on either side counts as a change.
    const bool changed = !(*field == value);
    *field = value;
    return changed;
}
float GetBoundCurveFloatValue(const BoundCurve& bound);
bool SetBoundCurveObjectReference(const BoundCurve& bound, int32_t instanceID);
// Whether the write of that value would store nothing new, report no change and call out to
// nothing (the stored bits already equal, never for the active state, script references or a
// custom binding that does not say so). They only read: animator jobs ask them.
bool BoundCurveFloatWriteChangesNothing(const BoundCurve& bound, float value);
bool BoundCurveObjectReferenceWriteChangesNothing(const BoundCurve& bound, int32_t instanceID);
int32_t GetBoundCurveObjectReference(const BoundCurve& bound);
