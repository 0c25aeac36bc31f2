#pragma once
// Game objects with transforms for the animator tests: made active, the roots destroyed with the
// hierarchy (looked up by instance ID, so a test may destroy them first).
#include <vector>

#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

class AnimatorTestHierarchy
{
public:
    Transform& Make(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (parent != nullptr)
            t->SetParent(parent, kLocalPositionStays);
        else
            m_Roots.push_back(go->GetInstanceID());
        go->SetActive(true);
        return *t;
    }
    template<class T>
    T& Add(Transform& t)
    {
        return *static_cast<T*>(AddComponentUnchecked(*t.GetGameObjectPtr(), TypeOf<T>()));
    }
    ~AnimatorTestHierarchy()
    {
        for (int32_t id : m_Roots)
            if (Object* go = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(go, true);
    }

private:
    std::vector<int32_t> m_Roots;
};
