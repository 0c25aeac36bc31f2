#pragma once
// One GL context's framebuffer objects and render-target switching. GL needs a framebuffer
// object for every combination of attachments: they are made on demand and cached by their
// attachments. Switching is lazy: a setup is recorded as active and bound just before the
// next draw, clear, copy or read-back. Surfaces destroyed while another context is current
// are only recorded here and purged when this context is current again.
#include <cstdint>
#include <map>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gles/BlitProgramGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/RenderSurfaceGLES.h"

class ContextMapGLES;
class GfxDevice;
struct ContextGLES;
struct DeviceStateGLES;

// What the framebuffers ask of the device: its queue of surfaces whose mipmaps are made at
// the next bind or context switch, and its state cache for clears.
class FramebufferDeviceGLES
{
public:
    virtual void QueueAutoMips(RenderSurfaceBase* surface) = 0;
    // Removes every occurrence.
    virtual void UnqueueAutoMips(RenderSurfaceBase* surface) = 0;
    // Makes the mipmaps of every queued surface and empties the queue.
    virtual void GenerateQueuedMips() = 0;
    virtual DeviceStateGLES& GetDeviceStateGLES() = 0;

protected:
    ~FramebufferDeviceGLES() = default;
};

// The cache key of a setup; compared field by field in declaration order.
struct FramebufferKey
{
    // A setup whose one colour has no storage counts none.
    uint32_t colorCount = 0;
    uint32_t colorTexture[RenderTargetSetup::kMaxColorTargets] = {};
    uint32_t colorRenderbuffer[RenderTargetSetup::kMaxColorTargets] = {};
    bool hasDepth = false;
    uint32_t depthRenderbuffer = 0;
    uint32_t depthTexture = 0;
    uint32_t depthStencilRenderbuffer = 0;
    uint32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubeFace = 0;

    static FramebufferKey FromSetup(const RenderTargetSetup& setup);
    bool operator<(const FramebufferKey& other) const;
    // Whether a framebuffer of this key has the surface's texture or renderbuffers attached.
    bool Refers(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer) const;
};

// A setup with the colour as its only attachment (none when null) and the depth.
RenderTargetSetup MakeFramebufferSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

class FramebufferGLES
{
public:
    enum BuiltinSetup : int32_t
    {
        kBackBufferSetup = 0,
        kActiveSetup = 1,
        kBoundSetup = 2,
    };

    FramebufferGLES(GLWrapperGLES* api, ContextGLES* owner, FramebufferDeviceGLES* device);
    FramebufferGLES(const FramebufferGLES&) = delete;
    FramebufferGLES& operator=(const FramebufferGLES&) = delete;

    // The back buffer: the surfaces the shell gives (or blank ones) and its framebuffer.
    void SetDefaultBackBuffer(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth, const FramebufferHandleGLES& handle);
    void SetBackBuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, const FramebufferHandleGLES& handle);
    void CreateBackBuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth);
    // Enters a framebuffer made elsewhere under the setup's key.
    void RegisterFramebuffer(const RenderTargetSetup& setup, const FramebufferHandleGLES& handle);

    FramebufferHandleGLES GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    FramebufferHandleGLES FramebufferForColorSurface(RenderSurfaceBase* surface);
    FramebufferHandleGLES FramebufferForDepthSurface(RenderSurfaceBase* surface);

    // Records the setup as the target of the next draw or clear.
    void SetupFramebuffer(const RenderTargetSetup& setup);
    // contentsNotNeeded: the first colour and the depth load nothing.
    void ActivateBuiltinSetup(BuiltinSetup which, bool contentsNotNeeded);
    // Binds the active setup when a bind is pending.
    void BindPending();
    // kActiveSetup binds the active setup, kBackBufferSetup the back buffer, kBoundSetup the
    // bound one again; then viewport and scissor.
    void ActivateSetup(BuiltinSetup which);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // Flag bits: 1 colour, 2 depth, 4 stencil.
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void DiscardContents(RenderSurfaceBase* surface);
    void DiscardBackBufferDepth(bool onlyIfBound, bool stencilSeparately);
    // colorFlags: one per colour of the bound setup.
    void InvalidateAttachments(const bool* colorFlags, bool depth, bool stencilSeparately);
    // Invalidates the bound attachments whose store action is "don't care" and resets them.
    void ApplyStoreActions();

    // The surface is going away: every other context forgets it, this one deletes its
    // framebuffers at once. A destroyed active target leaves the back buffer active.
    void DestroyRenderSurface(RenderSurfaceBase* surface, ContextMapGLES* contexts);
    void ForgetSurface(RenderSurfaceBase* surface);
    // This context became current again.
    void RestoreAfterContextSwitch(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth);
    // GL state was changed behind the cache: the next bind, viewport and scissor go to GL.
    void ResetBoundState();
    // The GL context is gone: forgets every framebuffer without deleting it.
    void ResetAfterContextLoss();
    // The program for framebuffer copies, made on first use; null when it cannot be made.
    BlitProgramGLES* BlitHelper(GfxDevice& device);

    const RenderTargetSetup& GetActiveSetup() const { return m_ActiveSetup; }
    const RenderTargetSetup& GetBoundSetup() const { return m_BoundSetup; }
    const RenderTargetSetup& GetBackBufferSetup() const { return m_BackBufferSetup; }
    FramebufferHandleGLES GetActiveFramebuffer() const { return m_ActiveFramebuffer; }
    FramebufferHandleGLES GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    FramebufferHandleGLES GetBackBufferFramebuffer() const { return m_BackBufferFramebuffer; }
    bool IsBindPending() const { return m_BindPending; }
    bool IsActiveValid() const { return m_ActiveValid; }
    bool IsBoundValid() const { return m_BoundValid; }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    RenderSurfaceGLES& GetBackBufferColor() { return m_BackBufferColor; }
    RenderSurfaceGLES& GetBackBufferDepth() { return m_BackBufferDepth; }
    ContextGLES* GetOwner() const { return m_Owner; }

private:
    void RegisterBackBuffer(const FramebufferHandleGLES& handle);
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES& surface, uint32_t attachment, uint32_t name,
                       int32_t mipCount, bool multiview);
    void LabelFramebuffer(const FramebufferHandleGLES& handle, const RenderTargetSetup& setup, int32_t colorCount);
    void ApplyViewport();
    void ApplyScissor();
    // Detaches and deletes the cached framebuffer; the entry is erased by the caller.
    void DeleteCachedFramebuffer(const FramebufferKey& key, FramebufferHandleGLES handle);
    // Purges every cached framebuffer that refers to the surface's names; answers whether
    // the framebuffer bound before was among them.
    bool PurgeFramebuffersOf(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer, bool skipSystem,
                             const FramebufferHandleGLES& bound);
    void RecoverBinding();
    void PurgePendingDestroyed();
    uint32_t Target() const;

    std::map<FramebufferKey, FramebufferHandleGLES> m_Cache;
    RenderTargetSetup m_BackBufferSetup;
    RenderTargetSetup m_BoundSetup;
    FramebufferHandleGLES m_BoundFramebuffer;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    bool m_BoundValid = false;
    RenderTargetSetup m_ActiveSetup;
    FramebufferHandleGLES m_ActiveFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_ActiveValid = false;
    bool m_BindPending = true;
    ContextGLES* m_Owner;
    GLWrapperGLES* m_Api;
    FramebufferDeviceGLES* m_Device;
    BlitProgramGLES m_BlitHelper;
    FramebufferHandleGLES m_BackBufferFramebuffer;
    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
    dynamic_array<int32_t> m_PendingDestroyedTextures;
    dynamic_array<uint32_t> m_PendingDestroyedRenderbuffers;
};
