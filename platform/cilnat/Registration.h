#pragma once
// Registration of managed classes into an image. Each image has one list, in the build,
// naming its classes once:
//
//   ImageBuilder image("SampleScripts.dll");
//   image.Interface<IPickup>("", "IPickup");
//   image.Class<Collectible>("", "Collectible", kTypeAttrPublic | kTypeAttrSerializable);
//
// Everything else comes from the class itself: its base and interfaces (CIL_CLASS), its
// fields, methods and constructors (the member macros), measured on a prototype object.
// Only the files that hold such lists include this header.
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/Invoker.h"
#include "cilnat/Messages.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Attribute.h"

namespace cilnat
{
ImageInfo* RegisterImage(const char* fileName);
ClassInfo* NewClassRecord(ImageInfo* image, const char* namespaze, const char* name, uint32_t flags);
void AddClassRecord(ClassInfo* klass);
FieldInfo* NewFieldRecord(ClassInfo* klass, const char* name, TypeResolver type, int32_t offset, uint32_t flags,
                          void* staticAddress);
MethodInfo* NewMethodRecord(ClassInfo* klass, const char* name, uint32_t flags, MethodInvoker invoker);
ClassInfo* NewGenericParameter(ClassInfo* definition, const char* name, int32_t position);
ClassInfo* GetArrayClass(ClassInfo* elementClass, uint32_t rank);
void* AllocatePrototype(size_t size, size_t align);
void FreePrototype(void* memory);
const void* ValueTypeVTable();

// The class slot of T as a function, for records resolved when the registry is finalised.
template<class T>
ClassInfo* ClassSlotValue()
{
    return ClassSlot<T>();
}

namespace detail
{
template<class T>
struct IsLiteral : std::false_type
{
};
template<size_t N>
struct IsLiteral<Literal<N>> : std::true_type
{
};
template<class T>
struct TypeArgumentOf
{
};
template<class T>
struct TypeArgumentOf<TypeArgument<T>>
{
    using Type = T;
};

// The metadata form of one argument of Attr<A, ...> (System/Attribute.h).
template<auto V>
AttributeArgument AttributeArgumentOf()
{
    using T = std::remove_cvref_t<decltype(V)>;
    AttributeArgument argument;
    if constexpr (std::is_same_v<T, std::nullptr_t>)
        argument.kind = AttributeArgument::kNull;
    else if constexpr (std::is_same_v<T, bool>)
    {
        argument.kind = AttributeArgument::kBoolean;
        argument.integer = V ? 1 : 0;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        argument.kind = AttributeArgument::kEnum;
        argument.integer = int64_t(V);
        argument.resolve = &ClassSlotValue<T>;
    }
    else if constexpr (std::is_integral_v<T>)
    {
        argument.kind = AttributeArgument::kInteger;
        argument.integer = int64_t(V);
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        argument.kind = AttributeArgument::kNumber;
        argument.number = double(V);
    }
    else if constexpr (IsLiteral<T>::value)
    {
        // The template parameter object lives as long as the program.
        argument.kind = AttributeArgument::kString;
        argument.text = V.value;
    }
    else
    {
        using Named = typename TypeArgumentOf<T>::Type;
        argument.kind = AttributeArgument::kType;
        argument.resolve = &ClassSlotValue<Named>;
    }
    return argument;
}

template<class A>
AttributeInfo AppliedAttribute(A*)
{
    static_assert(std::is_base_of_v<System::Attribute, A>, "member options are attribute classes or cilnat option tags");
    return AttributeInfo{ClassSlot<A>(), &ClassSlotValue<A>, {}};
}
template<class A, auto... Arguments>
AttributeInfo AppliedAttribute(Attr<A, Arguments...>*)
{
    static_assert(std::is_base_of_v<System::Attribute, A>, "Attr<A, ...> applies an attribute class");
    AttributeInfo info{ClassSlot<A>(), &ClassSlotValue<A>, {}};
    (info.arguments.push_back(AttributeArgumentOf<Arguments>()), ...);
    return info;
}
} // namespace detail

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

// Builder of one class's metadata. Offsets come from a prototype object built with the
// class's prototype constructor (value types: zeroed memory).
template<class T>
class ClassBuilder
{
public:
    ClassBuilder(ClassInfo* klass, T* prototype) : m_Class(klass), m_Prototype(prototype) {}
    ClassInfo* Class() const { return m_Class; }

    template<class... O, class M>
    ClassBuilder& Field(const char* name, M T::*member, uint32_t flags)
    {
        // Members with destructors are refused for the whole class (ImageBuilder::Class).
        static_assert(!kIsInterface<T>, "interfaces have no fields");
        static_assert(!std::is_array_v<M>, "a managed field cannot be a C array: use Array<T>");
        if constexpr (std::is_pointer_v<M>)
            static_assert(!std::is_base_of_v<System::Object, std::remove_cv_t<std::remove_pointer_t<M>>>,
                          "hold managed objects through Ref<T>, not raw pointers");
        const char* base = reinterpret_cast<const char*>(m_Prototype);
        int32_t offset = int32_t(reinterpret_cast<const char*>(&(m_Prototype->*member)) - base);
        if (m_Class->isValueType)
            offset += 16;
        FieldInfo* field = NewFieldRecord(m_Class, name, &TypeOf<M>, offset, flags & ~uint32_t(kFieldAttrStatic), nullptr);
        field->size = int32_t(sizeof(M));
        field->alignment = int32_t(alignof(M));
        (ApplyFieldOption<O>(field), ...);
        return *this;
    }

    // A static field (CIL_STATIC_FIELD): listed for reflection and the liveness walk.
    template<class... O, class V>
    ClassBuilder& StaticField(const char* name, cilnat::StaticField<V, T>* address, uint32_t flags)
    {
        FieldInfo* field = NewFieldRecord(m_Class, name, &TypeOf<V>, -1, flags | kFieldAttrStatic, address->Address());
        field->size = int32_t(sizeof(V));
        field->alignment = int32_t(alignof(V));
        (ApplyFieldOption<O>(field), ...);
        return *this;
    }

    // A constant (CIL_CONST): a static literal field.
    template<class V>
    ClassBuilder& Constant(const char* name, const V* address, uint32_t flags)
    {
        FieldInfo* field = NewFieldRecord(m_Class, name, &TypeOf<V>, -1, flags | kFieldAttrStatic | kFieldAttrLiteral,
                                          const_cast<V*>(address));
        field->size = int32_t(sizeof(V));
        field->alignment = int32_t(alignof(V));
        return *this;
    }

    template<auto F, class... O>
    ClassBuilder& Method(const char* name, uint32_t flags)
    {
        using Tr = detail::FnTraits<decltype(F)>;
        if constexpr (Tr::kStatic)
            flags |= kMethodAttrStatic;
        MethodInfo* method = NewMethodRecord(m_Class, name, flags, &detail::InvokeFn<F>);
        AddParameters<typename Tr::Args>(method, std::make_index_sequence<std::tuple_size_v<typename Tr::Args>>());
        method->returnResolver = &TypeOf<typename Tr::Ret>;
        (method->attributes.push_back(AttributeOf<O>()), ...);
        return *this;
    }

    // A constructor ".ctor" with the signature void(A...).
    template<class Signature>
    ClassBuilder& Constructor(uint32_t flags)
    {
        return AddConstructor(flags, static_cast<Signature*>(nullptr));
    }

    ClassBuilder& ClassConstructor(void (*cctor)())
    {
        m_Class->classConstructor = cctor;
        return *this;
    }

    // A property over methods of the class (resolved by name when the registry is finalised).
    ClassBuilder& Property(const char* name, const char* getter, const char* setter)
    {
        PropertyInfo* property = new PropertyInfo();
        property->name = name;
        property->getterName = getter ? getter : "";
        property->setterName = setter ? setter : "";
        m_Class->properties.push_back(property);
        return *this;
    }

    // An attribute on the class.
    template<class A>
    ClassBuilder& Attribute()
    {
        m_Class->attributes.push_back(AttributeOf<A>());
        return *this;
    }

    // The enclosing class is linked when the registry is finalised, so it may register later.
    template<class Outer>
    ClassBuilder& NestedIn()
    {
        m_Class->declaringResolver = &ClassSlotValue<Outer>;
        return *this;
    }

private:
    // An attribute class, or Attr<A, arguments...> for one applied with arguments.
    template<class A>
    static AttributeInfo AttributeOf()
    {
        return detail::AppliedAttribute(static_cast<A*>(nullptr));
    }

    template<class O>
    static void ApplyFieldOption(FieldInfo* field)
    {
        if constexpr (requires { O::kCilFieldFlags; })
            field->flags |= O::kCilFieldFlags;
        else if constexpr (requires(FieldInfo& f) { O::CilApply(f); })
            O::CilApply(*field);
        else
            field->attributes.push_back(AttributeOf<O>());
    }

    template<class Tuple, size_t... I>
    static void AddParameters(MethodInfo* method, std::index_sequence<I...>)
    {
        (method->parameterResolvers.push_back(&TypeOf<std::tuple_element_t<I, Tuple>>), ...);
    }

    template<class... A>
    ClassBuilder& AddConstructor(uint32_t flags, void (*)(A...))
    {
        MethodInfo* method = NewMethodRecord(m_Class, ".ctor", flags | kMethodAttrHideBySig | kMethodAttrSpecialName |
                                                                   kMethodAttrRTSpecialName,
                                             &detail::InvokeCtor<T, A...>);
        (method->parameterResolvers.push_back(&TypeOf<A>), ...);
        method->returnResolver = &TypeOf<void>;
        return *this;
    }

    ClassInfo* m_Class;
    T* m_Prototype;
};

// Reads what the member macros and CIL_CLASS declared (it is a friend of every managed class).
struct Registrar
{
    template<class T>
    static constexpr int MemberCount()
    {
        if constexpr (requires { T::CilMemberCount(detail::MemberRank<detail::kMaxMembers>{}); })
            return decltype(T::CilMemberCount(detail::MemberRank<detail::kMaxMembers>{}))::value;
        else
            return 0;
    }

    template<class T, class B>
    static void RegisterMembers(B& builder)
    {
        constexpr int count = MemberCount<T>();
        static_assert(count < detail::kMaxMembers, "too many members declared with macros in one class");
        EachMember<T>(builder, std::make_integer_sequence<int, count>());
    }

    // Whether T declared a member of that name with a macro.
    template<class T>
    static constexpr bool DeclaresMember(std::string_view name)
    {
        return MemberNamed<T>(name, std::make_integer_sequence<int, MemberCount<T>()>());
    }

    // A behaviour defining an engine message without a method macro does not compile.
    template<class T>
    static void CheckMessages()
    {
        if constexpr (requires { T::kCilReceivesEngineMessages; })
        {
#define CIL_CHECK_MESSAGE_(Name)                                                                                    \
    if constexpr (requires { &T::Name; })                                                                           \
    {                                                                                                               \
        if constexpr (std::is_member_function_pointer_v<decltype(&T::Name)>)                                       \
            static_assert(!std::is_same_v<typename detail::FnTraits<decltype(&T::Name)>::Class, T> ||               \
                              DeclaresMember<T>(#Name),                                                             \
                          "the engine message " #Name " must be declared with a method macro (CIL_METHOD, "         \
                          "CIL_OVERRIDE_METHOD, ...) or the engine never calls it");                                 \
    }
            CIL_ENGINE_MESSAGES(CIL_CHECK_MESSAGE_)
#undef CIL_CHECK_MESSAGE_
        }
    }

    // Records every interface of T with its place in the object, its own and inherited
    // ones, and the vtable pointer of each interface part (read from the prototype).
    template<class T>
    static void AddInterfaces(ClassInfo* klass, T* prototype, bool constructed)
    {
        AddClassInterfaces<T, T>(klass, prototype, constructed);
    }

    // The interfaces an interface extends, with their place inside it.
    template<class I>
    static void AddBaseInterfaces(ClassInfo* klass)
    {
        alignas(I) static char probe[sizeof(I)];
        I* part = reinterpret_cast<I*>(probe);
        AddInterfaceList<I>(klass, reinterpret_cast<char*>(part), part, typename I::CilInterfaces{}, false, true);
    }

    // The qualified C++ name of T ("Game::Collectible").
    template<class T>
    static std::string CppName()
    {
        std::string_view text = __PRETTY_FUNCTION__;
        size_t start = text.find("T = ");
        if (start == std::string_view::npos)
            return std::string();
        start += 4;
        int depth = 0;
        size_t end = start;
        for (; end < text.size(); ++end)
        {
            char c = text[end];
            if (c == '<')
                ++depth;
            else if (c == '>')
                --depth;
            else if (depth == 0 && (c == ';' || c == ']'))
                break;
        }
        return std::string(text.substr(start, end - start));
    }

private:
    template<class T, class B, int... I>
    static void EachMember(B& builder, std::integer_sequence<int, I...>)
    {
        (RegisterMember<T, I>(builder), ...);
    }

    // Slot numbers a nested class used have no member (Members.h).
    template<class T, int I, class B>
    static void RegisterMember(B& builder)
    {
        if constexpr (requires { T::CilRegisterMember(detail::MemberIndex<I>{}, builder); })
            T::CilRegisterMember(detail::MemberIndex<I>{}, builder);
    }

    template<class T, int... I>
    static constexpr bool MemberNamed([[maybe_unused]] std::string_view name, std::integer_sequence<int, I...>)
    {
        return (SlotNamed<T, I>(name) || ...);
    }

    template<class T, int I>
    static constexpr bool SlotNamed(std::string_view name)
    {
        if constexpr (requires { T::CilMemberName(detail::MemberIndex<I>{}); })
            return std::string_view(T::CilMemberName(detail::MemberIndex<I>{})) == name;
        else
            return false;
    }

    template<class T, class Current>
    static void AddClassInterfaces(ClassInfo* klass, T* prototype, bool constructed)
    {
        Current* part = prototype;
        AddInterfaceList<T>(klass, reinterpret_cast<char*>(prototype), part, typename Current::CilInterfaces{},
                            constructed, std::is_same_v<T, Current>);
        using Base = typename Current::CilBase;
        if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, System::Object>)
            AddClassInterfaces<T, Base>(klass, prototype, constructed);
    }

    template<class T, class P, class... I>
    static void AddInterfaceList([[maybe_unused]] ClassInfo* klass, [[maybe_unused]] char* start,
                                 [[maybe_unused]] P* part, TypeList<I...>, [[maybe_unused]] bool constructed,
                                 [[maybe_unused]] bool declared)
    {
        (AddInterface<T, I>(klass, start, static_cast<I*>(part), constructed, declared), ...);
    }

    template<class T, class I>
    static void AddInterface(ClassInfo* klass, char* start, I* part, bool constructed, bool declared)
    {
        static_assert(kIsInterface<I>, "CIL_CLASS lists the managed base class first, then interfaces only");
        static_assert(std::is_same_v<typename I::CilSelf, I>, "an interface starts its body with CIL_INTERFACE(Type, ...)");
        int32_t offset = int32_t(reinterpret_cast<char*>(part) - start);
        bool known = false;
        for (InterfaceOffset& entry : klass->interfaceOffsets)
        {
            if (entry.resolve == &ClassSlotValue<I>)
            {
                entry.declared = entry.declared || declared;
                known = true;
            }
        }
        if (!known)
            klass->interfaceOffsets.push_back(InterfaceOffset{ClassSlot<I>(), &ClassSlotValue<I>, offset, declared});
        if constexpr (std::is_polymorphic_v<I>)
        {
            bool seen = false;
            for (const VTableWord& word : klass->extraVTables)
                seen = seen || word.offset == offset;
            if (!seen && offset != 0)
                klass->extraVTables.push_back(
                    VTableWord{offset, constructed ? *reinterpret_cast<const void* const*>(part) : nullptr});
        }
        AddInterfaceList<T>(klass, start, part, typename I::CilInterfaces{}, constructed, false);
    }
};

// Registration of one image's classes, before the runtime starts.
class ImageBuilder
{
public:
    explicit ImageBuilder(const char* fileName) : m_Image(RegisterImage(fileName)) {}
    ImageInfo* Image() const { return m_Image; }

    // A managed class (CIL_CLASS). Generic definitions name their parameters ({"T"}).
    template<class T>
    ClassBuilder<T> Class(const char* namespaze, const char* name, uint32_t flags = kTypeAttrPublic,
                          std::initializer_list<const char*> genericParameters = {})
    {
        static_assert(std::is_same_v<typename T::CilSelf, T>, "a managed class starts its body with CIL_CLASS(Type, Base, ...)");
        static_assert(std::is_base_of_v<System::Object, T>, "a managed class derives from System::Object");
        static_assert(std::is_trivially_destructible_v<T> || std::is_same_v<T, System::Object>,
                      "a managed class cannot have members with destructors (std::string, std::vector, ...): managed "
                      "objects are never destroyed by C++ and the collector cannot see references in std:: memory; "
                      "use String, Array<T>, List<T> or Dictionary<K, V>");
        using Base = typename T::CilBase;
        Registrar::CheckMessages<T>();
        ClassInfo* klass = Begin<T>(namespaze, name, flags);
        if constexpr (!std::is_void_v<Base>)
        {
            // Provisional: finalisation reads the base's slot again (it may register later).
            klass->parent = ClassSlot<Base>();
            klass->parentResolver = &ClassSlotValue<Base>;
        }
        klass->byvalType.typeCode = kTypeClass;
        klass->instanceSize = int32_t(sizeof(T));
        klass->alignment = int32_t(alignof(T));
        if constexpr (std::is_abstract_v<T>)
            klass->flags |= kTypeAttrAbstract;
        // Any override of Finalize changes the type of &T::Finalize away from Object's.
        klass->hasFinalizer = !std::is_same_v<decltype(&T::Finalize), void (System::Object::*)()>;
        // References kept outside the registered fields are shown to the liveness walk by
        // the class's storage walker (inherited ones included).
        if constexpr (requires(const System::Object* o, RuntimeLivenessState* w) { T::CilWalkStorage(o, w); })
            klass->storageWalker.store(&T::CilWalkStorage);
        int32_t position = 0;
        for (const char* parameter : genericParameters)
            klass->genericParameters.push_back(NewGenericParameter(klass, parameter, position++));
        klass->isGenericTypeDefinition = !klass->genericParameters.empty();
        void* memory = AllocatePrototype(sizeof(T), alignof(T));
        m_Prototypes.push_back(memory);
        T* prototype = static_cast<T*>(memory);
        bool constructed = false;
        if constexpr (!std::is_abstract_v<T>)
        {
            // Member initialisers run for the prototype too; one that raises (it makes an
            // object of a class not registered yet, say) leaves the class unusable.
            try
            {
                prototype = ::new (memory) T(PrototypeTag{});
                klass->vtable = *reinterpret_cast<const void* const*>(memory);
                klass->instantiable = (klass->flags & (kTypeAttrAbstract | kTypeAttrInterface)) == 0;
                constructed = true;
            }
            catch (...)
            {
                klass->registrationErrors.push_back("its member initialisers raised: they may only set plain values");
            }
        }
        if (static_cast<void*>(static_cast<System::Object*>(prototype)) != memory)
            klass->registrationErrors.push_back("its managed base class must be its first C++ base");
        Registrar::AddInterfaces<T>(klass, prototype, constructed);
        ClassBuilder<T> builder(klass, prototype);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            builder.template Constructor<void()>(kMethodAttrPublic);
        Registrar::RegisterMembers<T>(builder);
        AddClassRecord(klass);
        return builder;
    }

    // An interface (CIL_INTERFACE): its methods and the interfaces it extends.
    template<class I>
    ClassBuilder<I> Interface(const char* namespaze, const char* name)
    {
        static_assert(kIsInterface<I>, "an interface derives from cilnat::Interface or other interfaces, not from System::Object");
        static_assert(std::is_same_v<typename I::CilSelf, I>, "an interface starts its body with CIL_INTERFACE(Type, ...)");
        ClassInfo* klass = Begin<I>(namespaze, name, kTypeAttrPublic | kTypeAttrInterface | kTypeAttrAbstract);
        klass->byvalType.typeCode = kTypeClass;
        Registrar::AddBaseInterfaces<I>(klass);
        ClassBuilder<I> builder(klass, nullptr);
        Registrar::RegisterMembers<I>(builder);
        AddClassRecord(klass);
        return builder;
    }

    // The forms a class, an interface or an enum of the global namespace is registered by:
    // the name is the one its declaration gives (the CIL_CLASS or CIL_INTERFACE line, the
    // enum's own), so it is written once. Generic definitions, whose managed names carry
    // their arity ("List`1"), and classes named otherwise use the named forms.
    template<class T>
    ClassBuilder<T> Class(uint32_t flags = kTypeAttrPublic)
    {
        static_assert(std::is_same_v<decltype(T::CilName), const DeclaredName<T>>, "a managed class starts its body with CIL_CLASS(Type, Base, ...)");
        return Class<T>("", T::CilName.text, flags);
    }
    template<class I>
    ClassBuilder<I> Interface()
    {
        static_assert(std::is_same_v<decltype(I::CilName), const DeclaredName<I>>, "an interface starts its body with CIL_INTERFACE(Type, ...)");
        return Interface<I>("", I::CilName.text);
    }
    template<class E>
    ClassInfo* Enum()
    {
        static_assert(std::is_enum_v<E>, "an enum of C++ names itself; classes take their name from CIL_CLASS");
        const std::string qualified = Registrar::CppName<E>();
        const size_t scope = qualified.rfind("::");
        return Enum<E>("", (scope == std::string::npos ? qualified : qualified.substr(scope + 2)).c_str());
    }

    // A value type with the C++ layout of V (fields declared with CIL_VALUE_TYPE and CIL_FIELD).
    template<class V>
    ClassBuilder<V> ValueType(const char* namespaze, const char* name,
                              uint32_t flags = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout,
                              uint8_t typeCode = kTypeValueType)
    {
        ClassInfo* klass = BeginValueType<V>(namespaze, name, flags, typeCode);
        // A boxed value runs the value type's own Equals, GetHashCode and ToString.
        if constexpr (requires(const V& v, Ref<System::Object> o) {
                          { v.Equals(o) } -> std::same_as<bool>;
                      })
            klass->valueEquals = [](const void* value, System::Object* other) {
                return static_cast<const V*>(value)->Equals(Ref<System::Object>::FromObject(other));
            };
        if constexpr (requires(const V& v) {
                          { v.GetHashCode() } -> std::same_as<int32_t>;
                      })
            klass->valueHashCode = [](const void* value) { return static_cast<const V*>(value)->GetHashCode(); };
        if constexpr (requires(const V& v) {
                          { v.ToString() } -> std::same_as<Ref<System::String>>;
                      })
            klass->valueToString = [](const void* value) -> System::Object* {
                return static_cast<const V*>(value)->ToString().Object();
            };
        ClassBuilder<V> builder(klass, static_cast<V*>(m_Prototypes.back()));
        Registrar::RegisterMembers<V>(builder);
        return builder;
    }

    // A primitive value type of the class library (no fields of its own).
    template<class V>
    ClassInfo* Primitive(const char* namespaze, const char* name, uint8_t typeCode)
    {
        ClassInfo* klass = BeginValueType<V>(namespaze, name, kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable, typeCode);
        klass->hasReferences = false;
        return klass;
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
        klass->hasReferences = false;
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
        klass->cppName = Registrar::CppName<T>();
        // Arrays of reference types hold Ref<T>, of value types T itself.
        if constexpr (std::is_base_of_v<System::Object, T> || std::is_base_of_v<::cilnat::Interface, T>)
            klass->szArrayVTable = ArrayVTable<Ref<T>>();
        else
            klass->szArrayVTable = ArrayVTable<T>();
        ClassSlot<T>() = klass;
        return klass;
    }

    template<class V>
    ClassInfo* BeginValueType(const char* namespaze, const char* name, uint32_t flags, uint8_t typeCode)
    {
        static_assert(std::is_trivially_copyable_v<V>, "value types are copied as bytes");
        ClassInfo* klass = Begin<V>(namespaze, name, flags);
        klass->parent = ClassSlot<System::ValueType>();
        klass->isValueType = true;
        klass->valueSize = int32_t(sizeof(V));
        klass->instanceSize = 16 + int32_t(sizeof(V));
        klass->alignment = int32_t(alignof(V));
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
