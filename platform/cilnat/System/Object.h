#pragma once
// System.Object: the base of every managed class. Word 0 of every managed object is the
// C++ vtable pointer, word 8 the class record; instance fields follow from byte 16.
// Interfaces are the other C++ bases a managed class may have (cilnat::Interface below).
#include <cstdint>

#include "cilnat/Members.h"
#include "cilnat/Metadata.h"
#include "cilnat/Ref.h"

namespace cilnat
{
// Constructor tag of the prototype each class registration builds to read its vtables and
// field offsets from.
struct PrototypeTag
{
};
void SetObjectClass(System::Object* object, ClassInfo* klass);
struct Registrar;

// The root of every managed interface. An interface is a C++ class with pure virtual
// methods and no data; a managed class lists it after its managed base class. References
// to interfaces (Ref<I>) hold the object itself, so they read like any other reference in
// memory; the runtime finds the interface inside the object through its class record.
class Interface
{
protected:
    Interface() = default;
    ~Interface() = default;
};
} // namespace cilnat

namespace System
{
class String;

class Object
{
public:
    // The registry reads these from every managed class: the class, its managed base and
    // its interfaces (CIL_CLASS declares its own), and the member slots of Members.h.
    using CilSelf = Object;
    using CilBase = void;
    using CilInterfaces = cilnat::TypeList<>;
    CIL_MEMBER_NUMBERING();
    friend struct cilnat::Registrar;

    Object() {}
    explicit Object(cilnat::PrototypeTag) {}

    cilnat::ClassInfo* GetClass() const { return m_Class; }

    // Runs once, on the main thread, when the collector finds the object unreachable.
    virtual void Finalize() {}
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<String>, ToString, ());
    // Identity by default; value types and strings compare by value.
    CIL_VIRTUAL_METHOD(public, bool, Equals, (cilnat::Ref<Object> other));
    // The identity hash of the object (objects never move, so it never changes).
    CIL_VIRTUAL_METHOD(public, int32_t, GetHashCode, ());

protected:
    // A shallow copy: a new object of this object's class with every field copied.
    CIL_METHOD(protected, cilnat::Ref<Object>, MemberwiseClone, ());

    // Managed objects are never destroyed by C++: the collector reclaims their memory.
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
    using CilSelf = ValueType;
    using CilBase = Object;
    CIL_MEMBER_NUMBERING();
    friend struct cilnat::Registrar;
    ValueType() {}
    explicit ValueType(cilnat::PrototypeTag t) : Object(t) {}
};

class Enum : public ValueType
{
public:
    using CilSelf = Enum;
    using CilBase = ValueType;
    CIL_MEMBER_NUMBERING();
    friend struct cilnat::Registrar;
    Enum() {}
    explicit Enum(cilnat::PrototypeTag t) : ValueType(t) {}
};
} // namespace System

static_assert(sizeof(System::Object) == 16, "the managed object header is two words");
