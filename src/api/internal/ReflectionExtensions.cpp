/*
 * Validates a binding before CreateDelegate builds the delegate, and maps a delegate back to its
 * reflected method.
 */
#include "api/internal/ReflectionExtensions.h"

namespace TolvaEngineInternal
{
void detail::CheckDelegateBinding(const System::Reflection::MethodInfo* method, const System::Object* target)
{
    if (method == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>(nullptr, "method");
    // Only a static method may have a null target, which is how ScriptingDelegates binds; this
    // test reads method, so it must follow the null check.
    if (target == nullptr && (method->m_Impl->flags & cilnat::kMethodAttrStatic) == 0)
        cilnat::RaiseArgument<System::ArgumentException>("Delegate to an instance method cannot have null 'this'.", "method");
}

cilnat::Ref<System::Reflection::MethodInfo> ReflectionExtensions::GetMethodInfo(cilnat::Ref<System::Delegate> callback)
{
    const cilnat::MethodInfo* method = callback->Method();
    return method != nullptr ? System::Reflection::MethodInfo::For(method) : nullptr;
}
} // namespace TolvaEngineInternal
