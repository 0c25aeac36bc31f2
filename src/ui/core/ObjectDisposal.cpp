#include "ui/core/ObjectDisposal.h"

#include "api/objects/GameObject.h"
#include "api/runtime/Application.h"
#include "api/transforms/Transform.h"

namespace TolvaEngine::UI
{
void ObjectDisposal::Dispose(cilnat::Ref<TolvaEngine::Object> obj)
{
    if (TolvaEngine::Object::op_Equality(obj, nullptr))
        return;
    if (Application::get_isPlaying())
    {
        if (cilnat::Ref<GameObject> go = cilnat::As<GameObject>(obj); go.Get() != nullptr)
            go->get_transform()->SetParent(nullptr);
        TolvaEngine::Object::Destroy(obj);
    }
    else
        TolvaEngine::Object::DestroyImmediate(obj);
}

void ObjectDisposal::DisposeNow(cilnat::Ref<TolvaEngine::Object> obj)
{
    if (TolvaEngine::Object::op_Equality(obj, nullptr))
        return;
    if (Application::get_isEditor())
        TolvaEngine::Object::DestroyImmediate(obj);
    else
        TolvaEngine::Object::Destroy(obj);
}
} // namespace TolvaEngine::UI
