#include "ui/core/RectClipperRegistry.h"

namespace TolvaEngine::UI
{
cilnat::Ref<RectClipperRegistry> RectClipperRegistry::get_instance()
{
    if (s_Instance.Get().Object() == nullptr)
        s_Instance = cilnat::NewObject<RectClipperRegistry>();
    return s_Instance;
}

void RectClipperRegistry::Register(cilnat::Ref<IRectClipper> clipper)
{
    if (clipper.Object() == nullptr)
        return;
    get_instance()->m_Clippers->AddIfAbsent(clipper);
}

void RectClipperRegistry::Unregister(cilnat::Ref<IRectClipper> clipper) { get_instance()->m_Clippers->Remove(clipper); }

void RectClipperRegistry::ClipAll()
{
    for (int32_t i = 0; i < m_Clippers->Count(); ++i)
        (*m_Clippers)[i]->RunClipping();
}
} // namespace TolvaEngine::UI
