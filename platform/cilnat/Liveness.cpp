// The reachability walk the unused-asset collection needs: a precise walk over the
// registered field metadata (and, for storage no field describes, each class's storage
// walker) from given roots and from the static fields, reporting every reachable object of
// the filter class in batches; and the release of the static fields at the domain's end.
#include <cstring>
#include <unordered_set>
#include <vector>

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "cilnat/Liveness.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/Statics.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

using namespace cilnat;

struct RuntimeLivenessState
{
    const ClassInfo* filter = nullptr;
    int maxObjectCount = 0;
    RuntimeLivenessReport report = nullptr;
    void* userData = nullptr;
    RuntimeLivenessWorld onWorldStart = nullptr;
    std::unordered_set<const void*> visited;
    std::vector<System::Object*> pending;   // found, not yet walked
    std::vector<System::Object*> batch;     // found, not yet reported
};

namespace
{
bool IsReferenceType(const TypeInfo* type)
{
    if (type == nullptr || type->byRef)
        return false;
    switch (type->typeCode)
    {
        case kTypeString:
        case kTypeClass:
        case kTypeObject:
        case kTypeSzArray:
        case kTypeArray:
            return true;
        case kTypeGenericInst:
            return type->klass != nullptr && !type->klass->isValueType;
        default:
            return false;
    }
}

void Found(RuntimeLivenessState* state, System::Object* object)
{
    if (object == nullptr || !state->visited.insert(object).second)
        return;
    state->pending.push_back(object);
    if (state->filter == nullptr || ClassHasParent(object->GetClass(), state->filter))
    {
        state->batch.push_back(object);
        if (state->maxObjectCount > 0 && int(state->batch.size()) >= state->maxObjectCount)
        {
            if (state->report)
                state->report(state->batch.data(), int(state->batch.size()), state->userData);
            state->batch.clear();
        }
    }
}

bool IsValueTypeWithFields(const TypeInfo* type)
{
    return type->typeCode == kTypeValueType && type->klass != nullptr && !type->klass->isEnum;
}

// Calls visit with the address of each reference field of a value or object of class klass
// laid out at base (whose byte 0 is the object's start: value types are read as if boxed,
// so base is 16 bytes before the value).
template<class Visit>
void ForEachReferenceField(const ClassInfo* klass, uint8_t* base, const Visit& visit)
{
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
    {
        for (const FieldInfo* field : c->fields)
        {
            if ((field->flags & kFieldAttrStatic) != 0 || field->type == nullptr)
                continue;
            uint8_t* at = base + field->offset;
            if (IsReferenceType(field->type))
                visit(reinterpret_cast<System::Object**>(at));
            else if (IsValueTypeWithFields(field->type) && field->type->klass != klass)
                ForEachReferenceField(field->type->klass, at - 16, visit);
        }
    }
}

// Calls visit with the address of each reference held by a static field, nested values'
// included, of the classes whose statics are in use (set up, or set up without a class
// constructor).
template<class Visit>
void ForEachStaticReference(const Visit& visit)
{
    for (const ClassInfo* klass : AllClasses())
    {
        if (klass->initState.load() != kClassInitDone && klass->classConstructor != nullptr)
            continue;
        for (const FieldInfo* field : klass->fields)
        {
            if ((field->flags & kFieldAttrStatic) == 0 || field->staticAddress == nullptr || field->type == nullptr ||
                (field->flags & kFieldAttrLiteral) != 0)
                continue;
            if (IsReferenceType(field->type))
                visit(static_cast<System::Object**>(field->staticAddress));
            else if (IsValueTypeWithFields(field->type))
                ForEachReferenceField(field->type->klass, static_cast<uint8_t*>(field->staticAddress) - 16, visit);
        }
    }
}

void ScanFields(RuntimeLivenessState* state, const ClassInfo* klass, const uint8_t* base)
{
    ForEachReferenceField(klass, const_cast<uint8_t*>(base), [state](System::Object** slot) { Found(state, *slot); });
}

// The storage walker of a class: its own, else the nearest ancestor's or its generic
// definition's.
StorageWalker FindStorageWalker(const ClassInfo* klass)
{
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
    {
        if (StorageWalker walker = c->storageWalker.load(std::memory_order_acquire))
            return walker;
        if (c->genericDefinition != nullptr)
            if (StorageWalker walker = c->genericDefinition->storageWalker.load(std::memory_order_acquire))
                return walker;
    }
    return nullptr;
}

// Whether p is the start of a managed object the collector holds, with a real class record
// and room for what the walk would read of it. Used only for memory no record describes: a
// word there may be anything, and the collector's blocks also hold buffers that are no
// objects, so the header is read as plain words and checked against the collector's block
// and the runtime's class records before anything treats p as an object.
bool IsManagedObjectStart(const void* p)
{
    if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & (sizeof(void*) - 1)) != 0)
        return false;
    void* base = GC_base(const_cast<void*>(p));
    if (base != p)
        return false;
    size_t size = GC_size(base);
    if (size < sizeof(System::Object))
        return false;
    // Word 0 the vtable, word 8 the class (the header the allocation wrote).
    const void* vtable;
    const ClassInfo* klass;
    std::memcpy(&vtable, p, sizeof(vtable));
    std::memcpy(&klass, static_cast<const char*>(p) + sizeof(void*), sizeof(klass));
    if (!IsClassRecord(klass) || vtable == nullptr)
        return false;
    // Objects of closed generic classes are made by their C++ facade's constructor, whose
    // vtable the class record does not keep; every other object carries its class's.
    if (vtable != klass->vtable && klass->genericDefinition == nullptr)
        return false;
    if (klass->isArray)
    {
        if (size < sizeof(System::Array))
            return false;
        const System::Array* array = static_cast<const System::Array*>(p);
        const ClassInfo* element = klass->elementClass;
        uint64_t stride = element == nullptr ? 0 : element->isValueType ? uint64_t(element->valueSize) : sizeof(void*);
        return array->Length() >= 0 && sizeof(System::Array) + uint64_t(array->Length()) * stride <= size;
    }
    return size >= size_t(klass->instanceSize);
}

void Drain(RuntimeLivenessState* state)
{
    while (!state->pending.empty())
    {
        System::Object* object = state->pending.back();
        state->pending.pop_back();
        const ClassInfo* klass = object->GetClass();
        if (klass == nullptr)
            continue;
        if (klass->isArray)
        {
            const System::Array* array = static_cast<const System::Array*>(object);
            const ClassInfo* element = klass->elementClass;
            if (element == nullptr)
                continue;
            if (IsReferenceType(&element->byvalType))
            {
                System::Object* const* items = reinterpret_cast<System::Object* const*>(array->Data());
                for (int32_t i = 0; i < array->Length(); ++i)
                    Found(state, items[i]);
            }
            else if (element->isValueType && !element->isEnum && element->byvalType.typeCode == kTypeValueType)
            {
                int32_t size = element->valueSize;
                for (int32_t i = 0; i < array->Length(); ++i)
                    ScanFields(state, element, array->Data() + size_t(i) * size_t(size) - 16);
            }
            continue;
        }
        ScanFields(state, klass, reinterpret_cast<const uint8_t*>(object));
        if (StorageWalker walker = FindStorageWalker(klass))
            walker(object, state);
    }
}
} // namespace

namespace cilnat
{
void LivenessVisitReference(RuntimeLivenessState* walk, const System::Object* object)
{
    if (walk != nullptr)
        Found(walk, const_cast<System::Object*>(object));
}

void LivenessVisitValue(RuntimeLivenessState* walk, const ClassInfo* klass, const void* value)
{
    if (walk == nullptr || klass == nullptr || value == nullptr)
        return;
    if (IsReferenceType(&klass->byvalType))
        Found(walk, *static_cast<System::Object* const*>(value));
    else if (klass->isValueType && !klass->isEnum && klass->byvalType.typeCode == kTypeValueType)
        ScanFields(walk, klass, static_cast<const uint8_t*>(value) - 16);
}

void LivenessVisitWords(RuntimeLivenessState* walk, const void* memory, size_t bytes)
{
    if (walk == nullptr || memory == nullptr)
        return;
    // Only whole, aligned words can hold a reference.
    uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + sizeof(void*) - 1) & ~uintptr_t(sizeof(void*) - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
    for (uintptr_t at = first; at + sizeof(void*) <= end; at += sizeof(void*))
    {
        const void* word = *reinterpret_cast<const void* const*>(at);
        if (IsManagedObjectStart(word))
            Found(walk, static_cast<System::Object*>(const_cast<void*>(word)));
    }
}
} // namespace cilnat

RuntimeLivenessState* RuntimeApiLivenessBegin(const RuntimeClass* filter, int maxObjectCount, RuntimeLivenessReport report,
                                              void* userData, RuntimeLivenessWorld onWorldStop,
                                              RuntimeLivenessWorld onWorldStart)
{
    RuntimeLivenessState* state = new RuntimeLivenessState();
    state->filter = filter;
    state->maxObjectCount = maxObjectCount;
    state->report = report;
    state->userData = userData;
    state->onWorldStart = onWorldStart;
    // No collection may free what the walk holds while it runs.
    GC_disable();
    if (onWorldStop)
        onWorldStop();
    return state;
}

void RuntimeApiLivenessFromRoot(RuntimeObject* root, RuntimeLivenessState* state)
{
    if (state == nullptr)
        return;
    Found(state, root);
    Drain(state);
}

void RuntimeApiLivenessFromStatics(RuntimeLivenessState* state)
{
    if (state == nullptr)
        return;
    ForEachStaticReference([state](System::Object** slot) { Found(state, *slot); });
    // Thread statics carry no field records: their cells are scanned word by word.
    cilnat::ForEachThreadStaticCell(
        [](const void* memory, size_t size, void* userData) {
            cilnat::LivenessVisitWords(static_cast<RuntimeLivenessState*>(userData), memory, size);
        },
        state);
    Drain(state);
}

void RuntimeApiLivenessEnd(RuntimeLivenessState* state)
{
    if (state == nullptr)
        return;
    if (!state->batch.empty() && state->report)
        state->report(state->batch.data(), int(state->batch.size()), state->userData);
    RuntimeLivenessWorld onWorldStart = state->onWorldStart;
    delete state;
    GC_enable();
    if (onWorldStart)
        onWorldStart();
}

namespace cilnat
{
void ReleaseStatics()
{
    ForEachStaticReference([](System::Object** slot) { *slot = nullptr; });
    // A later use of a class sets its statics up again, as in a new domain.
    for (ClassInfo* klass : AllClasses())
        if (klass->classConstructor != nullptr && klass->initState.load() == kClassInitDone)
            klass->initState.store(kClassInitNotRun);
}
} // namespace cilnat
