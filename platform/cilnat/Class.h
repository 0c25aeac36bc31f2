#pragma once
// How to write a managed class
// ----------------------------
// A managed class is a C++ class whose first base is System::Object or a managed class
// derived from it, followed by the interfaces it implements. Its body starts with
// CIL_CLASS(Type, Base, Interfaces...), and every data member, and every method the engine
// or reflection reaches by name, is declared with a member macro of Members.h:
//
//   class Collectible : public TolvaEngine::MonoBehaviour, public IPickup
//   {
//       CIL_CLASS(Collectible, TolvaEngine::MonoBehaviour, IPickup)
//       CIL_FIELD(public, int32_t, points) = 10;
//       CIL_FIELD(private, Ref<Array<Ref<GameObject>>>, sparks, TolvaEngine::SerializeField);
//       CIL_FIELD(private, (Ref<Dictionary<Ref<String>, int32_t>>), seen, System::NonSerializedAttribute);
//       CIL_FIELD(public, Event<Action<int32_t>>, scored);
//       CIL_STATIC_FIELD(public, int32_t, collected);
//   public:
//       Collectible() {}                                   // defaults, as the managed constructor
//       CIL_METHOD(private, void, Update, ());             // engine messages are declared this way
//       CIL_OVERRIDE_METHOD(public, void, PickUp, (Ref<Player> by));   // implements IPickup
//       CIL_METHOD(public, Ref<IEnumerator>, Blink, (float seconds));  // a coroutine (Coroutine.h)
//   };
//
// A member macro's first word is the managed access and also the C++ access from that line
// on (internal: managed assembly access, C++ public, for fields engine code reads).
// The image's class list names the class once: image.Class<Collectible>("Game", "Collectible")
// (Registration.h), or image.Class<Collectible>() for a class of the global namespace, which
// takes its name from the CIL_CLASS line. What the registration enforces:
// - data members are references (Ref<T>), numbers, enums, registered value types, Event<D> or
//   native pointers. std:: strings and containers do not compile: the collector cannot see
//   into their memory and C++ destructors of managed objects never run. Hold references in
//   List<T>, Dictionary<K, V>, HashSet<T>, Queue<T>, Stack<T> or Array<T>;
// - a data member declared without CIL_FIELD, or an interface base left out of CIL_CLASS,
//   fails start-up; a behaviour that defines an engine message (Update, Awake, ...) without
//   a method macro does not compile;
// - objects are made with NewObject<T>(args...), never with new or on the stack; member
//   initialisers (`= 10`) also run for the registration's prototype, so they set plain
//   values only: make objects in the constructor;
// - Ref<I> of an interface holds the object; Cast, As and Is check against the registry;
// - static fields declared with CIL_STATIC_FIELD run the class constructor before first use;
// - integer division by a value that can be zero uses Divide/Remainder (Exception.h).
// tests/platform/cilnat/ScriptModel.h is the complete example to follow.
//
// This header also gives the typed helpers managed code uses: the class record of a C++
// type, object creation, boxing and casts.
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "cilnat/Members.h"
#include "cilnat/Metadata.h"
#include "cilnat/Ref.h"
#include "cilnat/System/Object.h"

namespace cilnat
{
struct Registrar;

// The name a class's declaration gives it (CIL_CLASS(Type, ...) and the other tops below):
// the registration forms without a name use it. Tied to its class, so a class that declares
// no name of its own cannot pass off its base's.
template<class T>
struct DeclaredName
{
    const char* text;
};
}

// The top of every managed class: its name (what a registration without one gives it), its
// managed base, the interfaces it implements, the prototype constructor the registration
// measures the class with, and its class record.
#define CIL_CLASS(Type, BaseType, ...)                                                    \
public:                                                                                   \
    using CilSelf = Type;                                                                 \
    static constexpr ::cilnat::DeclaredName<Type> CilName{#Type};                         \
    using CilBase = BaseType;                                                             \
    using CilInterfaces = ::cilnat::TypeList<__VA_ARGS__>;                                \
    explicit Type(::cilnat::PrototypeTag cilTag) : BaseType(cilTag) {}                   \
    static ::cilnat::ClassInfo* StaticClass() { return ::cilnat::ClassSlot<Type>(); }     \
    CIL_MEMBER_NUMBERING();                                                               \
    friend struct ::cilnat::Registrar;                                                    \
                                                                                          \
private:

// The top of every managed interface, with its name and the interfaces it extends. The
// interface class derives from those (or from cilnat::Interface) and declares its methods
// with CIL_ABSTRACT_METHOD.
#define CIL_INTERFACE(Type, ...)                                                          \
public:                                                                                   \
    using CilSelf = Type;                                                                 \
    static constexpr ::cilnat::DeclaredName<Type> CilName{#Type};                         \
    using CilInterfaces = ::cilnat::TypeList<__VA_ARGS__>;                                \
    static ::cilnat::ClassInfo* StaticClass() { return ::cilnat::ClassSlot<Type>(); }     \
    CIL_MEMBER_NUMBERING();                                                               \
    friend struct ::cilnat::Registrar;                                                    \
                                                                                          \
private:

// The top of a value type (a C++ struct copied as bytes) whose fields are declared with
// CIL_FIELD(public, ...).
#define CIL_VALUE_TYPE(Type)                                                              \
    using CilSelf = Type;                                                                 \
    static constexpr ::cilnat::DeclaredName<Type> CilName{#Type};                         \
    CIL_MEMBER_NUMBERING();                                                               \
    friend struct ::cilnat::Registrar;

// Checks a field offset the engine reads in place. The classes are polymorphic, so
// offsetof is only conditionally supported; GCC computes it exactly for these layouts.
#define CIL_ASSERT_OFFSET(Type, member, offset)                                      \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
    static_assert(offsetof(Type, member) == (offset), #Type "::" #member " must sit at byte " #offset); \
    _Pragma("GCC diagnostic pop")

namespace System
{
class String;
class Array;
class Exception;
}

namespace cilnat
{
// The class record registered for a C++ type (managed classes, interfaces, value types,
// enums and the primitive types of the class library). Null until registered.
template<class T>
ClassInfo*& ClassSlot()
{
    static ClassInfo* slot = nullptr;
    return slot;
}

// The class of a C++ type as managed code names it. Typed facades of generic classes and
// arrays (List<T>, Dictionary<K,V>, Action<T>, Array<T> ...) have no slot of their own:
// they declare `static ClassInfo* CilClosedClass()`, which gives their class made on demand.
// A named class derived from one of them (class SliderChangedEvent : PersistentEvent1<float>)
// inherits that member but is a class of its own, with its own slot.
namespace detail
{
template<class T>
constexpr bool InheritsClosedClass()
{
    if constexpr (requires {
                      typename T::CilBase;
                      T::CilBase::CilClosedClass();
                  })
        return &T::CilClosedClass == &T::CilBase::CilClosedClass;
    else
        return false;
}
} // namespace detail

template<class T>
ClassInfo* ManagedClassOf()
{
    if constexpr (requires { T::CilClosedClass(); } && !detail::InheritsClosedClass<T>())
        return T::CilClosedClass();
    else
        return ClassSlot<T>();
}

template<class T>
ClassInfo* ClassOf()
{
    using D = std::remove_cvref_t<T>;
    if constexpr (kIsRef<D>)
        return ManagedClassOf<typename D::element_type>();
    else if constexpr (std::is_pointer_v<D>)
        return ClassSlot<void*>();   // native pointers are System.IntPtr
    else
        return ManagedClassOf<D>();
}

// Allocation entries of the runtime (Heap.cpp). Registering the first image starts the
// collector, so these need no start-up check of their own.
System::Object* AllocateObject(ClassInfo* klass);          // zeroed, header set, no constructor; raises
// Zeroed collector memory that the collector scans (entry buffers, closures); a collection
// runs first under the stress setting. Raises OutOfMemoryException.
void* AllocateScanned(size_t bytes);
bool EnsureClassInitialized(ClassInfo* klass);              // runs the class constructor once
[[noreturn]] void RaiseTypeInitializationException(ClassInfo* klass);
bool ClassHasParent(const ClassInfo* klass, const ClassInfo* parent);
bool ClassIsAssignableFrom(const ClassInfo* target, const ClassInfo* source);

// Creates a managed object of class T and runs its C++ constructor with the arguments.
template<class T, class... A>
Ref<T> NewObject(A&&... args)
{
    static_assert(std::is_base_of_v<System::Object, T>, "only managed classes have objects");
    ClassInfo* klass = ClassSlot<T>();
    System::Object* object = AllocateObject(klass);
    T* typed = ::new (static_cast<void*>(object)) T(std::forward<A>(args)...);
    SetObjectClass(typed, klass);
    return Ref<T>(typed);
}

// Creates an object of the given class (a closed generic class made at run time) with the
// C++ constructor of T, which must match the class's layout.
template<class T, class... A>
Ref<T> NewObjectOfClass(ClassInfo* klass, A&&... args)
{
    System::Object* object = AllocateObject(klass);
    T* typed = ::new (static_cast<void*>(object)) T(std::forward<A>(args)...);
    SetObjectClass(typed, klass);
    return Ref<T>(typed);
}

// The closed class of a generic definition for the given arguments, made once on first use.
ClassInfo* GenericInstance(ClassInfo* definition, std::initializer_list<ClassInfo*> arguments);

template<class V>
Ref<System::Object> Box(const V& value)
{
    return Ref<System::Object>::FromObject(BoxValue(ClassOf<V>(), &value));
}

template<class V>
V& Unbox(Ref<System::Object> boxed)
{
    System::Object* object = boxed.operator->();
    if (object->GetClass() != ClassOf<V>())
        RaiseInvalidCast(object->GetClass(), ClassOf<V>());
    return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + 16);
}

// Managed "is": the object is a T (class, interface or array class); false for null.
template<class T, class U>
bool Is(const Ref<U>& ref)
{
    const System::Object* object = ref.Object();
    return object != nullptr && ClassIsAssignableFrom(ManagedClassOf<T>(), object->GetClass());
}

// Managed "as": null when the object is not a T.
template<class T, class U>
Ref<T> As(const Ref<U>& ref)
{
    return Is<T>(ref) ? Ref<T>::FromObject(ref.Object()) : Ref<T>();
}

// Managed cast: raises InvalidCastException when the object is not a T; null stays null.
template<class T, class U>
Ref<T> Cast(const Ref<U>& ref)
{
    System::Object* object = ref.Object();
    if (object != nullptr && !ClassIsAssignableFrom(ManagedClassOf<T>(), object->GetClass()))
        RaiseInvalidCast(object->GetClass(), ManagedClassOf<T>());
    return Ref<T>::FromObject(object);
}

// Static state of managed classes: code that touches it makes sure the class constructor
// ran, once, lazily; a failed one raises System.TypeInitializationException then and on
// every later use, on every thread.
template<class C>
void EnsureStatics()
{
    ClassInfo* klass = ManagedClassOf<C>();
    if (klass == nullptr || klass->initState.load(std::memory_order_acquire) == kClassInitDone)
        return;
    if (!EnsureClassInitialized(klass))
        RaiseTypeInitializationException(klass);
}

// A static field of class Owner (CIL_STATIC_FIELD): an ordinary C++ static the collector
// scans, read and written through accessors that run Owner's class constructor first. A
// thread touching the class while another runs its constructor waits for it.
template<class T, class Owner>
class StaticField
{
    static_assert(std::is_trivially_destructible_v<T>, "static fields hold references or plain values");

public:
    constexpr StaticField() : m_Value() {}
    constexpr StaticField(const T& value) : m_Value(value) {}
    StaticField(const StaticField&) = delete;

    T& Get()
    {
        EnsureStatics<Owner>();
        return m_Value;
    }
    const T& Get() const
    {
        EnsureStatics<Owner>();
        return m_Value;
    }
    operator T&() { return Get(); }
    operator const T&() const { return Get(); }
    StaticField& operator=(const T& value)
    {
        Get() = value;
        return *this;
    }
    StaticField& operator=(const StaticField&) = delete;
    // References read through: Owner::instance->Method().
    T& operator->()
        requires kIsRef<T>
    {
        return Get();
    }
    template<class U>
        requires requires(const T& t, const U& u) { t == u; }
    bool operator==(const U& other) const
    {
        return Get() == other;
    }
    template<class U>
    StaticField& operator+=(const U& value)
    {
        Get() += value;
        return *this;
    }
    template<class U>
    StaticField& operator-=(const U& value)
    {
        Get() -= value;
        return *this;
    }
    // The storage itself, for the registry (no class constructor runs).
    T* Address() { return &m_Value; }

private:
    T m_Value;
};

// Field option: the field holds an array of the class's generic argument N (List`1's
// items are T[]), so each closed class gets the array of its own argument.
ClassInfo* GetArrayClass(ClassInfo* elementClass, uint32_t rank);
template<int N>
struct ArrayOfGenericArgument
{
    static void CilApply(FieldInfo& field)
    {
        if (field.parent == nullptr || size_t(N) >= field.parent->genericParameters.size())
            return;
        field.typeResolver = nullptr;
        field.type = &GetArrayClass(field.parent->genericParameters[N], 1)->byvalType;
    }
};

// Field option: the field holds a value of the class's generic argument N itself (a shared
// body keeps it in its C++ type), so each closed class describes it with its own argument.
template<int N>
struct OfGenericArgument
{
    static void CilApply(FieldInfo& field)
    {
        if (field.parent == nullptr || size_t(N) >= field.parent->genericParameters.size())
            return;
        field.typeResolver = nullptr;
        field.type = &field.parent->genericParameters[N]->byvalType;
    }
};
} // namespace cilnat

// The attribute base and NonSerialized, which member options name.
#include "cilnat/System/Attribute.h"
