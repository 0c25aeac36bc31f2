/*
 * Pairs one Allocate with one Release over the temporary pool. The flag, not the pointers, records
 * the pairing, so an object that got null from the pool must still be released before it can
 * allocate again.
 */
#include "graphics/rendertextures/StereoRenderTexture.h"

#include "core/logging/Log.h"
#include "graphics/rendertextures/RenderTextureHooks.h"

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = true;
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    m_Left = pool.GetTempBuffer(desc);
    m_Right = desc.usage == 1 ? pool.GetTempBuffer(desc) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    // The default pool hands out null, so either pointer can be null on an allocated object.
    if (m_Left != nullptr)
        pool.ReleaseTempBuffer(m_Left);
    if (m_Right != nullptr)
        pool.ReleaseTempBuffer(m_Right);
    m_Left = m_Right = nullptr;
    m_Allocated = false;
}
