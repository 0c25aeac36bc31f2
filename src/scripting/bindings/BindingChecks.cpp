#include "scripting/bindings/BindingChecks.h"

#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/behaviour/MonoBehaviour.h"

namespace binding_detail
{
void RaiseNoNativeRecord() { RaiseNullReferenceException("GetRef"); }
} // namespace binding_detail

Object& GetNativeObjectOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Object>(self); }
GameObject& GetNativeGameObjectOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<GameObject>(self); }
Tolva::Component& GetNativeComponentOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Tolva::Component>(self); }
Behaviour& GetNativeBehaviourOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Behaviour>(self); }
MonoBehaviour& GetNativeMonoBehaviourOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<MonoBehaviour>(self); }
Transform& GetNativeTransformOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Transform>(self); }
RectTransform& GetNativeRectTransformOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<RectTransform>(self); }
