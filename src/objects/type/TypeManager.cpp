/*
 * Keeps the registry of runtime type records and turns the registered classes into a numbered
 * tree. Registration copies each record to its destination and indexes it by class ID and name;
 * the table build then numbers the tree depth-first, so that a subtree is one contiguous index
 * range, and fills the attribute bit sets. Classes and attribute kinds therefore have to be added
 * before the build, and derived-type queries rely on its numbering. The free functions at the end
 * forward to one global registry, which also answers the converting reader's type lookups.
 */
#include "objects/type/TypeManager.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
RuntimeTypeRegistry* gRuntimeTypeRegistry = nullptr;

// Folds only A to Z, so bytes outside ASCII have to match exactly and the locale plays no part.
bool EqualsIgnoreAsciiCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = (unsigned char)*a;
        unsigned char cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        // Both bytes are equal here, so a zero ends both strings at once; a string that is a mere
        // prefix of the other has already failed the test above.
        if (ca == 0)
            return true;
    }
}

// Links are positions in the node vector, with -1 for none.
struct RuntimeTypeTreeNode
{
    RuntimeTypeInfo* type;
    int firstChild;
    int nextSibling;
};
}

// Compares names by text and not by address, so equal names stored at different places count as
// one key.
bool RuntimeTypeRegistry::CStringLess::operator()(const char* a, const char* b) const
{
    return strcmp(a, b) < 0;
}

RuntimeTypeRegistry::RuntimeTypeRegistry() = default;

RuntimeTypeRegistry::~RuntimeTypeRegistry()
{
    // The registry owns only these placeholders; registered records live in storage named by
    // whoever registers them. The records are plain data, so freeing the memory is enough.
    for (auto& entry : m_UnregisteredTypes)
        TOLVA_FREE(kMemBaseObject, entry.second);
    m_UnregisteredTypes.clear();
}

// A null destination or a call after the table build is logged and changes nothing; a class ID
// that is already taken is a fatal error.
void RuntimeTypeRegistry::RegisterRuntimeType(const RuntimeTypeRegistration& registration)
{
    RuntimeTypeInfo* destination = registration.destination;
    if (destination == nullptr)
    {
        ErrorStringMsg("Runtime type registration of %s has no destination record.",
                       registration.info.className ? registration.info.className : "(null)");
        return;
    }
    if (m_TableBuilt)
    {
        // The numbering is fixed once built; a late class would never get an index.
        ErrorStringMsg("Class %s registered after the runtime type table was built; it is ignored.",
                       registration.info.className);
        return;
    }

    const int32_t classID = registration.info.persistentTypeID;
    auto existing = m_ClassIDIndex.find(classID);
    if (existing != m_ClassIDIndex.end())
        FatalErrorStringMsg("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                            classID, registration.info.className, existing->second->className);

    *destination = registration.info;
    // The indexes point at the destination and not at the argument, so the later numbering writes
    // into the very record that the class reads.
    m_ClassIDIndex[classID] = destination;

    if (registration.onClassInit || registration.onClassPostInit || registration.onClassCleanup)
        m_ClassCallbacks[classID] = ClassCallbacks{registration.onClassInit, registration.onClassPostInit, registration.onClassCleanup};

    // A stripped class can still be found by class ID, but not by name. If two classes share a
    // name, the one registered last is found.
    if (!destination->isStripped)
        m_NameIndex[destination->className] = destination;
}

// If Object had the children Component (with the child Transform) and NamedObject, the indices
// would be Object 0, Component 1, Transform 2, NamedObject 3 and the counts 4, 2, 1, 1. Transform
// then derives from Component because 2 - 1 = 1 is below 2; NamedObject does not, because 3 - 1 =
// 2 is not.
void RuntimeTypeRegistry::BuildRuntimeTypeTable()
{
    // A temporary forest of {type, first child, next sibling}; siblings kept in strcmp
    // order of their class names.
    std::vector<RuntimeTypeTreeNode> nodes;
    std::unordered_map<const RuntimeTypeInfo*, int> nodeOf;
    nodes.reserve(m_ClassIDIndex.size() + 1);

    // Adds the base chain first, iteratively, so that a malformed chain cannot recurse
    // without end.
    auto addType = [&](RuntimeTypeInfo* type) {
        std::vector<RuntimeTypeInfo*> chain;
        std::unordered_set<const RuntimeTypeInfo*> seen;
        // Stops at the first ancestor that already has a node, so a base shared by several classes
        // is added once.
        for (RuntimeTypeInfo* t = type; t != nullptr && nodeOf.find(t) == nodeOf.end();
             t = const_cast<RuntimeTypeInfo*>(t->base))
        {
            // Returning before any node is pushed leaves no part of the looping chain in the
            // forest.
            if (!seen.insert(t).second)
            {
                ErrorStringMsg("The base chain of class %s loops; the class is left out of the type table.", type->className);
                return;
            }
            chain.push_back(t);
        }
        // The chain runs from the class upwards, so going through it backwards gives each base its
        // node before a derived class looks it up.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            RuntimeTypeInfo* t = *it;
            int index = int(nodes.size());
            nodes.push_back(RuntimeTypeTreeNode{t, -1, -1});
            nodeOf[t] = index;
            if (t->base == nullptr)
                continue;
            // Taken after the push_back, which may move the nodes; nothing is added while this
            // reference and the link pointer are in use.
            RuntimeTypeTreeNode& parent = nodes[nodeOf[t->base]];
            int* link = &parent.firstChild;
            // Walks the link fields themselves, so inserting at the head, middle or end is the
            // same two writes. With Behaviour and Transform present, GameObject stops at
            // Behaviour's nextSibling, takes over its link to Transform and is then stored there.
            while (*link != -1 && strcmp(nodes[*link].type->className, t->className) < 0)
                link = &nodes[*link].nextSibling;
            nodes[index].nextSibling = *link;
            *link = index;
        }
    };

    // Class ID 0 is added first, so as a class without a base it gets node 0 and runtime type
    // index 0.
    auto objectEntry = m_ClassIDIndex.find(0);
    if (objectEntry != m_ClassIDIndex.end() && !objectEntry->second->isStripped)
        addType(objectEntry->second);
    for (auto& entry : m_ClassIDIndex)
        if (!entry.second->isStripped)
            addType(entry.second);

    for (auto& entry : m_ClassIDIndex)
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    // A base reached only through a base pointer need not be in the class ID index, so the nodes
    // are reset as well. The unassigned index also serves as the "not yet visited" mark below.
    for (auto& node : nodes)
    {
        node.type->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
        node.type->descendantCount = 0;
    }

    // Depth-first pre-order numbering with an explicit stack; the descendant count is
    // known once the subtree has been left.
    uint32_t total = 0;
    std::vector<std::pair<int, bool>> stack;
    // Nodes already numbered under an earlier root are skipped. A class below a stripped base is
    // not reached through that base, so it becomes the root of its own range.
    for (size_t rootIndex = 0; rootIndex < nodes.size(); ++rootIndex)
    {
        RuntimeTypeTreeNode& root = nodes[rootIndex];
        if (root.type->isStripped || root.type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
            continue;
        stack.push_back({int(rootIndex), false});
        while (!stack.empty())
        {
            auto [nodeIndex, leaving] = stack.back();
            stack.pop_back();
            RuntimeTypeInfo* type = nodes[nodeIndex].type;
            if (leaving)
            {
                // The count includes the type itself, which makes a class pass the range test
                // against itself: a leaf with index 5 is left when total is 6 and gets 1.
                type->descendantCount = total - type->runtimeTypeIndex;
                continue;
            }
            type->runtimeTypeIndex = total++;
            // Lies below the children on the stack, so it comes up again only when the whole
            // subtree has been numbered.
            stack.push_back({nodeIndex, true});
            // Children pushed in reverse so the first sibling is numbered first.
            std::vector<int> children;
            for (int c = nodes[nodeIndex].firstChild; c != -1; c = nodes[c].nextSibling)
                if (!nodes[c].type->isStripped && nodes[c].type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
                    children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, false});
        }
    }

    if (total > kMaxRuntimeTypeCount)
        ErrorStringMsg("%u runtime types are registered, but an object's flag word holds at most %u; type tests of the classes beyond are not reliable.",
                       total, kMaxRuntimeTypeCount);

    // The indices run from 0 to total - 1 without gaps, so the loop below fills every slot and
    // later readers need no null test.
    m_TypeTable.assign(total, nullptr);
    for (auto& node : nodes)
        if (node.type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
            m_TypeTable[node.type->runtimeTypeIndex] = node.type;

    // Attribute bit sets: one bit test answers whether a class carries an attribute kind.
    for (RuntimeTypeInfo* type : m_TypeTable)
    {
        for (uint64_t a = 0; a < type->attributeCount; ++a)
        {
            const RuntimeTypeInfo* attributeType = type->attributes[a].attributeType;
            // Kinds are matched by the address of their key record; an attribute whose kind was
            // not added sets no bit.
            for (RuntimeTypeAttributeKind* kind : m_AttributeKinds)
            {
                if (kind->key != attributeType)
                    continue;
                uint32_t index = type->runtimeTypeIndex;
                if (index >= kAttributeBitSetSize)
                {
                    ErrorStringMsg("Class %s carries attribute %s but has runtime type index %u; attribute bit sets cover only indices below %u. The attribute is ignored for this class.",
                                   type->className, attributeType->className, index, kAttributeBitSetSize);
                    continue;
                }
                // Index 70, for example, sets bit 6 of word 1.
                kind->bits[index >> 6] |= uint64_t(1) << (index & 63);
            }
        }
    }
    m_TableBuilt = true;
}

// Has to come before the table build, which fills the bits. Only the pointer is kept, so the kind
// must stay alive until then.
void RuntimeTypeRegistry::AddAttributeKind(RuntimeTypeAttributeKind* kind)
{
    for (auto& word : kind->bits)
        word = 0;
    m_AttributeKinds.push_back(kind);
}

void RuntimeTypeRegistry::CallClassInitCallbacks()
{
    for (auto& entry : m_ClassCallbacks)
        if (entry.second.onClassInit)
            entry.second.onClassInit();
}

void RuntimeTypeRegistry::CallClassPostInitCallbacks()
{
    for (auto& entry : m_ClassCallbacks)
        if (entry.second.onClassPostInit)
            entry.second.onClassPostInit();
}

// Runs in the reverse of the init order, so a class initialised later is cleaned up earlier.
void RuntimeTypeRegistry::CallClassCleanupCallbacks()
{
    for (auto it = m_ClassCallbacks.rbegin(); it != m_ClassCallbacks.rend(); ++it)
        if (it->second.onClassCleanup)
            it->second.onClassCleanup();
}

RuntimeTypeInfo* RuntimeTypeRegistry::FindTypeByName(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (!caseInsensitive)
    {
        auto it = m_NameIndex.find(name);
        return it != m_NameIndex.end() ? it->second : nullptr;
    }
    // No index ignores case, so this scans all names and returns the first match in index order.
    for (auto& entry : m_NameIndex)
        if (EqualsIgnoreAsciiCase(entry.first, name))
            return entry.second;
    return nullptr;
}

// Finds stripped classes too, but not placeholders, which are kept in a map of their own.
RuntimeTypeInfo* RuntimeTypeRegistry::FindTypeByClassID(int32_t classID) const
{
    auto it = m_ClassIDIndex.find(classID);
    return it != m_ClassIDIndex.end() ? it->second : nullptr;
}

// Repeated calls with one ID return the same placeholder, so callers can compare records by
// address.
RuntimeTypeInfo* RuntimeTypeRegistry::GetTypeForUnregisteredClassID(int32_t classID)
{
    {
        ReadWriteLock::ReadScope read(m_UnregisteredLock);
        auto it = m_UnregisteredTypes.find(classID);
        if (it != m_UnregisteredTypes.end())
            return it->second;
    }
    ReadWriteLock::WriteScope write(m_UnregisteredLock);
    // Another thread may have added the ID between the two locks; without this second look its
    // placeholder would stay in the map and the new one would be lost.
    auto it = m_UnregisteredTypes.find(classID);
    if (it != m_UnregisteredTypes.end())
        return it->second;
    // A separate allocation keeps the address fixed while the map grows, as callers use the
    // pointer after the lock is released.
    void* memory = TOLVA_MALLOC_ALIGNED(kMemBaseObject, sizeof(RuntimeTypeInfo), 16);
    RuntimeTypeInfo* placeholder = new (memory) RuntimeTypeInfo TOLVA_UNREGISTERED_TYPE_INFO;
    placeholder->persistentTypeID = classID;
    m_UnregisteredTypes.emplace(classID, placeholder);
    return placeholder;
}

// Appends to out without clearing it, in index order. The base itself is included, unless it is
// abstract and only concrete types are wanted.
void RuntimeTypeRegistry::FindAllDerivedTypes(const RuntimeTypeInfo* base, std::vector<const RuntimeTypeInfo*>& out, bool onlyConcrete) const
{
    if (base == nullptr || base->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    // Summed in 64 bits so that it cannot wrap. A base with index 3 and count 4 covers 3 to 6.
    uint64_t end = uint64_t(base->runtimeTypeIndex) + base->descendantCount;
    for (uint64_t i = base->runtimeTypeIndex; i < end && i < m_TypeTable.size(); ++i)
    {
        const RuntimeTypeInfo* type = m_TypeTable[i];
        if (onlyConcrete && type->isAbstract)
            continue;
        out.push_back(type);
    }
}

// Non-object types: message parameter types.
void RegisterNonObjectRuntimeTypes(RuntimeTypeRegistry& registry)
{
    struct Entry
    {
        int32_t classID;
        const char* name;
        RuntimeTypeInfo* destination;
    };
    const Entry entries[] = {
        {100000, "int", TypeOf<int>()},
        {100001, "bool", TypeOf<bool>()},
        {100002, "float", TypeOf<float>()},
        {100003, "MonoObject", TypeOf<MonoObject>()},
        {100004, "Collision", TypeOf<Collision>()},
        {100005, "Vector3f", TypeOf<Vector3f>()},
        {100006, "RootMotionData", TypeOf<RootMotionData>()},
        {100007, "Collision2D", TypeOf<Collision2D>()},
        {100008, "AudioMixerLiveUpdateFloat", TypeOf<AudioMixerLiveUpdateFloat>()},
        {100009, "AudioMixerLiveUpdateBool", TypeOf<AudioMixerLiveUpdateBool>()},
        {100010, "Polygon2D", TypeOf<Polygon2D>()},
        {100011, "void", TypeOf<void>()},
        {100012, "SpriteTilingProperty", TypeOf<SpriteTilingProperty>()},
    };
    for (const Entry& e : entries)
    {
        RuntimeTypeRegistration registration{};
        // Starting from the unregistered contents leaves base null, so each of these types becomes
        // a root in the table and derives from no engine class.
        registration.info = RuntimeTypeInfo TOLVA_UNREGISTERED_TYPE_INFO;
        registration.info.className = e.name;
        registration.info.persistentTypeID = e.classID;
        registration.info.size = 0;
        registration.destination = e.destination;
        registry.RegisterRuntimeType(registration);
    }
}

namespace
{
// What the converting reader asks of the registry: "Type*" fields and field renames that
// apply to a class's whole descendant range.
const void* LookUpTypeRecordForConversion(int32_t classID)
{
    if (gRuntimeTypeRegistry == nullptr)
        return nullptr;
    const RuntimeTypeInfo* record = FindTypeByClassID(classID);
    // An ID that no class registered still gets a record, one that carries the ID and fails every
    // type test.
    return record != nullptr ? record : GetTypeForUnregisteredClassID(classID);
}

std::vector<const char*> DerivedConcreteTypeNamesForConversion(const char* typeName)
{
    // The names are the records' own pointers, not copies. An unknown type name gives an empty
    // list.
    std::vector<const char*> names;
    const RuntimeTypeInfo* base = gRuntimeTypeRegistry != nullptr ? FindTypeByName(typeName) : nullptr;
    if (base == nullptr)
        return names;
    std::vector<const RuntimeTypeInfo*> derived;
    FindAllDerivedTypes(base, derived, true);
    for (const RuntimeTypeInfo* type : derived)
        names.push_back(type->className);
    return names;
}
} // namespace

void CreateRuntimeTypeRegistry()
{
    // A second call keeps the existing registry and everything registered in it.
    if (gRuntimeTypeRegistry != nullptr)
        return;
    gRuntimeTypeRegistry = TOLVA_NEW(RuntimeTypeRegistry, kMemBaseObject)();
    SetTypeRecordByClassIDFunction(&LookUpTypeRecordForConversion);
    SetDerivedConcreteTypeNamesFunction(&DerivedConcreteTypeNamesForConversion);
}

void DestroyRuntimeTypeRegistry()
{
    TOLVA_DELETE(gRuntimeTypeRegistry, kMemBaseObject);
}

RuntimeTypeRegistry* GetRuntimeTypeRegistryPtr() { return gRuntimeTypeRegistry; }
RuntimeTypeRegistry& GetRuntimeTypeRegistry() { return *gRuntimeTypeRegistry; }

// These forwarders use the global without a test, so CreateRuntimeTypeRegistry has to run first.
void RegisterRuntimeType(const RuntimeTypeRegistration& registration) { gRuntimeTypeRegistry->RegisterRuntimeType(registration); }
void RegisterNonObjectRuntimeTypes() { RegisterNonObjectRuntimeTypes(*gRuntimeTypeRegistry); }
void BuildRuntimeTypeTable() { gRuntimeTypeRegistry->BuildRuntimeTypeTable(); }
void CallClassInitCallbacks() { gRuntimeTypeRegistry->CallClassInitCallbacks(); }
void CallClassPostInitCallbacks() { gRuntimeTypeRegistry->CallClassPostInitCallbacks(); }
void CallClassCleanupCallbacks() { gRuntimeTypeRegistry->CallClassCleanupCallbacks(); }

// Can be called before the registry exists: null then means the same as an unknown name.
RuntimeTypeInfo* FindTypeByName(const char* name, bool caseInsensitive)
{
    return gRuntimeTypeRegistry ? gRuntimeTypeRegistry->FindTypeByName(name, caseInsensitive) : nullptr;
}
RuntimeTypeInfo* FindTypeByClassID(int32_t classID)
{
    return gRuntimeTypeRegistry ? gRuntimeTypeRegistry->FindTypeByClassID(classID) : nullptr;
}
RuntimeTypeInfo* GetTypeForUnregisteredClassID(int32_t classID)
{
    return gRuntimeTypeRegistry->GetTypeForUnregisteredClassID(classID);
}
void FindAllDerivedTypes(const RuntimeTypeInfo* base, std::vector<const RuntimeTypeInfo*>& out, bool onlyConcrete)
{
    gRuntimeTypeRegistry->FindAllDerivedTypes(base, out, onlyConcrete);
}
RuntimeTypeInfo* GetRuntimeTypeByIndex(uint32_t index)
{
    return gRuntimeTypeRegistry ? gRuntimeTypeRegistry->GetRuntimeTypeByIndex(index) : nullptr;
}
