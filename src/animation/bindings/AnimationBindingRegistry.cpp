/*
 * Turns animation curves into direct reads and writes of object fields. A path, a type and an
 * attribute name are hashed into a GenericBinding, which is then bound to one object as a
 * BoundCurve, and the free functions at the end read and write through that. Binding leads to a
 * custom binding slot, a transform setter, a game object's active flag, or a per-class table from
 * attribute hash to field offset. Tables are built from a type tree on first use and kept in one
 * global registry; those of script classes are dropped when the scripting domain unloads.
 */
#include "animation/bindings/AnimationBindingRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "animation/module/AnimationScriptCalls.h"
#include "animation/runtime/GenericBindingNames.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/hash/CRC32.h"
#include "core/math/FloatToInt32.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
AnimationBindingRegistry* gRegistry = nullptr;

// The classes the registry treats by ID: they live in libraries above this one.
constexpr int32_t kMonoBehaviourBindingClassID = 114;
constexpr int32_t kObjectBindingClassID = 0;
constexpr uint32_t kMetaNotAnimatable = 0x800000;
constexpr uint32_t kMetaUInt8IsBool = 0x100;
// Set in a type tree offset word when the rest of the word is an offset into the managed object,
// not the native one. BuildPropertyTable strips it, so a word of 0x80000018 gives offset 24.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;

// A float curve on one component of a transform's local position or scale, such as
// "m_LocalPosition.x". The type tree names the transform's serialized copies, which are not
// current while its hierarchy holds the live values, so such a curve reads and writes the
// live value through the transform's setters instead. (A rotation component stays a plain
// field: the rotation setter normalises, so the four components cannot be set one by one.)
struct TransformChannel
{
    const char* attribute;
    bool scale;
    int32_t component;
};
constexpr TransformChannel kTransformChannels[] = {
    {"m_LocalPosition.x", false, 0}, {"m_LocalPosition.y", false, 1}, {"m_LocalPosition.z", false, 2},
    {"m_LocalScale.x", true, 0},     {"m_LocalScale.y", true, 1},     {"m_LocalScale.z", true, 2},
};

// The channel of the attribute hash, or -1.
int32_t FindTransformChannel(uint32_t attributeHash)
{
    // Hashes the six names on each call, so the CRC table must have been initialised.
    // "m_LocalScale.y" gives channel 4.
    for (size_t i = 0; i < std::size(kTransformChannels); ++i)
        if (ComputeCRC32(kTransformChannels[i].attribute, std::strlen(kTransformChannels[i].attribute)) == attributeHash)
            return int32_t(i);
    return -1;
}

// The bound curve's own value is the channel index; the target is the transform. Writes go
// through the setters, which mark and queue the change themselves, so they report no change.
class TransformChannelBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        const Transform& transform = *static_cast<const Transform*>(bind.targetObject);
        const TransformChannel& channel = kTransformChannels[bind.customBindingIndex];
        return (channel.scale ? transform.GetLocalScale() : transform.GetLocalPosition())[channel.component];
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        Transform& transform = *static_cast<Transform*>(bind.targetObject);
        const TransformChannel& channel = kTransformChannels[bind.customBindingIndex];
        // The setters take a whole vector, so the other two components are read back first and
        // kept. With a position of (1, 2, 3), channel 1 and value 5 store (1, 5, 3).
        Vector3f current = channel.scale ? transform.GetLocalScale() : transform.GetLocalPosition();
        current[channel.component] = value;
        if (channel.scale)
            transform.SetLocalScale(current);
        else
            transform.SetLocalPosition(current);
    }
    // The remaining overrides are inert: BindNativeComponentCurve fills in a transform channel's
    // BoundCurve itself, without calling GenerateBinding or BindValue on this class.
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string&, bool, GenericBinding&) const override { return false; }
    const RuntimeTypeInfo* BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return nullptr; }
};
// Holds no state, so one instance serves every channel curve; the transform and the channel index
// travel in the BoundCurve.
TransformChannelBinding gTransformChannelBinding;

// True for the class itself and for classes derived from it. An unknown type, or a class ID with
// no registered type, gives false.
bool IsOfClassID(const RuntimeTypeInfo* type, int32_t classID)
{
    const RuntimeTypeInfo* base = FindTypeByClassID(classID);
    return type != nullptr && base != nullptr && type->IsDerivedFrom(base);
}

bool IsMonoBehaviourBinding(const GenericBinding& binding)
{
    return IsOfClassID(FindTypeByClassID(binding.typeID), kMonoBehaviourBindingClassID);
}

// Values within 0.001 of zero count as false, so 0.0005 is false while 0.5 and -1 are true. A NaN
// fails both comparisons and is false.
bool IsBoolValue(float value) { return value > 0.001f || value < -0.001f; }

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float
// the value just below 0.5 plus 0.5 would round up to 1 and give 1 instead of 0.
int32_t RoundToInt(float value) { return FloatToInt32(std::floor(double(value) + 0.5)); }

// With this kind and no custom binding, the accessors below take their default case, where reads
// give 0 and writes do nothing.
void Unbind(BoundCurve& out) { out = BoundCurve{nullptr, kUnboundCurve, 0, nullptr, nullptr}; }

// Binding through a table: the entry of the attribute, then the value type the curve kind
// accepts.
const RuntimeTypeInfo* BindThroughTable(const AnimatablePropertyTable* table, const GenericBinding& binding, uint8_t* base,
                                        Object& component, BoundCurve& out)
{
    // A null table is treated like a missing attribute, so callers may pass on a failed table
    // build unchecked.
    const AnimatablePropertyEntry* entry = table != nullptr ? table->Find(binding.attribute) : nullptr;
    if (entry == nullptr)
    {
        Unbind(out);
        return nullptr;
    }
    // Filled in before the curve kind is checked; a mismatch, such as a float curve on an object
    // reference field, falls through to the Unbind at the end.
    out = BoundCurve{base + entry->offset, entry->kind, 0, nullptr, &component};
    if (binding.isPPtrCurve == 0)
    {
        // Enums are stored and animated as plain ints; the separate kind only records what the
        // field is.
        if (entry->kind == kBoundInt || entry->kind == kBoundEnum)
            return TypeOf<int>();
        if (entry->kind == kBoundBool)
            return TypeOf<bool>();
        if (entry->kind == kBoundFloat)
            return TypeOf<float>();
    }
    else if (entry->kind == kBoundScriptObjectReference)
        return entry->referencedType;
    Unbind(out);
    return nullptr;
}

bool IsEnumScriptField(int32_t scriptInstanceID, const char* attribute, const RuntimeTypeInfo* type)
{
    // Checked first so that the script calls are made only for types derived from the script base.
    if (!IsOfClassID(type, kMonoBehaviourBindingClassID))
        return false;
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    AnimationScriptClass klass = calls.GetScriptAssetClass(scriptInstanceID);
    AnimationScriptFieldInfo field;
    return klass != nullptr && calls.FindField(klass, attribute, field) && field.isValueType && field.isEnum;
}

void ClearScriptTablesCallback()
{
    // The callback is a plain function without a registry argument, so it goes through the global
    // pointer, which is null outside the registry's lifetime.
    if (gRegistry != nullptr)
        gRegistry->ClearScriptTables();
}

// Constructing this static object hands both functions to the runtime's startup and shutdown, so
// no other code here calls them.
RegisterRuntimeInitializeAndCleanup gRegistryRegistration(&InitializeAnimationBindingRegistry, &CleanupAnimationBindingRegistry);
} // namespace

void InitializeAnimationBindingRegistry(void*)
{
    // Must come before the registry is created, because its constructor already computes a hash.
    InitializeCRCTable();
    CreateAnimationBindingRegistry();
}

void CleanupAnimationBindingRegistry(void*) { DestroyAnimationBindingRegistry(); }

// Binary search, which relies on BuildPropertyTable having sorted the entries by hash. With hashes
// 10, 20 and 30, a search for 25 stops at 30, and the equality test turns that into null.
const AnimatablePropertyEntry* AnimatablePropertyTable::Find(uint32_t hash) const
{
    const AnimatablePropertyEntry* begin = Entries();
    const AnimatablePropertyEntry* end = begin + count;
    const AnimatablePropertyEntry* it =
        std::lower_bound(begin, end, hash, [](const AnimatablePropertyEntry& e, uint32_t h) { return e.hash < h; });
    return it != end && it->hash == hash ? it : nullptr;
}

// Chooses the kind from the serialized type name alone, so it cannot tell an enum from an int or
// recognise an object reference; BuildPropertyTable settles both. The not-animatable flag
// overrides any type name.
int32_t GetAnimatablePropertyKind(const char* typeName, uint32_t metaFlags)
{
    if (metaFlags & kMetaNotAnimatable)
        return kUnboundCurve;
    if (std::strcmp(typeName, "float") == 0)
        return kBoundFloat;
    if (std::strcmp(typeName, "bool") == 0)
        return kBoundBool;
    // A UInt8 may be a small number or a serialized bool, and only the flag tells them apart.
    // Without it the field stays unbound.
    if (std::strcmp(typeName, "UInt8") == 0 && (metaFlags & kMetaUInt8IsBool))
        return kBoundBool;
    if (std::strcmp(typeName, "int") == 0)
        return kBoundInt;
    return kUnboundCurve;
}

// Walks the type tree once and collects an entry for each animatable field, keyed by the hash of
// its dotted path. A null managedClass selects the native rules, where offsets count from the
// component; otherwise they count from the managed object. The caller owns the result and frees it
// with DestroyPropertyTable; null means that the tree has no fields or that memory ran out.
AnimatablePropertyTable* BuildPropertyTable(const RuntimeTypeInfo* type, const TypeTree& tree, const void* managedClass)
{
    if (tree.m_Nodes.size() < 2)
        return nullptr;
    const bool script = managedClass != nullptr;
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    dynamic_array<AnimatablePropertyEntry> entries(kMemTempAlloc);
    // The running attribute state of each open level; the root's is the initial state.
    uint32_t states[256];
    // Nodes come parent before child, so when a node at some level is reached, the slot one level
    // up holds its parent's path. A child's hash thus extends the parent's state instead of
    // rehashing the full path.
    states[0] = CRC32Begin();
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& record = node.GetNode();
        const uint32_t level = record.m_Level;
        if (level == 0)
            break; // a second root: not part of this object
        const char* name = node.GetName();
        uint32_t state = states[level - 1];
        // The separator goes only between names. A top-level "m_LocalPosition" hashes without a
        // leading dot, and its child "x" continues as "m_LocalPosition.x", matching the hash that
        // CreateGenericBinding takes of the whole attribute string.
        if (state != CRC32Begin())
            state = CRC32Update(state, ".", 1);
        state = CRC32Update(state, name, std::strlen(name));
        states[level] = state;
        const uint32_t hash = CRC32End(state);

        // Skipped only after its state was stored, since children still need it to build their own
        // paths and are judged by their own flags.
        if (record.m_MetaFlag & kMetaNotAnimatable)
            continue;
        const int32_t word = node.GetByteOffset();
        // A word of -1 means no offset. It has the top bit set too, so it must be ruled out before
        // the bit is tested.
        const bool managedOffset = word != -1 && (uint32_t(word) & kManagedOffsetBit) != 0;
        const int32_t offset = int32_t(uint32_t(word) & ~kManagedOffsetBit);
        const int32_t kind = GetAnimatablePropertyKind(node.GetType(), record.m_MetaFlag);
        if (!script)
        {
            // Native tables take only offsets inside the component itself, as BindThroughTable
            // adds them to the component's address.
            if (kind != kUnboundCurve && word != -1 && !managedOffset)
                entries.push_back(AnimatablePropertyEntry{hash, offset, kind, nullptr});
            continue;
        }
        if (kind != kUnboundCurve)
        {
            // In a script's tree, a field without the managed bit does not lie in the managed
            // object, whose address is the base for this table.
            if (!managedOffset)
                continue;
            if (kind == kBoundInt)
            {
                // The tree calls an enum field "int" as well, so the class itself is asked which
                // of the two it is.
                AnimationScriptFieldInfo field;
                if (!calls.FindField(managedClass, name, field))
                    continue;
                entries.push_back(AnimatablePropertyEntry{hash, offset, field.isValueType && field.isEnum ? kBoundEnum : kBoundInt, nullptr});
            }
            else
                entries.push_back(AnimatablePropertyEntry{hash, offset, kind, nullptr});
            continue;
        }
        // An object reference: a top-level field of a class that maps to an engine class
        // other than the script base and the object base.
        if (level != 1)
            continue;
        AnimationScriptFieldInfo field;
        // The tree gives no usable kind for a reference, so both the offset and the referenced
        // type come from the script class. A field with no engine type or a negative offset gets
        // no entry.
        if (!calls.FindField(managedClass, name, field) || !field.isClass || field.nativeType == nullptr || field.offset < 0)
            continue;
        const int32_t classID = field.nativeType->persistentTypeID;
        if (classID == kMonoBehaviourBindingClassID || classID == kObjectBindingClassID)
            continue;
        entries.push_back(AnimatablePropertyEntry{hash, field.offset, kBoundScriptObjectReference, field.nativeType});
    }
    // Find searches by bisection and would miss entries in an unsorted table.
    std::sort(entries.begin(), entries.end(), [](const AnimatablePropertyEntry& a, const AnimatablePropertyEntry& b) { return a.hash < b.hash; });

    // The header and its entries share one allocation, with the entries placed behind the header,
    // so a single free releases both.
    const size_t size = sizeof(AnimatablePropertyTable) + entries.size() * sizeof(AnimatablePropertyEntry);
    void* block = TOLVA_MALLOC_ALIGNED(kMemAnimation, size, 16);
    if (block == nullptr)
        return nullptr;
    AnimatablePropertyTable* table = static_cast<AnimatablePropertyTable*>(block);
    table->managedClass = managedClass;
    table->type = type;
    table->count = entries.size();
    std::copy(entries.begin(), entries.end(), table->Entries());
    return table;
}

void DestroyPropertyTable(AnimatablePropertyTable* table) { TOLVA_FREE(kMemAnimation, table); }

AnimationBindingRegistry::AnimationBindingRegistry()
    : m_Classes(kMemDynamicArray), m_NativeTables(kMemDynamicArray), m_ScriptTables(kMemDynamicArray)
{
    std::fill_n(m_Slots, kSlotCount, nullptr);
    // The type registry may not exist yet; in that case the array stays empty and
    // BindNativeComponentCurve sizes it later.
    if (RuntimeTypeRegistry* types = GetRuntimeTypeRegistryPtr())
        m_NativeTables.resize_initialized(types->GetRuntimeTypeCount(), nullptr);
    m_IsActiveHash = ComputeCRC32("m_IsActive", 10);
    // Script tables are keyed by managed class pointers, which lose their meaning once the domain
    // is unloaded.
    GlobalCallbacks::Get().scriptingDomainUnloading.Register(&ClearScriptTablesCallback);
}

AnimationBindingRegistry::~AnimationBindingRegistry()
{
    // Unregistered first, so that the callback can no longer reach a registry that is being torn
    // down.
    GlobalCallbacks::Get().scriptingDomainUnloading.Unregister(&ClearScriptTablesCallback);
    ClearScriptTables();
    for (AnimatablePropertyTable* table : m_NativeTables)
        DestroyPropertyTable(table);
}

// Several classes may share a slot, but a slot holds one binding and the latest registration
// replaces it. The registry does not delete bindings, so they must outlive it. Registration order
// matters: CreateGenericBinding tries the classes in that order.
bool AnimationBindingRegistry::RegisterBinding(const RuntimeTypeInfo* type, int32_t slot, IAnimationBinding* binding)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        ErrorStringMsg("Animation binding slot %d is outside the registry's %d slots", slot, kSlotCount);
        return false;
    }
    m_Classes.push_back(ClassEntry{type, slot});
    m_Slots[slot] = binding;
    return true;
}

IAnimationBinding* AnimationBindingRegistry::GetCustomBinding(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : nullptr;
}

// Curves that are already bound hold no pointer into a table, so they do not depend on it. The
// next BindScriptCurve for a class builds its table again.
void AnimationBindingRegistry::ClearScriptTables()
{
    for (AnimatablePropertyTable* table : m_ScriptTables)
        DestroyPropertyTable(table);
    m_ScriptTables.clear_dealloc();
}

// Only looks up and does not build: the result is null until a component of that concrete class
// has been bound.
const AnimatablePropertyTable* AnimationBindingRegistry::GetNativeTable(const RuntimeTypeInfo* type) const
{
    return type != nullptr && type->runtimeTypeIndex < m_NativeTables.size() ? m_NativeTables[type->runtimeTypeIndex] : nullptr;
}

// Produces the form that does not depend on a particular object: hashes, a class ID and a script
// ID. A customType of 0 leaves the curve to the general routes of BindFloatCurve and
// BindObjectReferenceCurve; any other value sends it to BindCustomCurve.
void AnimationBindingRegistry::CreateGenericBinding(const char* path, const RuntimeTypeInfo* type, int32_t scriptInstanceID,
                                                    const char* attribute, bool isObjectReference, GenericBinding& out) const
{
    out = GenericBinding();
    out.path = ComputeCRC32(path, std::strlen(path));
    out.attribute = ComputeCRC32(attribute, std::strlen(attribute));
    out.typeID = type != nullptr ? type->persistentTypeID : -1;
    out.customType = 0;
    out.isPPtrCurve = isObjectReference ? 1 : 0;
    out.script.SetInstanceID(scriptInstanceID);
    if (!isObjectReference)
    {
        out.isIntCurve = IsEnumScriptField(scriptInstanceID, attribute, type) ? 1 : 0;
        if (type != nullptr && type->persistentTypeID == kAnimatorBindingClassID)
        {
            const int32_t index = kinetor::animation::GetGenericBindingIndex(out.attribute);
            if (index >= 0)
            {
                // For the animator's own values the attribute becomes an index instead of a hash,
                // so it means something only together with this custom type. The registered
                // classes are not consulted afterwards.
                out.attribute = uint32_t(index);
                out.customType = kAnimatorValueCustomType;
                return;
            }
        }
    }
    if (type == nullptr)
        return;
    const core::string text(attribute, kMemTempAlloc);
    // The first registered class that is the type or one of its bases, and whose binding accepts
    // the attribute, wins. GenerateBinding receives the half-filled result and may change it.
    for (const ClassEntry& entry : m_Classes)
    {
        if (entry.type == nullptr || !type->IsDerivedFrom(entry.type))
            continue;
        IAnimationBinding* binding = GetCustomBinding(entry.slot);
        if (binding != nullptr && binding->GenerateBinding(text, isObjectReference, out))
        {
            out.customType = uint8_t(entry.slot);
            return;
        }
    }
}

// Returns the type of value the curve carries, or null when it cannot be bound. Some failures
// reset the output and others leave it untouched, so callers must go by the returned type. The
// custom type is tested first because it changes the meaning of the attribute.
const RuntimeTypeInfo* AnimationBindingRegistry::BindFloatCurve(const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    if (binding.customType != 0)
        return BindCustomCurve(binding, *gameObject, out);
    if (binding.typeID == TypeOf<GameObject>()->persistentTypeID)
    {
        // No curve deactivates the animated root's own game object.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        out = BoundCurve{nullptr, kBoundGameObjectActive, 0, nullptr, gameObject};
        return TypeOf<bool>();
    }
    // Returns a type although the output keeps whatever the caller put there.
    if (binding.typeID == kAnimatorBindingClassID)
        return TypeOf<float>(); // the animator's own channels: never a property
    if (IsMonoBehaviourBinding(binding))
        return BindScriptCurve(binding, *gameObject, out);
    return BindNativeComponentCurve(binding, *gameObject, out);
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindObjectReferenceCurve(const GenericBinding& binding, Transform& transform,
                                                                          BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    if (binding.customType != 0)
        return BindCustomCurve(binding, *gameObject, out);
    if (IsMonoBehaviourBinding(binding))
        return BindScriptCurve(binding, *gameObject, out);
    // Native fields are not bound to object references through tables; for them only a custom
    // binding can supply such a curve.
    return nullptr;
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindCustomCurve(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    Object* target = nullptr;
    // Different scripts can share one class ID, so a script component is looked up by its script
    // asset, and other components by their type.
    if (IsMonoBehaviourBinding(binding))
        target = GetAnimationScriptCalls().FindScriptComponent(gameObject, binding.script.GetInstanceID());
    else if (const RuntimeTypeInfo* type = FindTypeByClassID(binding.typeID))
        target = gameObject.QueryComponentByType(type);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (target == nullptr || custom == nullptr)
        return nullptr;
    // Prepared in a local copy so that a refusal by BindValue leaves the caller's curve as it was.
    // The kind starts out as the slot number; the accessors below reach the custom binding through
    // their default case, which requires a kind other than the built-in ones they list.
    BoundCurve prepared{nullptr, int32_t(binding.customType), 0, custom, target};
    const RuntimeTypeInfo* type = custom->BindValue(*target, binding, prepared);
    if (type != nullptr)
        out = prepared;
    return type;
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindScriptCurve(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    if (calls.GetScriptAssetClass(binding.script.GetInstanceID()) == nullptr)
        return nullptr;
    Object* component = calls.FindScriptComponent(gameObject, binding.script.GetInstanceID());
    if (component == nullptr)
        return nullptr;
    void* managed = calls.GetComponentManagedObject(*component);
    AnimationScriptClass klass = calls.GetComponentClass(*component);
    // A component can exist without a live managed object, and then there is no address for the
    // field offsets to start from.
    if (managed == nullptr || klass == nullptr)
    {
        Unbind(out);
        return nullptr;
    }
    AnimatablePropertyTable* table = nullptr;
    // Compared by the component's own class, which is also the key that BuildPropertyTable stores.
    for (AnimatablePropertyTable* candidate : m_ScriptTables)
        if (candidate->managedClass == klass)
        {
            table = candidate;
            break;
        }
    if (table == nullptr)
    {
        TypeTree tree(kMemTempAlloc);
        if (calls.GenerateComponentTypeTree(*component, tree))
            table = BuildPropertyTable(component->GetType(), tree, klass);
        if (table == nullptr)
            return nullptr;
        m_ScriptTables.push_back(table);
    }
    // The curve keeps a raw address inside the managed object, so it is valid only while that
    // object stays in place.
    return BindThroughTable(table, binding, static_cast<uint8_t*>(managed), *component, out);
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindNativeComponentCurve(const GenericBinding& binding, GameObject& gameObject,
                                                                          BoundCurve& out)
{
    const RuntimeTypeInfo* type = FindTypeByClassID(binding.typeID);
    Object* component = type != nullptr ? gameObject.QueryComponentByType(type) : nullptr;
    if (component == nullptr)
        return nullptr;
    // Must precede the table lookup, which would otherwise bind the transform's serialized copy.
    // Other transform attributes, rotation components among them, go on to the table.
    if (component->Is<Transform>() && !binding.isPPtrCurve)
    {
        const int32_t channel = FindTransformChannel(binding.attribute);
        if (channel >= 0)
        {
            out = BoundCurve{nullptr, kBoundTransformChannel, channel, &gTransformChannelBinding, component};
            return TypeOf<float>();
        }
    }
    const uint32_t typeCount = GetRuntimeTypeRegistry().GetRuntimeTypeCount();
    // Grown before the reference into the array is taken below, since growing can move the
    // elements.
    if (m_NativeTables.size() < typeCount)
        m_NativeTables.resize_initialized(typeCount, nullptr);
    // One table per concrete class, built from the first component bound and shared by
    // every component of that class from then on. Keyed by the component's own class, not
    // the binding's: a subclass's field offsets mean nothing in a sibling subclass.
    const RuntimeTypeInfo* concrete = component->GetType();
    if (concrete->runtimeTypeIndex >= m_NativeTables.size())
        return nullptr;
    AnimatablePropertyTable*& table = m_NativeTables[concrete->runtimeTypeIndex];
    if (table == nullptr)
    {
        TypeTree tree(kMemTempAlloc);
        GenerateObjectTypeTree(*component, tree, 0);
        // If no table comes back, BindThroughTable unbinds the curve, and the empty slot makes the
        // next bind try again.
        table = BuildPropertyTable(concrete, tree, nullptr);
    }
    return BindThroughTable(table, binding, reinterpret_cast<uint8_t*>(component), *component, out);
}

AnimationBindingRegistry* GetAnimationBindingRegistry() { return gRegistry; }

void CreateAnimationBindingRegistry()
{
    // A second call keeps the existing registry along with its registrations and tables.
    if (gRegistry == nullptr)
        gRegistry = TOLVA_NEW(AnimationBindingRegistry, kMemAnimation)();
}

void DestroyAnimationBindingRegistry() { TOLVA_DELETE(gRegistry, kMemAnimation); }

// Returns true only when a plain field got a new value; setters and custom bindings give false. A
// kBoundFloat curve is not written here: it reaches the default case with no custom binding, so
// the caller has to store floats itself.
bool SetBoundCurveValueOfOtherKind(const BoundCurve& bound, float value)
{
    switch (bound.kind)
    {
        case kBoundBool:
        {
            uint8_t* field = static_cast<uint8_t*>(bound.valuePointer);
            const uint8_t next = IsBoolValue(value) ? 1 : 0;
            // Compares bytes, not truth values: a stored 2 becomes 1 and counts as a change.
            const bool changed = *field != next;
            *field = next;
            return changed;
        }
        case kBoundInt:
        case kBoundEnum:
        {
            int32_t* field = static_cast<int32_t*>(bound.valuePointer);
            const int32_t next = RoundToInt(value);
            const bool changed = *field != next;
            *field = next;
            return changed;
        }
        case kBoundGameObjectActive:
            static_cast<GameObject*>(bound.targetObject)->SetActive(IsBoolValue(value));
            return false;
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

// Lets a caller skip a write that would store what is already there. It applies the same
// conversions as the writer, so 2.6 over a stored int of 3 changes nothing.
bool BoundCurveFloatWriteChangesNothing(const BoundCurve& bound, float value)
{
    switch (bound.kind)
    {
        case kBoundFloat:
        {
            // Equal and the same bits: not a NaN, and no zero of the other sign stored over it.
            const float stored = *static_cast<const float*>(bound.valuePointer);
            return stored == value && std::memcmp(&stored, &value, sizeof(float)) == 0;
        }
        case kBoundBool:
            return *static_cast<const uint8_t*>(bound.valuePointer) == (IsBoolValue(value) ? 1 : 0);
        case kBoundInt:
        case kBoundEnum:
            return *static_cast<const int32_t*>(bound.valuePointer) == RoundToInt(value);
        default:
            // The active flag and custom bindings are not inspected, so the answer is false and
            // the write has to be made.
            return false;
    }
}

bool BoundCurveObjectReferenceWriteChangesNothing(const BoundCurve& bound, int32_t instanceID)
{
    // Not decided here; SetBoundCurveObjectReference compares the wrappers itself and reports
    // whether the field changed.
    if (bound.kind == kBoundScriptObjectReference)
        return false;
    // Without a custom binding the write would do nothing, which counts as no change.
    return bound.customBinding == nullptr || bound.customBinding->LeavesObjectReferenceUnchanged(bound, instanceID);
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.kind)
    {
        case kBoundBool:
            return *static_cast<const uint8_t*>(bound.valuePointer) != 0 ? 1.0f : 0.0f;
        case kBoundFloat:
            return *static_cast<const float*>(bound.valuePointer);
        case kBoundInt:
        case kBoundEnum:
            // A float holds whole numbers exactly only up to 16777216, so a stored 16777217 reads
            // back as 16777216.
            return float(*static_cast<const int32_t*>(bound.valuePointer));
        case kBoundGameObjectActive:
            return static_cast<const GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        default:
            return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// A script field holds the managed wrapper of an object, not its instance ID, so the ID is
// resolved to an object and then to its wrapper. ID 0 stands for no object and skips the lookup.
// The result is true only when a script field's pointer changed.
bool SetBoundCurveObjectReference(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.kind == kBoundScriptObjectReference)
    {
        IAnimationScriptCalls& calls = GetAnimationScriptCalls();
        Object* object = instanceID != 0 ? PPtrToObject(instanceID) : nullptr;
        void* wrapper = calls.GetObjectWrapper(object);
        void** field = static_cast<void**>(bound.valuePointer);
        const bool changed = *field != wrapper;
        *field = wrapper;
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetObjectReferenceValue(bound, instanceID);
    return false;
}

int32_t GetBoundCurveObjectReference(const BoundCurve& bound)
{
    // The reverse of the setter: the field's wrapper is turned back into an instance ID. A curve
    // with neither a script field nor a custom binding reads as 0.
    if (bound.kind == kBoundScriptObjectReference)
        return GetAnimationScriptCalls().GetWrapperInstanceID(*static_cast<void* const*>(bound.valuePointer));
    return bound.customBinding != nullptr ? bound.customBinding->GetObjectReferenceValue(bound) : 0;
}
