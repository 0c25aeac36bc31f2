#pragma once
// Registration of C++ managed classes and the typed helpers managed code uses: the class
// record of a C++ type, object creation, boxing and casts.
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cilnat/Metadata.h"
#include "cilnat/Ref.h"
#include "cilnat/System/Object.h"

// Put at the top of every managed class: declares the prototype constructor and the
// accessor of the class record.
#define CIL_CLASS(Type, BaseType)                                                   \
public:                                                                             \
    using CilBase = BaseType;                                                       \
    explicit Type(::cilnat::PrototypeTag cilTag) : BaseType(cilTag) {}             \
    static ::cilnat::ClassInfo* StaticClass() { return ::cilnat::ClassSlot<Type>(); } \
                                                                                    \
private:

// Checks a field offset the engine reads in place. The classes are polymorphic, so
// offsetof is only conditionally supported; GCC computes it exactly for single inheritance.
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
// The class record registered for a C++ type (managed classes, value types, enums and the
// primitive types of the class library). Null until registered.
template<class T>
ClassInfo*& ClassSlot()
{
    static ClassInfo* slot = nullptr;
    return slot;
}

// The class of a C++ type as managed code names it. Typed facades of generic classes
// (List<T>, Dictionary<K,V>, Action<T> ...) have no slot of their own: they declare
// `static ClassInfo* CilClosedClass()`, which gives their closed class made on demand.
template<class T>
ClassInfo* ManagedClassOf()
{
    if constexpr (requires { T::CilClosedClass(); })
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

// Allocation entries of the runtime (Heap.cpp).
System::Object* AllocateObject(ClassInfo* klass);          // zeroed, header set, no constructor; raises
System::Object* BoxValue(ClassInfo* klass, const void* value);  // raises on failure
bool EnsureClassInitialized(ClassInfo* klass);              // runs the class constructor once
[[noreturn]] void RaiseTypeInitializationException(ClassInfo* klass);
[[noreturn]] void RaiseInvalidCast(ClassInfo* from, ClassInfo* to);
bool ClassHasParent(const ClassInfo* klass, const ClassInfo* parent);
bool ClassIsAssignableFrom(const ClassInfo* target, const ClassInfo* source);

// Creates a managed object and runs its C++ constructor with the arguments.
template<class T, class... A>
Ref<T> NewObject(A&&... args)
{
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
    return Ref<System::Object>(BoxValue(ClassSlot<V>(), &value));
}

template<class V>
V& Unbox(Ref<System::Object> boxed)
{
    System::Object* object = boxed.operator->();
    if (object->GetClass() != ClassSlot<V>())
        RaiseInvalidCast(object->GetClass(), ClassSlot<V>());
    return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + 16);
}

// Managed cast: raises InvalidCastException when the object is not a T; null stays null.
template<class T, class U>
Ref<T> Cast(const Ref<U>& ref)
{
    U* p = ref.Get();
    if (p == nullptr)
        return Ref<T>();
    const System::Object* object = p;
    if (!ClassIsAssignableFrom(ManagedClassOf<T>(), object->GetClass()))
        RaiseInvalidCast(object->GetClass(), ManagedClassOf<T>());
    return Ref<T>(static_cast<T*>(const_cast<System::Object*>(object)));
}

// Managed "as": null when the object is not a T.
template<class T, class U>
Ref<T> As(const Ref<U>& ref)
{
    U* p = ref.Get();
    if (p == nullptr)
        return Ref<T>();
    const System::Object* object = p;
    if (!ClassIsAssignableFrom(ManagedClassOf<T>(), object->GetClass()))
        return Ref<T>();
    return Ref<T>(static_cast<T*>(const_cast<System::Object*>(object)));
}

// ---- Registration -------------------------------------------------------------------

ImageInfo* RegisterImage(const char* fileName);
ClassInfo* NewClassRecord(ImageInfo* image, const char* namespaze, const char* name, uint32_t flags);
void AddClassRecord(ClassInfo* klass);
FieldInfo* NewFieldRecord(ClassInfo* klass, const char* name, TypeResolver type, int32_t offset, uint32_t flags,
                          void* staticAddress);
MethodInfo* NewMethodRecord(ClassInfo* klass, const char* name, uint32_t flags, MethodInvoker invoker);
void* AllocatePrototype(size_t size, size_t align);
void FreePrototype(void* memory);

template<class P>
const TypeInfo* TypeOf()
{
    using D = std::remove_cvref_t<P>;
    ClassInfo* klass;
    if constexpr (std::is_void_v<P>)
        klass = ClassSlot<void>();
    else
        klass = ClassOf<D>();
    if (klass == nullptr)
        return nullptr;
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
        return &klass->byrefType;
    else
        return &klass->byvalType;
}

namespace detail
{
template<class F>
struct FnTraits;
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...)>
{
    using Class = C;
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = false;
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)>
{
};
template<class R, class... A>
struct FnTraits<R (*)(A...)>
{
    using Class = void;
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kStatic = true;
};
template<class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)>
{
};

// Reference arguments arrive as the object, value arguments through their address.
template<class P>
decltype(auto) ArgAt(void* arg)
{
    using D = std::remove_cvref_t<P>;
    if constexpr (kIsRef<D>)
        return D(static_cast<typename D::element_type*>(static_cast<System::Object*>(arg)));
    else
        return *static_cast<D*>(arg);
}

template<class C>
C* TargetAs(void* target)
{
    if constexpr (std::is_base_of_v<System::Object, C>)
        return static_cast<C*>(static_cast<System::Object*>(target));
    else
        return static_cast<C*>(target);
}

template<class R>
System::Object* BoxResult(R&& result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsRef<D>)
        return result.Get();
    else
        return BoxValue(ClassSlot<D>(), &result);
}

template<auto F, size_t... I>
System::Object* CallWith(void* target, void** args, std::index_sequence<I...>)
{
    using T = FnTraits<decltype(F)>;
    using Args = typename T::Args;
    (void)args;
    if constexpr (T::kStatic)
    {
        if constexpr (std::is_void_v<typename T::Ret>)
        {
            F(ArgAt<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult(F(ArgAt<std::tuple_element_t<I, Args>>(args[I])...));
    }
    else
    {
        auto* self = TargetAs<typename T::Class>(target);
        if constexpr (std::is_void_v<typename T::Ret>)
        {
            (self->*F)(ArgAt<std::tuple_element_t<I, Args>>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult((self->*F)(ArgAt<std::tuple_element_t<I, Args>>(args[I])...));
    }
}

template<auto F>
System::Object* InvokeFn(const MethodInfo*, void* target, void** args)
{
    using T = FnTraits<decltype(F)>;
    return CallWith<F>(target, args, std::make_index_sequence<std::tuple_size_v<typename T::Args>>());
}

template<class C, class... A, size_t... I>
void ConstructWith(void* target, void** args, std::index_sequence<I...>)
{
    (void)args;
    if constexpr (std::is_base_of_v<System::Object, C>)
    {
        System::Object* object = static_cast<System::Object*>(target);
        ClassInfo* klass = object->GetClass();
        C* typed = ::new (static_cast<void*>(object)) C(ArgAt<A>(args[I])...);
        SetObjectClass(typed, klass);
    }
    else
        ::new (target) C(ArgAt<A>(args[I])...);
}

template<class C, class... A>
System::Object* InvokeCtor(const MethodInfo*, void* target, void** args)
{
    ConstructWith<C, A...>(target, args, std::index_sequence_for<A...>());
    return nullptr;
}

template<class Tuple, size_t... I>
void AddParams(MethodInfo* method, std::index_sequence<I...>)
{
    (method->parameterResolvers.push_back(&TypeOf<std::tuple_element_t<I, Tuple>>), ...);
}
} // namespace detail

// Builder of one class's metadata. Offsets come from a prototype object built with the
// class's prototype constructor (value types: a value-initialised value).
template<class T>
class ClassBuilder
{
public:
    ClassBuilder(ClassInfo* klass, T* prototype) : m_Class(klass), m_Prototype(prototype) {}
    ClassInfo* Class() const { return m_Class; }

    template<class M>
    ClassBuilder& Field(const char* name, M T::*member, uint32_t flags = kFieldAttrPublic)
    {
        const char* base = reinterpret_cast<const char*>(m_Prototype);
        int32_t offset = int32_t(reinterpret_cast<const char*>(&(m_Prototype->*member)) - base);
        if (m_Class->isValueType)
            offset += 16;
        m_Last = NewFieldRecord(m_Class, name, &TypeOf<M>, offset, flags & ~uint32_t(kFieldAttrStatic), nullptr);
        return *this;
    }

    // A static field: an ordinary C++ static, listed for reflection and the liveness walk.
    template<class V>
    ClassBuilder& StaticField(const char* name, V* address, uint32_t flags = kFieldAttrPublic)
    {
        m_Last = NewFieldRecord(m_Class, name, &TypeOf<V>, -1, flags | kFieldAttrStatic,
                                const_cast<void*>(static_cast<const void*>(address)));
        return *this;
    }

    template<auto F>
    ClassBuilder& Method(const char* name, uint32_t flags = kMethodAttrPublic | kMethodAttrHideBySig)
    {
        using Tr = detail::FnTraits<decltype(F)>;
        if constexpr (Tr::kStatic)
            flags |= kMethodAttrStatic;
        MethodInfo* method = NewMethodRecord(m_Class, name, flags, &detail::InvokeFn<F>);
        detail::AddParams<typename Tr::Args>(method, std::make_index_sequence<std::tuple_size_v<typename Tr::Args>>());
        method->returnResolver = &TypeOf<typename Tr::Ret>;
        m_LastMethod = method;
        return *this;
    }

    // A constructor ".ctor" taking the given argument types.
    template<class... A>
    ClassBuilder& Constructor(uint32_t flags = kMethodAttrPublic | kMethodAttrHideBySig)
    {
        MethodInfo* method = NewMethodRecord(m_Class, ".ctor",
                                             flags | kMethodAttrSpecialName | kMethodAttrRTSpecialName,
                                             &detail::InvokeCtor<T, A...>);
        (method->parameterResolvers.push_back(&TypeOf<A>), ...);
        method->returnResolver = &TypeOf<void>;
        m_LastMethod = method;
        return *this;
    }

    template<class I>
    ClassBuilder& Implements()
    {
        m_Class->interfaces.push_back(ClassSlot<I>());
        return *this;
    }

    // Attributes on the class, or with OnField/OnMethod on the last field or method added.
    template<class A>
    ClassBuilder& Attribute()
    {
        m_Class->attributes.push_back(AttributeInfo{ClassSlot<A>()});
        return *this;
    }
    template<class A>
    ClassBuilder& FieldAttribute()
    {
        if (m_Last != nullptr)
            m_Last->attributes.push_back(AttributeInfo{ClassSlot<A>()});
        return *this;
    }
    template<class A>
    ClassBuilder& MethodAttribute()
    {
        if (m_LastMethod != nullptr)
            m_LastMethod->attributes.push_back(AttributeInfo{ClassSlot<A>()});
        return *this;
    }

    template<class Outer>
    ClassBuilder& NestedIn()
    {
        ClassInfo* outer = ClassSlot<Outer>();
        if (outer != nullptr)
        {
            m_Class->declaringClass = outer;
            outer->nestedTypes.push_back(m_Class);
            m_Class->fullName = outer->fullName + "+" + m_Class->name;
            m_Class->namespaze = "";
        }
        return *this;
    }

    ClassBuilder& ClassConstructor(void (*cctor)())
    {
        m_Class->classConstructor = cctor;
        return *this;
    }

    ClassBuilder& Property(const char* name, const char* getter, const char* setter)
    {
        PropertyInfo* property = new PropertyInfo();
        property->name = name;
        for (MethodInfo* m : m_Class->methods)
        {
            if (getter && m->name == getter)
                property->getter = m;
            if (setter && m->name == setter)
                property->setter = m;
        }
        m_Class->properties.push_back(property);
        return *this;
    }

    ClassBuilder& GenericDefinition()
    {
        m_Class->isGenericTypeDefinition = true;
        return *this;
    }
    ClassBuilder& GenericInstanceOf(ClassInfo* definition, std::initializer_list<ClassInfo*> arguments)
    {
        m_Class->genericDefinition = definition;
        m_Class->genericArguments.assign(arguments.begin(), arguments.end());
        m_Class->byvalType.typeCode = kTypeGenericInst;
        return *this;
    }

private:
    ClassInfo* m_Class;
    T* m_Prototype;
    FieldInfo* m_Last = nullptr;
    MethodInfo* m_LastMethod = nullptr;
};

// Registration of one image's classes. Classes register in a build-written list per image,
// before the runtime starts.
class ImageBuilder
{
public:
    explicit ImageBuilder(const char* fileName) : m_Image(RegisterImage(fileName)) {}
    ImageInfo* Image() const { return m_Image; }

    // A reference class T derived from Base.
    template<class T, class Base = typename T::CilBase>
    ClassBuilder<T> Class(const char* namespaze, const char* name, uint32_t flags = kTypeAttrPublic)
    {
        ClassInfo* klass = Begin<T>(namespaze, name, flags);
        klass->parent = ClassSlot<Base>();
        klass->byvalType.typeCode = kTypeClass;
        klass->instanceSize = int32_t(sizeof(T));
        if constexpr (std::is_abstract_v<T>)
            klass->flags |= kTypeAttrAbstract;
        // Any override of Finalize changes the type of &T::Finalize away from Object's.
        klass->hasFinalizer = !std::is_same_v<decltype(&T::Finalize), void (System::Object::*)()>;
        // References kept outside the registered fields are shown to the liveness walk by
        // the class's storage walker (inherited ones included).
        if constexpr (requires(const System::Object* o, RuntimeLivenessState* w) { T::CilWalkStorage(o, w); })
            klass->storageWalker.store(&T::CilWalkStorage);
        T* prototype = nullptr;
        void* memory = AllocatePrototype(sizeof(T), alignof(T));
        if constexpr (!std::is_abstract_v<T>)
        {
            prototype = ::new (memory) T(PrototypeTag{});
            klass->vtable = *reinterpret_cast<const void* const*>(memory);
        }
        else
            prototype = static_cast<T*>(memory);
        m_Prototypes.push_back(memory);
        ClassBuilder<T> builder(klass, prototype);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            builder.template Constructor<>();
        AddClassRecord(klass);
        return builder;
    }

    // An interface: metadata only (managed interfaces have no instances of their own).
    template<class T>
    ClassInfo* Interface(const char* namespaze, const char* name)
    {
        ClassInfo* klass = Begin<T>(namespaze, name, kTypeAttrPublic | kTypeAttrInterface | kTypeAttrAbstract);
        klass->byvalType.typeCode = kTypeClass;
        AddClassRecord(klass);
        return klass;
    }

    // A value type with the C++ layout of V.
    template<class V>
    ClassBuilder<V> ValueType(const char* namespaze, const char* name,
                              uint32_t flags = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout,
                              uint8_t typeCode = kTypeValueType)
    {
        ClassInfo* klass = BeginValueType<V>(namespaze, name, flags, typeCode);
        return ClassBuilder<V>(klass, static_cast<V*>(m_Prototypes.back()));
    }

    // A primitive value type of the class library (no fields of its own).
    template<class V>
    ClassInfo* Primitive(const char* namespaze, const char* name, uint8_t typeCode)
    {
        return BeginValueType<V>(namespaze, name, kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable, typeCode);
    }

    // An enum with the C++ enumeration E, of its underlying integer type.
    template<class E>
    ClassInfo* Enum(const char* namespaze, const char* name)
    {
        using U = std::underlying_type_t<E>;
        ClassInfo* klass = BeginValueType<E>(namespaze, name, kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable,
                                             kTypeValueType);
        klass->parent = ClassSlot<System::Enum>();
        klass->isEnum = true;
        klass->elementClass = ClassSlot<U>();
        return klass;
    }

    ~ImageBuilder()
    {
        for (void* p : m_Prototypes)
            FreePrototype(p);
    }

private:
    template<class T>
    ClassInfo* Begin(const char* namespaze, const char* name, uint32_t flags)
    {
        ClassInfo* klass = NewClassRecord(m_Image, namespaze, name, flags);
        ClassSlot<T>() = klass;
        return klass;
    }
    static const void* ValueTypeVTable();

    template<class V>
    ClassInfo* BeginValueType(const char* namespaze, const char* name, uint32_t flags, uint8_t typeCode)
    {
        static_assert(std::is_trivially_copyable_v<V>, "value types are copied as bytes");
        ClassInfo* klass = Begin<V>(namespaze, name, flags);
        klass->parent = ClassSlot<System::ValueType>();
        klass->isValueType = true;
        klass->valueSize = int32_t(sizeof(V));
        klass->instanceSize = 16 + int32_t(sizeof(V));
        klass->byvalType.typeCode = typeCode;
        klass->vtable = ValueTypeVTable();
        void* memory = AllocatePrototype(sizeof(V), alignof(V));
        m_Prototypes.push_back(memory);
        AddClassRecord(klass);
        return klass;
    }

    ImageInfo* m_Image;
    std::vector<void*> m_Prototypes;
};
} // namespace cilnat
