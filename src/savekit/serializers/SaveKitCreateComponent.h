#pragma once
// SaveKitTypeSerializer::CreateComponent<T>: the component serializers read a component by
// value onto a game object of its own.
#include "api/components/Component.h"
#include "savekit/serializers/SaveKitTypeSerializer.h"

namespace savekit
{
template<class T>
Ref<T> SaveKitTypeSerializer::CreateComponent()
{
    Ref<TolvaEngine::GameObject> holder = NewComponentHolder();
    Ref<T> component = holder->GetComponent<T>();
    if (TolvaEngine::Object::op_Equality(component, nullptr))
        component = holder->AddComponent<T>();
    return component;
}
} // namespace savekit
