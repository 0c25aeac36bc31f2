#pragma once
// Reflection over the class registry: System.Type queries with binding flags, method,
// field and property objects, generic closing, object creation by type, and the names and
// values of enums.
#include <string>
#include <string_view>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace System
{
class FlagsAttribute : public Attribute
{
    CIL_CLASS(FlagsAttribute, Attribute)
public:
    FlagsAttribute() {}
};
} // namespace System

namespace System::Reflection
{
enum class BindingFlags : int32_t
{
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
    InvokeMethod = 256,
};
inline BindingFlags operator|(BindingFlags a, BindingFlags b) { return BindingFlags(int32_t(a) | int32_t(b)); }
inline bool HasFlag(BindingFlags set, BindingFlags flag) { return (int32_t(set) & int32_t(flag)) != 0; }

CIL_DECLARE_EXCEPTION(TargetInvocationException, ApplicationException)
CIL_DECLARE_EXCEPTION(TargetParameterCountException, ApplicationException)
CIL_DECLARE_EXCEPTION(TargetException, ApplicationException)
CIL_DECLARE_EXCEPTION(AmbiguousMatchException, SystemException)

class MemberInfo : public Object
{
    CIL_CLASS(MemberInfo, Object)
public:
    MemberInfo() {}
};

class MethodInfo : public MemberInfo
{
    CIL_CLASS(MethodInfo, MemberInfo)
public:
    MethodInfo() {}
    static cilnat::Ref<MethodInfo> For(const cilnat::MethodInfo* method);

    cilnat::Ref<String> get_Name() { return String::New(m_Impl->name); }
    bool IsStatic() const { return (m_Impl->flags & cilnat::kMethodAttrStatic) != 0; }
    int32_t ParameterCount() const { return int32_t(m_Impl->parameters.size()); }
    // The class that declares the method; null for a method the registry names by text only.
    cilnat::Ref<Type> get_DeclaringType();
    // The simple name of a parameter's type ("Int32", "String&" for a reference parameter).
    cilnat::Ref<String> ParameterTypeName(int32_t index);
    // Calls the method with boxed arguments (unboxed for value parameters). An exception
    // raised by the method arrives wrapped in TargetInvocationException.
    cilnat::Ref<Object> Invoke(cilnat::Ref<Object> target, cilnat::Ref<Array> parameters);
    cilnat::Ref<String> ToString() override;
    // Two method objects are equal when they stand for the same method.
    bool Equals(cilnat::Ref<Object> other) override;
    int32_t GetHashCode() override;
    // The method's attributes of attributeType (or derived), built anew, as an array of
    // attributeType. inherit has no effect: overrides keep their own attributes.
    cilnat::Ref<Array> GetCustomAttributes(cilnat::Ref<Type> attributeType, bool inherit);

    CIL_FIELD(internal, const cilnat::MethodInfo*, m_Impl);
};

// A constructor of a class, closed generic classes included: its parameters typed by a
// generic parameter take the class's argument.
class ConstructorInfo : public MemberInfo
{
    CIL_CLASS(ConstructorInfo, MemberInfo)
public:
    ConstructorInfo() {}
    static cilnat::Ref<ConstructorInfo> For(const cilnat::MethodInfo* constructor, cilnat::ClassInfo* klass);

    // A new object of the class with the constructor run on the arguments (unboxed for value
    // parameters); ArgumentException for an argument of another type, and what the
    // constructor raises arrives wrapped in TargetInvocationException.
    cilnat::Ref<Object> Invoke(cilnat::Ref<Array> parameters);

    CIL_FIELD(internal, const cilnat::MethodInfo*, m_Impl);
    CIL_FIELD(internal, cilnat::ClassInfo*, m_Class);
};

class FieldInfo : public MemberInfo
{
    CIL_CLASS(FieldInfo, MemberInfo)
public:
    FieldInfo() {}
    static cilnat::Ref<FieldInfo> For(const cilnat::FieldInfo* field);

    cilnat::Ref<String> get_Name() { return String::New(m_Impl->name); }
    cilnat::Ref<Type> get_FieldType();
    bool IsStatic() const { return (m_Impl->flags & cilnat::kFieldAttrStatic) != 0; }
    // The value, boxed for value types.
    cilnat::Ref<Object> GetValue(cilnat::Ref<Object> target);
    void SetValue(cilnat::Ref<Object> target, cilnat::Ref<Object> value);
    // The field's attributes of attributeType (or derived), built anew, as an array of
    // attributeType; inherit has no effect on fields.
    cilnat::Ref<Array> GetCustomAttributes(cilnat::Ref<Type> attributeType, bool inherit);

    CIL_FIELD(internal, const cilnat::FieldInfo*, m_Impl);
};

class PropertyInfo : public MemberInfo
{
    CIL_CLASS(PropertyInfo, MemberInfo)
public:
    PropertyInfo() {}
    static cilnat::Ref<PropertyInfo> For(const cilnat::PropertyInfo* property);

    cilnat::Ref<String> get_Name() { return String::New(m_Impl->name); }
    cilnat::Ref<Object> GetValue(cilnat::Ref<Object> target);
    void SetValue(cilnat::Ref<Object> target, cilnat::Ref<Object> value);

    CIL_FIELD(internal, const cilnat::PropertyInfo*, m_Impl);
};
} // namespace System::Reflection

namespace System
{
// Queries of System.Type, as free functions over the Type object (its class is m_Impl).
struct TypeOps
{
    static cilnat::Ref<Type> Of(cilnat::ClassInfo* klass);
    template<class T>
    static cilnat::Ref<Type> Of()
    {
        return Of(cilnat::ClassOf<T>());
    }
    // "System.Int32", "System.Collections.Generic.List`1[System.Int32]", "Outer+Inner".
    static std::string FullName(const cilnat::ClassInfo* klass);
    // By full name, optionally followed by ", AssemblyName"; null when not found.
    static cilnat::Ref<Type> GetType(cilnat::Ref<String> name);
    // An array or closed generic type named by its full name (assembly part split off).
    static cilnat::Ref<Type> ConstructedType(const std::string& text, const std::string& assembly);

    static const cilnat::MethodInfo* FindMethod(const cilnat::ClassInfo* klass, std::string_view name,
                                                Reflection::BindingFlags flags);
    static const cilnat::MethodInfo* FindMethod(const cilnat::ClassInfo* klass, std::string_view name,
                                                const std::vector<cilnat::ClassInfo*>& parameterTypes);
    // By name and parameter types, with binding flags: the class's own methods, then its
    // bases' (without their private ones; their statics only with FlattenHierarchy). A
    // method with exactly the types wins; else the first whose parameters take the types by
    // reference conversion or boxing. Null when none matches.
    static const cilnat::MethodInfo* FindMethod(const cilnat::ClassInfo* klass, std::string_view name,
                                                Reflection::BindingFlags flags,
                                                const std::vector<cilnat::ClassInfo*>& parameterTypes);
    // The constructor with exactly the given parameter types (a closed generic class's
    // generic parameters read as its arguments); null when none matches.
    static cilnat::Ref<Reflection::ConstructorInfo> GetConstructor(cilnat::Ref<Type> type,
                                                                   const std::vector<cilnat::ClassInfo*>& parameterTypes);
    // Type.IsPrimitive: the boolean, character, integer, floating and native integer types.
    static bool IsPrimitive(const cilnat::ClassInfo* klass);
    // "Namespace.Name, Assembly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    static std::string AssemblyQualifiedName(const cilnat::ClassInfo* klass);
    static const cilnat::FieldInfo* FindField(const cilnat::ClassInfo* klass, std::string_view name,
                                              Reflection::BindingFlags flags);
    static const cilnat::PropertyInfo* FindProperty(const cilnat::ClassInfo* klass, std::string_view name,
                                                    Reflection::BindingFlags flags);

    static cilnat::Ref<Reflection::MethodInfo> GetMethod(cilnat::Ref<Type> type, cilnat::Ref<String> name,
                                                         Reflection::BindingFlags flags = Reflection::BindingFlags::Instance |
                                                                                          Reflection::BindingFlags::Static |
                                                                                          Reflection::BindingFlags::Public);
    static cilnat::Ref<Reflection::FieldInfo> GetField(cilnat::Ref<Type> type, cilnat::Ref<String> name,
                                                       Reflection::BindingFlags flags = Reflection::BindingFlags::Instance |
                                                                                        Reflection::BindingFlags::Static |
                                                                                        Reflection::BindingFlags::Public);
    static cilnat::Ref<Reflection::PropertyInfo> GetProperty(cilnat::Ref<Type> type, cilnat::Ref<String> name,
                                                             Reflection::BindingFlags flags = Reflection::BindingFlags::Instance |
                                                                                              Reflection::BindingFlags::Static |
                                                                                              Reflection::BindingFlags::Public);
    // The closed class of a generic definition. ArgumentException when the type is not a
    // generic definition or the argument count differs.
    static cilnat::Ref<Type> MakeGenericType(cilnat::Ref<Type> definition, const std::vector<cilnat::Ref<Type>>& arguments);
    static bool IsAssignableFrom(cilnat::Ref<Type> target, cilnat::Ref<Type> source);
    // Type.InvokeMember for methods (flags with InvokeMethod; no binder, modifiers, culture or
    // named parameters): the method of that name whose parameters take args (null for none),
    // searched from the type towards its bases, called on target. MissingMethodException
    // when none fits; what the method raises arrives in TargetInvocationException.
    static cilnat::Ref<Object> InvokeMember(cilnat::Ref<Type> type, cilnat::Ref<String> name, Reflection::BindingFlags flags,
                                            cilnat::Ref<Object> target, cilnat::Ref<Array> args);
    // The class's attributes of attributeType (or derived), built anew, as an array of
    // attributeType; with inherit those of its base classes follow, nearest first.
    // ArgumentNullException for a null attributeType.
    static cilnat::Ref<Array> GetCustomAttributes(cilnat::Ref<Type> type, cilnat::Ref<Type> attributeType, bool inherit);
};

struct Activator
{
    // A new object with its parameterless constructor run (a zeroed boxed value for value
    // types). MissingMethodException when the class has no parameterless constructor.
    static cilnat::Ref<Object> CreateInstance(cilnat::Ref<Type> type);
};

// System.Enum's static operations over the registered names and values.
struct EnumOps
{
    static cilnat::Ref<String> ToString(cilnat::ClassInfo* enumClass, int64_t value);
    template<class E>
    static cilnat::Ref<String> ToString(E value)
    {
        return ToString(cilnat::ClassOf<E>(), int64_t(value));
    }
    // Names (comma-separated for flags) or a number; ArgumentException
    // "Requested value '<text>' was not found." for an unknown name.
    static cilnat::Ref<Object> Parse(cilnat::Ref<Type> enumType, cilnat::Ref<String> value, bool ignoreCase = false);
    static bool IsDefined(cilnat::ClassInfo* enumClass, int64_t value);
};
} // namespace System

namespace cilnat
{
// Registers the named constants of an enum class, in declaration order.
void AddEnumValue(ClassInfo* enumClass, const char* name, int64_t value);
int64_t EnumRawValue(const ClassInfo* enumClass, const void* data);
// "G" (names, or the number when none fits), "D" (number), "X" (hex), "F" (as flags).
std::string EnumToString(const ClassInfo* enumClass, int64_t value, std::string_view format);
ClassInfo* GenericInstanceOf(ClassInfo* definition, const std::vector<ClassInfo*>& arguments);
// A new object of the applied attribute, made by its registered constructor whose parameters
// take the recorded arguments. MissingMethodException when it has none; what the
// constructor raises passes through.
Ref<System::Object> BuildAttribute(const AttributeInfo& attribute);
} // namespace cilnat
