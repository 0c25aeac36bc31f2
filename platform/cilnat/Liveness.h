#pragma once
// The visits a storage walker makes during the precise liveness walk. Classes whose
// references live outside their registered fields (entry buffers of collections, the
// callable of a delegate, the frame of an iterator method) declare
//     static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk);
// which registration installs on the class record; typed generic facades install theirs on
// their closed class with WithStorageWalker. The walk calls it after the registered fields.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cilnat/Class.h"

namespace cilnat
{
// A reference slot's object (null is ignored).
void LivenessVisitReference(RuntimeLivenessState* walk, const System::Object* object);
// A value of class klass stored at value: references when klass is a reference class (value
// then points at the reference), the reference fields of a value type, nothing for
// primitives, enums and pointers.
void LivenessVisitValue(RuntimeLivenessState* walk, const ClassInfo* klass, const void* value);
// Memory whose layout no record describes (a C++ callable's captures, an iterator frame):
// every aligned word that is the start of a live managed object counts as a reference.
void LivenessVisitWords(RuntimeLivenessState* walk, const void* memory, size_t bytes);

// Installs walker on a closed class made at run time (once; later calls only read).
inline ClassInfo* WithStorageWalker(ClassInfo* klass, StorageWalker walker)
{
    if (klass != nullptr && klass->storageWalker.load(std::memory_order_acquire) != walker)
        klass->storageWalker.store(walker, std::memory_order_release);
    return klass;
}

// One slot of C++ type T: a managed reference, or a value whose class may hold references.
template<class T>
void LivenessVisit(RuntimeLivenessState* walk, const T& slot)
{
    using D = std::remove_cvref_t<T>;
    if constexpr (kIsRef<D>)
        LivenessVisitReference(walk, slot.Object());
    else if constexpr (std::is_class_v<D> && !std::is_pointer_v<D>)
    {
        if (const ClassInfo* klass = ClassOf<D>())
            LivenessVisitValue(walk, klass, &slot);
    }
    // Numbers, enums and native pointers never keep managed objects alive.
}

// The size live elements of a ring buffer of `capacity` T starting at index `head` (a
// stack is a ring whose head is 0).
template<class T>
void LivenessVisitRing(RuntimeLivenessState* walk, const void* buffer, int32_t capacity, int32_t head, int32_t size)
{
    const T* items = static_cast<const T*>(buffer);
    if (items == nullptr || capacity <= 0)
        return;
    if (size > capacity)
        size = capacity;
    for (int32_t i = 0; i < size; ++i)
        LivenessVisit(walk, items[(int64_t(head) + i) % capacity]);
}
} // namespace cilnat
