/*
 * Schedules, cancels and looks up named script calls through the delayed call manager. An entry is
 * identified by the component's instance ID, the callback InvokeDelayedCallback and a heap copy of
 * the method name. The callback address sets these entries apart from other delayed calls of the
 * same component, so all four entry points have to pass the same one. When an entry falls due, the
 * callback calls the method by name.
 */
#include "scripting/services/DelayedInvoke.h"

#include <cstdlib>
#include <cstring>

#include "objects/delayedcall/DelayedCallManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingExceptions.h"

namespace
{
// Invokes run in the fixed-step passes and in the passes after Update and LateUpdate.
constexpr int32_t kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate;
constexpr float kSmallestRepeatRate = 0.00001f;

void FreeName(void* name) { std::free(name); }

bool NameEquals(void* callUserData, void* name)
{
    // Compares text, not addresses, because the stored name is a separate copy. Neither side may
    // be null, so the callers test the name first.
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0;
}
} // namespace

void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate)
{
    // Both comparisons are false for NaN, so the negation refuses it; -1 and 0.00001 itself are
    // refused as well.
    if (!(repeatRate == 0.0f || repeatRate > kSmallestRepeatRate))
        RaiseTolvaException("%s", kInvokeRepeatRateTooSmall);
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr || methodName == nullptr)
        return;
    char* copy = strdup(methodName);
    if (copy == nullptr)
        return;
    // The copy now belongs to the scheduled call; FreeName releases it with free, which matches
    // strdup.
    manager->CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeName, kInvokeMode, delay, repeatRate);
}

int InvokeDelayedCallback(Object* object, void* methodName)
{
    // The cast holds because InvokeDelayed schedules this callback under the ID of a
    // MonoBehaviour.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->IsInstanceValid())
        behaviour->CallMethodByName(static_cast<const char*>(methodName));
    return 1;
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr(); manager != nullptr && methodName != nullptr)
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals, const_cast<char*>(methodName));
}

void CancelAllInvokes(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr && methodName != nullptr &&
           manager->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals, const_cast<char*>(methodName));
}
