#pragma once
// The member macros of managed classes: each declares one field, method or constructor
// and, in the same act, the slot through which the class registration finds it. A member
// left out of the registration cannot happen: what is not declared with a macro does not
// exist for the runtime, and a data member declared without one is reported at start-up
// (its bytes are not described by any field).
//
// Every macro names the member's access first (public, protected, private or internal),
// which becomes both its managed access and the C++ access specifier in force from there
// on: plain C++ members that follow a member macro need their own access specifier.
// Types containing commas go in parentheses: CIL_FIELD(private, (Dictionary<int32_t, Ref<Item>>), items).
//
//   CIL_FIELD(access, Type, name, options...)           an instance field; `= value` may follow
//   CIL_STATIC_FIELD(access, Type, name, options...)    a static field; reading it runs the class
//                                                       constructor first (see StaticField)
//   CIL_CONST(access, Type, name, value)                a constant (static literal field)
//   CIL_METHOD(access, Ret, Name, (params) [const], options...)
//   CIL_VIRTUAL_METHOD / CIL_OVERRIDE_METHOD / CIL_ABSTRACT_METHOD / CIL_STATIC_METHOD
//                                                       the same with virtual, override, = 0, static
//   CIL_CONSTRUCTOR(access, Type, (params))             a ".ctor" taking arguments (the
//                                                       parameterless one registers itself)
//   CIL_CLASS_CONSTRUCTOR()                             `static void ClassConstructor()`, run
//                                                       once before the class is first used
//   CIL_PROPERTY(Name, getter, setter)                  a property over registered methods
//                                                       (an empty getter or setter for none)
//
// Options are types: attribute classes (recorded on the member), pseudo-attributes that set
// flags (System::NonSerializedAttribute), or cilnat option tags.
#include <cstdint>

namespace cilnat
{
template<class... T>
struct TypeList
{
};

namespace detail
{
// The member slots of a class are numbered in declaration order by the preprocessor's counter
// less its value at the top of the class (CIL_MEMBER_NUMBERING); a class defined inside it
// takes numbers too, which the registration skips. So a member macro never goes in another
// macro's argument, which expands first. Each slot also declares the CilMemberCount overload
// that overload resolution finds as the best match, the number of slots the registration
// reads. That resolution is costly for the compiler (every earlier slot is a candidate,
// through a deep base chain): it runs only where a class registers, not in every file that
// includes the class.
template<int N>
struct MemberRank : MemberRank<N - 1>
{
};
template<>
struct MemberRank<0>
{
};
template<int N>
struct MemberIndex
{
    static constexpr int value = N;
};
inline constexpr int kMaxMembers = 255;

// Managed access by the keyword the macros take.
inline constexpr uint32_t kAccess_private = 0x1;
inline constexpr uint32_t kAccess_protected = 0x4;
inline constexpr uint32_t kAccess_internal = 0x3;
inline constexpr uint32_t kAccess_public = 0x6;
} // namespace detail
} // namespace cilnat

#define CIL_CAT_(a, b) a##b
#define CIL_CAT(a, b) CIL_CAT_(a, b)

// A type given with or without parentheses.
#define CIL_EXTRACT_(...) CIL_EXTRACT_ __VA_ARGS__
#define CIL_NOTHING_CIL_EXTRACT_
#define CIL_PASTE_(x, ...) x##__VA_ARGS__
#define CIL_EVALUATING_PASTE_(x, ...) CIL_PASTE_(x, __VA_ARGS__)
#define CIL_UNPAREN(x) CIL_EVALUATING_PASTE_(CIL_NOTHING_, CIL_EXTRACT_ x)

// The C++ access specifier and the managed access flags of an access keyword.
#define CIL_CPP_ACCESS_public public
#define CIL_CPP_ACCESS_protected protected
#define CIL_CPP_ACCESS_private private
#define CIL_CPP_ACCESS_internal public
#define CIL_ACCESS_SPECIFIER(access) CIL_CAT(CIL_CPP_ACCESS_, access):
#define CIL_ACCESS_FLAGS(access) ::cilnat::detail::CIL_CAT(kAccess_, access)

// The start of the member numbering, at the top of every managed class, interface and value
// type (CIL_CLASS and the like).
#define CIL_MEMBER_NUMBERING()                                                                  \
    static constexpr int CilFirstSlot = __COUNTER__;                                            \
    static ::cilnat::detail::MemberIndex<0> CilMemberCount(::cilnat::detail::MemberRank<0>)

// One member slot: its registration runs when the class registers, in declaration order;
// its name lets the registration see at compile time which members were declared.
#define CIL_MEMBER_SLOT_(id, counter, name, ...)                                                             \
    static constexpr int id = counter - CilFirstSlot - 1;                                                  \
    static_assert(id >= 0, "a member macro expanded before its class's top: it was passed in a macro argument"); \
    static_assert(id < ::cilnat::detail::kMaxMembers, "too many members declared with macros in one class"); \
    static ::cilnat::detail::MemberIndex<id + 1> CilMemberCount(::cilnat::detail::MemberRank<id + 1>);     \
    static constexpr const char* CilMemberName(::cilnat::detail::MemberIndex<id>) { return name; }          \
    template<class CilBuilder>                                                                             \
    static void CilRegisterMember(::cilnat::detail::MemberIndex<id>, CilBuilder& cilBuilder)               \
    {                                                                                                      \
        __VA_ARGS__;                                                                                       \
    }
#define CIL_MEMBER_SLOT(name, ...) CIL_MEMBER_SLOT_COUNTED_(__COUNTER__, name, __VA_ARGS__)
#define CIL_MEMBER_SLOT_COUNTED_(counter, name, ...) \
    CIL_MEMBER_SLOT_(CIL_CAT(cilMemberSlot_, counter), counter, name, __VA_ARGS__)

#define CIL_FIELD(access, Type, name, ...)                                                                    \
    CIL_ACCESS_SPECIFIER(access)                                                                              \
    CIL_MEMBER_SLOT(#name, cilBuilder.template Field<__VA_ARGS__>(#name, &CilSelf::name, CIL_ACCESS_FLAGS(access))) \
    CIL_UNPAREN(Type) name

#define CIL_STATIC_FIELD(access, Type, name, ...)                                                              \
    CIL_ACCESS_SPECIFIER(access)                                                                               \
    CIL_MEMBER_SLOT(#name, cilBuilder.template StaticField<__VA_ARGS__>(#name, &CilSelf::name, CIL_ACCESS_FLAGS(access))) \
    static inline ::cilnat::StaticField<CIL_UNPAREN(Type), CilSelf> name

#define CIL_CONST(access, Type, name, value)                                                              \
    CIL_ACCESS_SPECIFIER(access)                                                                          \
    CIL_MEMBER_SLOT(#name, cilBuilder.Constant(#name, &CilSelf::name, CIL_ACCESS_FLAGS(access)))          \
    static constexpr CIL_UNPAREN(Type) name = value

#define CIL_METHOD_(access, flags, Ret, Name, Params, ...)                                                   \
    CIL_ACCESS_SPECIFIER(access)                                                                             \
    CIL_MEMBER_SLOT(#Name, cilBuilder.template Method<static_cast<CIL_UNPAREN(Ret)(CilSelf::*) Params>(&CilSelf::Name) \
                                               __VA_OPT__(, ) __VA_ARGS__>(#Name, CIL_ACCESS_FLAGS(access) | (flags)))

#define CIL_METHOD(access, Ret, Name, Params, ...)                                                  \
    CIL_METHOD_(access, ::cilnat::kMethodAttrHideBySig, Ret, Name, Params __VA_OPT__(, ) __VA_ARGS__) \
    CIL_UNPAREN(Ret) Name Params

#define CIL_VIRTUAL_METHOD(access, Ret, Name, Params, ...)                                                                  \
    CIL_METHOD_(access, ::cilnat::kMethodAttrHideBySig | ::cilnat::kMethodAttrVirtual | ::cilnat::kMethodAttrNewSlot, Ret, \
                Name, Params __VA_OPT__(, ) __VA_ARGS__)                                                                    \
    virtual CIL_UNPAREN(Ret) Name Params

#define CIL_OVERRIDE_METHOD(access, Ret, Name, Params, ...)                                                   \
    CIL_METHOD_(access, ::cilnat::kMethodAttrHideBySig | ::cilnat::kMethodAttrVirtual, Ret, Name, Params      \
                __VA_OPT__(, ) __VA_ARGS__)                                                                   \
    CIL_UNPAREN(Ret) Name Params override

#define CIL_ABSTRACT_METHOD(access, Ret, Name, Params, ...)                                                                 \
    CIL_METHOD_(access,                                                                                                     \
                ::cilnat::kMethodAttrHideBySig | ::cilnat::kMethodAttrVirtual | ::cilnat::kMethodAttrNewSlot |              \
                    ::cilnat::kMethodAttrAbstract,                                                                          \
                Ret, Name, Params __VA_OPT__(, ) __VA_ARGS__)                                                               \
    virtual CIL_UNPAREN(Ret) Name Params = 0

#define CIL_STATIC_METHOD(access, Ret, Name, Params, ...)                                                        \
    CIL_ACCESS_SPECIFIER(access)                                                                                 \
    CIL_MEMBER_SLOT(#Name, cilBuilder.template Method<static_cast<CIL_UNPAREN(Ret)(*) Params>(&CilSelf::Name)           \
                                               __VA_OPT__(, ) __VA_ARGS__>(#Name, CIL_ACCESS_FLAGS(access) |     \
                                                                                     ::cilnat::kMethodAttrHideBySig)) \
    static CIL_UNPAREN(Ret) Name Params

#define CIL_CONSTRUCTOR(access, Type, Params)                                                      \
    CIL_ACCESS_SPECIFIER(access)                                                                   \
    CIL_MEMBER_SLOT(".ctor", cilBuilder.template Constructor<void Params>(CIL_ACCESS_FLAGS(access)))        \
    Type Params

#define CIL_CLASS_CONSTRUCTOR()                                         \
    CIL_ACCESS_SPECIFIER(private)                                       \
    CIL_MEMBER_SLOT(".cctor", cilBuilder.ClassConstructor(&CilSelf::ClassConstructor)) \
    static void ClassConstructor()

#define CIL_PROPERTY(Name, getter, setter) CIL_MEMBER_SLOT(#Name, cilBuilder.Property(#Name, #getter, #setter))
