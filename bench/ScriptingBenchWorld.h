#pragma once
// What the script component benchmarks share: the managed engine classes script components
// need, and a started runtime with a MonoManager loaded over the engine and script images.
#include "TemporaryMetadata.h"
#include "cilnat/Class.h"

namespace TolvaEngine
{
class Object : public System::Object
{
    CIL_CLASS(Object, System::Object)
public:
    Object() {}
    CIL_FIELD(internal, void*, m_CachedPtr);
};
class Component : public Object
{
    CIL_CLASS(Component, Object)
public:
    Component() {}
};
class Behaviour : public Component
{
    CIL_CLASS(Behaviour, Component)
public:
    Behaviour() {}
};
class MonoBehaviour : public Behaviour
{
    CIL_CLASS(MonoBehaviour, Behaviour)
public:
    static constexpr bool kCilReceivesEngineMessages = true;
    MonoBehaviour() {}
};
class Transform : public Component
{
    CIL_CLASS(Transform, Component)
public:
    Transform() {}
};
} // namespace TolvaEngine

namespace bench
{
// The object model with the files and scripting classes, the engine classes above in
// "TolvaEngine.CoreModule.dll", the benchmark's own classes (registerScripts), the runtime
// started and a MonoManager loaded over "TolvaEngine.dll", the core module and
// "BenchScripts.dll". False when the runtime did not start.
bool StartScriptingWorld(void (*registerScripts)());
} // namespace bench
