#pragma once
// The binding tests' side of the scripting test world: the managed wrapper classes of the
// engine classes the bindings hand out, and calls made the way the script API's wrappers
// make them (resolve the signature text, then call with `this` first).
#include <gtest/gtest.h>

#include <string>

#include "scripting/ServiceTestClasses.h"
#include "cilnat/Runtime.h"
#include "graphics/renderer/Renderer.h"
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
// A renderer kind for the renderer bindings (type 5, which no engine renderer uses).
class BindingTestRenderer : public Renderer
{
    TOLVA_DECLARE_OBJECT_CLASS(BindingTestRenderer, Renderer)
public:
    BindingTestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(5, label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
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
// Notes the native instance ID of every transform its "SendReapplyDrivenProperties" is given.
class RectTransform : public Transform
{
    CIL_CLASS(RectTransform, Transform)
public:
    RectTransform() {}
    CIL_STATIC_METHOD(internal, void, SendReapplyDrivenProperties, (cilnat::Ref<RectTransform> driven));
    static inline std::vector<int32_t> reapplied;
};
// Transform and AsyncOperation (a native-handle class: the operation's record in its first
// field) come with the service tests' classes.
} // namespace TolvaEngine

// Script classes for adding components by type. What they require and whether they allow
// one per game object is set per test through TestClassAttributes().
namespace AddTests
{
class Added : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Added, TolvaEngine::MonoBehaviour)
public:
    Added() {}
    CIL_METHOD(public, void, Awake, ());
};
class AbstractAdded : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AbstractAdded, TolvaEngine::MonoBehaviour)
public:
    AbstractAdded() {}
};
class Single : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Single, TolvaEngine::MonoBehaviour)
public:
    Single() {}
};
class SingleDerived : public Single
{
    CIL_CLASS(SingleDerived, Single)
public:
    SingleDerived() {}
};
class Needy : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Needy, TolvaEngine::MonoBehaviour)
public:
    Needy() {}
};
// Never given a script asset.
class Unlisted : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Unlisted, TolvaEngine::MonoBehaviour)
public:
    Unlisted() {}
};
} // namespace AddTests

// Into the core module and script images of the scripting test world.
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
