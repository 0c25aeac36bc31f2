#pragma once
// The temporary render target of a camera rendering for stereo output: one pooled render
// texture for both eyes, or one per eye (descriptor usage 1). The camera code keeps one per
// intermediate target; the textures come from and go back to the temporary pool.
#include "graphics/rendertextures/RenderTextureDesc.h"

class RenderTexture;

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    // An allocated object gives its textures back.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    void Allocate(const RenderTextureDesc& desc);
    void Release();
    bool IsEmpty() const { return m_Left == nullptr; }
    bool IsAllocated() const { return m_Allocated; }
    // With a right-eye texture, the eye's (0 left, 1 right); otherwise the shared one.
    RenderTexture* GetEyeTexture(int eye) const { return m_Right != nullptr && eye == 1 ? m_Right : m_Left; }

private:
    RenderTexture* m_Left = nullptr;
    RenderTexture* m_Right = nullptr;
    bool m_Allocated = false;
};
