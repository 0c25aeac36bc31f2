#include "ui/core/ObjectPool.h"

#include "api/logging/Debug.h"

namespace TolvaEngine::UI
{
ObjectPoolBase::Item ObjectPoolBase::TakeFree()
{
    if (m_Free->Count() == 0)
    {
        ++m_CreatedCount;
        return Item();
    }
    return m_Free->Pop();
}

void ObjectPoolBase::Handed(const Item& item)
{
    if (m_OnGet.Get() != nullptr)
        m_OnGet->Invoke(item);
}

void ObjectPoolBase::Give(const Item& item)
{
    if (m_Free->Count() > 0 && m_Free->Peek().Object() == item.Object())
    {
        Debug::LogError(System::String::New("ObjectPool: the object is already in the pool; a second release is ignored."));
        return;
    }
    if (m_OnRelease.Get() != nullptr)
        m_OnRelease->Invoke(item);
    m_Free->Push(item);
}
} // namespace TolvaEngine::UI
