#pragma once
// The per-class type record. Every engine class (and a few plain value types used as
// message parameters) is described by one statically allocated RuntimeTypeInfo. Once the
// class tree is numbered, "is this object of class T or a subclass" is one unsigned range
// test on the runtime type index that every object keeps in its flag word.
#include <cstdint>

#include "core/memory/MemLabel.h"

class Object;
struct RuntimeTypeInfo;

// How an object is being produced (passed to the class factory and to Object::Produce).
enum ObjectCreationMode : int32_t
{
    // Entered in the instance-ID map under the object-creation lock.
    kCreateObjectDefault = 0,
    // Read on the loading thread: keeps the ID it is given and is entered in the map in
    // bulk when its loading queue is integrated.
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the object-creation lock.
    kCreateObjectDefaultNoLock = 2,
};

typedef Object* (*ObjectFactoryFunction)(MemLabelId label, ObjectCreationMode mode);
typedef void (*ClassCallbackFunction)();

struct RuntimeTypeAttribute
{
    const RuntimeTypeInfo* attributeType;
    const void* attributeValue;
};

inline constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;

struct RuntimeTypeInfo
{
    const RuntimeTypeInfo* base;
    ObjectFactoryFunction factory;
    const char* className;
    const char* classNamespace;
    const char* module;
    int32_t persistentTypeID;
    int32_t size;
    uint32_t runtimeTypeIndex;
    uint32_t descendantCount;
    bool isAbstract;
    bool isSealed;
    bool isStripped;
    const RuntimeTypeAttribute* attributes;
    uint64_t attributeCount;

    // True when this type is `type` or lies in its subtree. A placeholder (index
    // 0x80000000, count 0) matches nothing, in either role.
    bool IsDerivedFrom(const RuntimeTypeInfo* type) const
    {
        return uint32_t(runtimeTypeIndex - type->runtimeTypeIndex) < type->descendantCount;
    }
    // The same test for a bare runtime type index (as kept in an object's flag word).
    bool ContainsIndex(uint32_t index) const
    {
        return uint32_t(index - runtimeTypeIndex) < descendantCount;
    }
};

// What a class's record reads before registration.
#define TOLVA_UNREGISTERED_TYPE_INFO \
    { nullptr, nullptr, "[UNREGISTERED]", "", "Core", -1, -1, kRuntimeTypeIndexUnassigned, 0u, false, false, false, nullptr, 0u }

// Storage of each class's own type record. A template so that code can name the record of
// a class it only forward-declares (message parameter types of other modules); the record
// reads as unregistered until the class registers itself.
template<class T>
struct RuntimeTypeContainer
{
    static constinit RuntimeTypeInfo rtti;
};
template<class T>
constinit RuntimeTypeInfo RuntimeTypeContainer<T>::rtti = TOLVA_UNREGISTERED_TYPE_INFO;

template<class T>
inline RuntimeTypeInfo* TypeOf()
{
    return &RuntimeTypeContainer<T>::rtti;
}

// The argument of RegisterRuntimeType: the record's contents, where to copy them, and the
// class's optional start-up and shut-down callbacks.
struct RuntimeTypeRegistration
{
    RuntimeTypeInfo info;
    RuntimeTypeInfo* destination;
    ClassCallbackFunction onClassInit;
    ClassCallbackFunction onClassPostInit;
    ClassCallbackFunction onClassCleanup;
};

// An attribute kind whose presence on a class is answered by one bit test. The bit set
// covers runtime type indices below kAttributeBitSetSize; a class carrying the attribute
// at a higher index is refused (logged) when the table is built.
inline constexpr uint32_t kAttributeBitSetSize = 1024;

struct RuntimeTypeAttributeKind
{
    const RuntimeTypeInfo* key;
    uint64_t bits[kAttributeBitSetSize / 64];

    bool Has(const RuntimeTypeInfo* type) const
    {
        uint32_t index = type->runtimeTypeIndex;
        if (index >= kAttributeBitSetSize)
            return false;
        return (bits[index >> 6] >> (index & 63)) & 1u;
    }
};
