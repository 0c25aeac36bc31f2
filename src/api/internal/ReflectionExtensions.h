#pragma once
// TolvaEngineInternal.ReflectionExtensions and TolvaEngineInternal.ScriptingDelegates: making a
// delegate from a reflected method, and the method a delegate calls. Delegate types are C++
// classes in this runtime, so the delegate's C++ shape D is a template argument beside the
// delegate type (the closed class) that the class library's CreateDelegate takes.
#include "cilnat/Class.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngineInternal
{
namespace detail
{
// The binding checks of System.Delegate.CreateDelegate: a method is given, and an instance
// method has an object to run on.
void CheckDelegateBinding(const System::Reflection::MethodInfo* method, const System::Object* target);
} // namespace detail

class ReflectionExtensions : public System::Object
{
    CIL_CLASS(ReflectionExtensions, System::Object)
public:
    // A delegate of delegateType (D's class when null) that calls method on target.
    // ArgumentNullException without a method, ArgumentException when it cannot be bound.
    template<class D>
    static cilnat::Ref<D> CreateDelegate(cilnat::Ref<System::Reflection::MethodInfo> method, cilnat::ClassInfo* delegateType,
                                         cilnat::Ref<System::Object> target)
    {
        detail::CheckDelegateBinding(method.Get(), target.Object());
        return D::FromMethod(target, method->m_Impl, delegateType);
    }
    // The method the delegate calls (null for one made from a C++ callable); a null delegate
    // raises NullReferenceException.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Reflection::MethodInfo>, GetMethodInfo, (cilnat::Ref<System::Delegate> callback));

private:
    ReflectionExtensions() {}
};

class ScriptingDelegates : public System::Object
{
    CIL_CLASS(ScriptingDelegates, System::Object)
public:
    // A delegate of delegateType calling the static method; an instance method cannot be
    // bound without a target (ArgumentException).
    template<class D>
    static cilnat::Ref<D> CreateDelegate(cilnat::ClassInfo* delegateType, cilnat::Ref<System::Reflection::MethodInfo> method)
    {
        return ReflectionExtensions::CreateDelegate<D>(method, delegateType, nullptr);
    }

private:
    ScriptingDelegates() {}
};
} // namespace TolvaEngineInternal
