#pragma once
// Stand-ins for the engine script API's base classes in the managed test worlds: engine
// objects with the native pointer at byte 16, components, behaviours, script components
// (which receive engine messages) and script assets. Each world registers them in its own
// core-module image.
// They stay stand-ins: the scripting and script-data tests link the scripting layer without the
// script API library (whose real classes carry the same names) and pair these with stand-ins of
// their own for the classes they need.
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
class ScriptableObject : public Object
{
    CIL_CLASS(ScriptableObject, Object)
public:
    ScriptableObject() {}
};
} // namespace TolvaEngine
CIL_ASSERT_OFFSET(TolvaEngine::Object, m_CachedPtr, 16)
