#pragma once
// The binding tests' side of the scripting test world: the managed wrapper classes of the
// engine classes the bindings hand out, and calls made the way the script API's wrappers
// make them (resolve the signature text, then call with `this` first).
#include <gtest/gtest.h>

#include <string>

#include "scripting/ServiceTestClasses.h"
#include "cilnat/Runtime.h"
#include "objects/behaviour/Behaviour.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "support/ManagedRaise.h"

// A native behaviour with nothing to update, for the enabled-state bindings.
class BindingTestBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(BindingTestBehaviour, Behaviour)
public:
    BindingTestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
// With the scripting test world's native classes.
void RegisterBindingTestNativeClasses();

namespace TolvaEngine
{
class GameObject : public Object
{
    CIL_CLASS(GameObject, Object)
public:
    GameObject() {}
};
class RectTransform : public Transform
{
    CIL_CLASS(RectTransform, Transform)
public:
    RectTransform() {}
};
// Transform and AsyncOperation (a native-handle class: the operation's record in its first
// field) come with the service tests' classes.
} // namespace TolvaEngine

// Into the core module image of the scripting test world.
void RegisterBindingTestClasses();

namespace BindingTests
{
// The native function behind a signature text, resolved as a wrapper's first call does (a
// fresh slot each time); raises System.MissingMethodException while it is not registered.
template<class Fn>
Fn* Binding(const char* signature)
{
    void* slot = nullptr;
    return reinterpret_cast<Fn*>(cilnat::ResolveInternalCallOrRaise(&slot, signature));
}

using testsupport::Catch;
using testsupport::Raised;

inline std::string Text(ScriptingObjectPtr string)
{
    return string != nullptr ? reinterpret_cast<System::String*>(string)->ToUtf8() : std::string("<null>");
}
inline ScriptingObjectPtr NewString(const char* text) { return ScriptingStringNew(text); }
} // namespace BindingTests
