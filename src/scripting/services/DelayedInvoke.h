#pragma once
// Invoke by name after a delay (and repeatedly): a delayed call on the script component
// whose user data is a heap copy of the method name, freed by the call's clean-up.
//
// Main thread only.
class MonoBehaviour;
class Object;

// Raises TolvaException into the calling script for a repeat rate that is neither 0 nor
// above 0.00001 (NaN included) before anything is scheduled; a rate of 0 runs once.
void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate);
// The delayed call: the parameterless method of that name while the instance lives.
int InvokeDelayedCallback(Object* behaviour, void* methodName);
// Cancels the invokes of exactly that name.
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
// Cancels every invoke of the component, and nothing else it has scheduled.
void CancelAllInvokes(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, const char* methodName);

inline constexpr const char* kInvokeRepeatRateTooSmall = "Invoke repeat rate has to be larger than 0.00001F)";
