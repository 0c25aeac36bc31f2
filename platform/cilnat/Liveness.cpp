// The reachability walk the unused-asset collection needs: a precise walk over the
// registered field metadata from given roots and from the static fields, reporting every
// reachable object of the filter class in batches.
#include <unordered_set>
#include <vector>

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Array.h"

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

// The reference fields of a value or object of class klass laid out at base (whose byte 0
// is the object's start: value types are read as if boxed, so base is 16 bytes before the
// value).
void ScanFields(RuntimeLivenessState* state, const ClassInfo* klass, const uint8_t* base)
{
    for (const ClassInfo* c = klass; c != nullptr; c = c->parent)
    {
        for (const FieldInfo* field : c->fields)
        {
            if ((field->flags & kFieldAttrStatic) != 0 || field->type == nullptr)
                continue;
            const uint8_t* at = base + field->offset;
            if (IsReferenceType(field->type))
                Found(state, *reinterpret_cast<System::Object* const*>(at));
            else if (field->type->typeCode == kTypeValueType && field->type->klass && !field->type->klass->isEnum &&
                     field->type->klass != klass)
                ScanFields(state, field->type->klass, at - 16);
        }
    }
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
        if (klass->isValueType)
            ScanFields(state, klass, reinterpret_cast<const uint8_t*>(object));
        else
            ScanFields(state, klass, reinterpret_cast<const uint8_t*>(object));
    }
}
} // namespace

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
                Found(state, *static_cast<System::Object* const*>(field->staticAddress));
            else if (field->type->typeCode == kTypeValueType && field->type->klass && !field->type->klass->isEnum)
                ScanFields(state, field->type->klass, static_cast<const uint8_t*>(field->staticAddress) - 16);
        }
    }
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
