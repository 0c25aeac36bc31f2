#pragma once
// System.Object: the base of every managed class. Word 0 of every managed object is the
// C++ vtable pointer, word 8 the class record; instance fields follow from byte 16.
#include <cstdint>

#include "cilnat/Metadata.h"
#include "cilnat/Ref.h"

namespace cilnat
{
// Constructor tag of the prototype each class registration builds to read its vtable and
// field offsets from.
struct PrototypeTag
{
};
void SetObjectClass(System::Object* object, ClassInfo* klass);
}

namespace System
{
class String;

class Object
{
public:
    Object() {}
    explicit Object(cilnat::PrototypeTag) {}

    cilnat::ClassInfo* GetClass() const { return m_Class; }

    // Runs once, on the main thread, when the collector finds the object unreachable.
    virtual void Finalize() {}
    virtual cilnat::Ref<String> ToString();
    // Identity by default; value types and strings compare by value.
    virtual bool Equals(cilnat::Ref<Object> other);
    // The identity hash of the object (objects never move, so it never changes).
    virtual int32_t GetHashCode();

protected:
    ~Object() = default;

private:
    friend void cilnat::SetObjectClass(Object*, cilnat::ClassInfo*);
    // Left untouched by the constructors: the allocator writes it before they run.
    cilnat::ClassInfo* m_Class;
};

// The base of boxed value types.
class ValueType : public Object
{
public:
    ValueType() {}
    explicit ValueType(cilnat::PrototypeTag t) : Object(t) {}
};

class Enum : public ValueType
{
public:
    Enum() {}
    explicit Enum(cilnat::PrototypeTag t) : ValueType(t) {}
};
} // namespace System

static_assert(sizeof(System::Object) == 16, "the managed object header is two words");
