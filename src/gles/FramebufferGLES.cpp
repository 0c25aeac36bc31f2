/*
 * Keeps a cache from render target descriptions to GL framebuffers and switches between them
 * lazily. SetupFramebuffer records the wanted target and finds or makes its framebuffer;
 * BindPending later binds it, applies viewport and scissor and acts on the surfaces' load actions.
 * The active setup is the wanted one, the bound setup is the one last given to GL, and the back
 * buffer is the fallback when a surface goes away. Destroying a surface purges the cache entries
 * that name it, after which RecoverBinding replaces the setups marked invalid.
 */
#include "gles/FramebufferGLES.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "core/logging/Log.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/ContextGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/RenderStateGLES.h"
#include "gles/TextureUploadGLES.h"
#include "graphics/formats/GraphicsFormat.h"

namespace
{
constexpr int kMaxColors = RenderTargetSetup::kMaxColorTargets;

// The texture record of a surface's texture, or null when the surface has no GL texture of
// its own (its storage is then a renderbuffer).
const TextureRecordGLES* SurfaceTexture(const RenderSurfaceGLES& surface)
{
    if (surface.format == 0)
        return nullptr;
    // A record without a usable GL name counts as no record, so the callers attach or label the
    // renderbuffer instead.
    const TextureRecordGLES* record = reinterpret_cast<const TextureRecordGLES*>(TextureIdMapGet(surface.textureID));
    return record != nullptr && record->glName != 0 && record->glName != kGLNoName ? record : nullptr;
}

bool SetupRefers(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int32_t i = 0; i < setup.colorCount && i < kMaxColors; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return setup.depth == surface;
}

// Takes the surface out of the setup; answers whether it was there.
bool RemoveFromSetup(RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    // Closes the gaps while keeping the order, and moves the load and store actions along with
    // their surfaces. Removing B from {A, B, C} leaves {A, C, null} with a count of 2.
    bool removed = false;
    int32_t kept = 0;
    const int32_t count = std::min(setup.colorCount, kMaxColors);
    for (int32_t i = 0; i < count; ++i)
    {
        if (setup.color[i] == surface)
        {
            removed = true;
            continue;
        }
        setup.color[kept] = setup.color[i];
        setup.colorLoadAction[kept] = setup.colorLoadAction[i];
        setup.colorStoreAction[kept] = setup.colorStoreAction[i];
        ++kept;
    }
    for (int32_t i = kept; i < count; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        removed = true;
    }
    return removed;
}

bool SameFramebuffer(const FramebufferHandleGLES& a, const FramebufferHandleGLES& b)
{
    // Two handles with name 0 both mean the system framebuffer, even if they differ in their other
    // fields.
    return a == b || (a.name == 0 && b.name == 0);
}
} // namespace

// ---- Keys and setups

FramebufferKey FramebufferKey::FromSetup(const RenderTargetSetup& setup)
{
    FramebufferKey key;
    int32_t count = std::clamp(setup.colorCount, 0, kMaxColors);
    // A single colour without storage is dropped, so a depth-only target described with a
    // placeholder colour shares its key with one described with no colour. With two or more
    // colours, empty slots stay in the key, because their position decides the attachment index.
    if (count == 1 && !HasSurfaceStorage(setup.color[0]))
        count = 0;
    key.colorCount = uint32_t(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // A null slot keeps the key's default names.
        if (const RenderSurfaceGLES* color = AsSurfaceGLES(setup.color[i]))
        {
            key.colorTexture[i] = uint32_t(color->textureID.m_ID);
            key.colorRenderbuffer[i] = color->renderbuffer;
        }
    }
    key.hasDepth = HasSurfaceStorage(setup.depth);
    // The depth names are filled in only together with hasDepth; the comparison and Refers skip
    // them when it is false.
    if (key.hasDepth)
    {
        const RenderSurfaceGLES* depth = AsSurfaceGLES(setup.depth);
        key.depthRenderbuffer = depth->renderbuffer;
        key.depthTexture = uint32_t(depth->textureID.m_ID);
        key.depthStencilRenderbuffer = depth->stencilRenderbuffer;
    }
    // Level, slice and face belong to the key because a framebuffer attaches one particular choice
    // of them: levels 0 and 1 of one texture need two framebuffers.
    key.mipLevel = uint32_t(setup.mipLevel);
    key.depthSlice = setup.depthSlice;
    key.cubeFace = setup.cubemapFace;
    return key;
}

bool FramebufferKey::operator<(const FramebufferKey& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    // The counts are equal from here on, so one bound serves both keys, and slots past it take no
    // part in the order.
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTexture[i] != other.colorTexture[i])
            return colorTexture[i] < other.colorTexture[i];
        if (colorRenderbuffer[i] != other.colorRenderbuffer[i])
            return colorRenderbuffer[i] < other.colorRenderbuffer[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    if (hasDepth)
    {
        const auto mine = std::tie(depthRenderbuffer, depthTexture, depthStencilRenderbuffer);
        const auto theirs = std::tie(other.depthRenderbuffer, other.depthTexture, other.depthStencilRenderbuffer);
        if (mine != theirs)
            return mine < theirs;
    }
    return std::tie(mipLevel, depthSlice, cubeFace) < std::tie(other.mipLevel, other.depthSlice, other.cubeFace);
}

// Tells whether a cached framebuffer uses one of the given GL or texture names. Level, slice and
// face are left out on purpose: a texture that goes away must match the entries made for all of
// its levels and faces.
bool FramebufferKey::Refers(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer) const
{
    // Zero names nothing.
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if ((texture != 0 && colorTexture[i] == texture) || (renderbuffer != 0 && colorRenderbuffer[i] == renderbuffer))
            return true;
    }
    if (!hasDepth)
        return false;
    return (texture != 0 && depthTexture == texture) || (renderbuffer != 0 && depthRenderbuffer == renderbuffer) ||
           (stencilRenderbuffer != 0 && depthStencilRenderbuffer == stencilRenderbuffer);
}

RenderTargetSetup MakeFramebufferSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // A cubemapFace of -1 means no face was chosen; AttachTexture then takes face 0 for a cube
    // attached as a single face.
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    return setup;
}

// ---- Construction and the back buffer

FramebufferGLES::FramebufferGLES(GLWrapperGLES* api, ContextGLES* owner, FramebufferDeviceGLES* device)
    : m_Owner(owner), m_Api(api), m_Device(device), m_PendingDestroyedTextures(kMemDynamicArray),
      m_PendingDestroyedRenderbuffers(kMemDynamicArray)
{
    // The setups hold the addresses of the two member surfaces, so a copied or moved object would
    // still point at the surfaces of the old one.
    m_BackBufferColor.colorSurface = 1;
    m_BackBufferColor.backBuffer = 1;
    m_BackBufferDepth.backBuffer = 1;
    m_BackBufferSetup = MakeFramebufferSetup(&m_BackBufferColor, &m_BackBufferDepth);
    m_ActiveSetup = m_BackBufferSetup;
    m_BoundSetup = m_BackBufferSetup;
}

uint32_t FramebufferGLES::Target() const
{
    // The caps value is 0 until something fills it, and GL_FRAMEBUFFER stands in for it then.
    const uint32_t target = GetGraphicsCaps().gles.drawFramebufferTarget;
    return target != 0 ? target : GL_FRAMEBUFFER;
}

void FramebufferGLES::RegisterBackBuffer(const FramebufferHandleGLES& handle)
{
    // Puts the handle in the cache under the back buffer's own key, so that SetupFramebuffer on
    // the back buffer setup finds it there and does not generate a new framebuffer. The surfaces
    // must have their final contents before this call, as the key is computed from them.
    m_BackBufferSetup = MakeFramebufferSetup(&m_BackBufferColor, &m_BackBufferDepth);
    m_Cache[FramebufferKey::FromSetup(m_BackBufferSetup)] = handle;
    m_BackBufferFramebuffer = handle;
}

void FramebufferGLES::SetDefaultBackBuffer(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth, const FramebufferHandleGLES& handle)
{
    for (RenderSurfaceGLES* surface : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        // The shell's storage names and format stay; the rest describes a plain back buffer.
        surface->textureID = TextureID();
        surface->width = surface->height = surface->depth = 0;
        surface->flags = 0;
        surface->loadAction = surface->storeAction = 0;
        surface->samples = 1;
        surface->dim = kTexDim2D;
        surface->backBuffer = 1;
    }
    m_BackBufferColor.colorSurface = 1;
    m_BackBufferDepth.colorSurface = 0;
    RegisterBackBuffer(handle);
    // The caller gets pointers to member surfaces: they stay owned by this object, and a later
    // back buffer change alters what they describe.
    if (outColor != nullptr)
        *outColor = &m_BackBufferColor;
    if (outDepth != nullptr)
        *outDepth = &m_BackBufferDepth;
}

void FramebufferGLES::SetBackBuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, const FramebufferHandleGLES& handle)
{
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    m_BackBufferColor.backBuffer = m_BackBufferDepth.backBuffer = 1;
    RegisterBackBuffer(handle);
}

void FramebufferGLES::CreateBackBuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth)
{
    // The surfaces are copied into the members first because the setup below refers to the members
    // by address. Unlike SetBackBuffer, no handle is given, so the framebuffer is made from the
    // surfaces or taken from the cache.
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    m_BackBufferColor.backBuffer = m_BackBufferDepth.backBuffer = 1;
    const FramebufferHandleGLES handle = GetOrCreateFramebuffer(MakeFramebufferSetup(&m_BackBufferColor, &m_BackBufferDepth));
    RegisterBackBuffer(handle);
}

void FramebufferGLES::RegisterFramebuffer(const RenderTargetSetup& setup, const FramebufferHandleGLES& handle)
{
    m_Cache[FramebufferKey::FromSetup(setup)] = handle;
}

// ---- Making framebuffers

FramebufferHandleGLES FramebufferGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    // Returns the cached framebuffer for an equal key, or generates one, attaches the surfaces,
    // sets its draw buffers and caches it. The binding found on entry is put back before
    // returning, so a caller can ask for a framebuffer without switching to it.
    const FramebufferKey key = FramebufferKey::FromSetup(setup);
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    const GraphicsCaps& caps = GetGraphicsCaps();
    GLEntryPointsGLES& gl = m_Api->gl;
    const uint32_t target = Target();
    const FramebufferHandleGLES handle = m_Api->GenFramebuffer();
    // Attachment calls work on the bound framebuffer, so the new one has to be bound for a while
    // and the current binding remembered.
    const FramebufferHandleGLES remembered = m_Api->GetFramebufferBinding(0);
    m_Api->BindFramebuffer(0, handle);

    bool multiview = false;
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = AsSurfaceGLES(setup.color[i]);
        // An empty slot is skipped but still uses up its index, so the colours after it keep their
        // attachment points.
        if (!HasSurfaceStorage(color))
            continue;
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + i;
        // Any multiview colour makes the whole target multiview, so its depth gets every view too.
        multiview = multiview || (color->flags & kSurfaceUsage) != 0;
        const TextureRecordGLES* texture = SurfaceTexture(*color);
        if (texture == nullptr)
        {
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, color->renderbuffer);
            continue;
        }
        AttachTexture(setup, *color, attachment, texture->glName, texture->mipCount, (color->flags & kSurfaceUsage) != 0);
    }

    if (key.hasDepth)
    {
        const RenderSurfaceGLES& depth = *AsSurfaceGLES(setup.depth);
        const bool wantsStencil = IsStencilFormat(depth.format);
        const TextureRecordGLES* texture = SurfaceTexture(depth);
        if (texture == nullptr)
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.renderbuffer);
            // The stencil comes from its own renderbuffer if there is one, else from the depth
            // renderbuffer, which then holds both. A format without stencil gives 0, which leaves
            // the stencil point empty.
            const uint32_t stencil = wantsStencil ? (depth.stencilRenderbuffer != 0 ? depth.stencilRenderbuffer : depth.renderbuffer) : 0;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
        else
        {
            // The depth takes the multiview choice gathered from the colours, not its own flags,
            // so the colour loop has to run first.
            AttachTexture(setup, depth, GL_DEPTH_ATTACHMENT, texture->glName, texture->mipCount, multiview);
            // A stencil format is attached a second time at the stencil point, from the separate
            // renderbuffer or from the same texture. Otherwise the point is cleared explicitly.
            if (wantsStencil && !caps.gles.depthTextureWithoutStencil)
            {
                if (depth.stencilRenderbuffer != 0)
                    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth.stencilRenderbuffer);
                else
                    AttachTexture(setup, depth, GL_STENCIL_ATTACHMENT, texture->glName, texture->mipCount, multiview);
            }
            else
            {
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            }
        }
    }

    if (key.colorCount == 0)
    {
        // Without colours the draw buffer is set to none, since a new framebuffer object starts
        // out drawing to colour attachment 0.
        if (caps.gles.noES2Compatibility)
        {
            const uint32_t none = GL_NONE;
            m_Api->SetDrawBuffers(1, &none);
        }
    }
    else if (caps.gles.hasDrawBuffers)
    {
        uint32_t buffers[kMaxColors];
        // GL wants entry i to be attachment i or none. Colours {A, empty, B} therefore give
        // attachment 0, none and attachment 2, not a packed list.
        for (uint32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = HasSurfaceStorage(setup.color[i]) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        m_Api->SetDrawBuffers(int32_t(key.colorCount), buffers);
    }

    if (caps.gles.hasDebugLabels)
        LabelFramebuffer(handle, setup, int32_t(key.colorCount));

    // Restoring goes through the wrapper, like the bind above, so that the binding it reports
    // stays in step with GL.
    m_Api->BindFramebuffer(0, remembered);
    m_Cache.emplace(key, handle);
    return handle;
}

void FramebufferGLES::AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES& surface, uint32_t attachment, uint32_t name,
                                    int32_t mipCount, bool multiview)
{
    // Picks the GL call by texture dimension and by what the context offers. A depthSlice of -1
    // asks for all layers or faces at once; where the entry point for that is null, the code falls
    // back to a single layer or face.
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLEntryPointsGLES& gl = m_Api->gl;
    const uint32_t target = Target();
    int32_t level = setup.mipLevel;
    if (level != 0 && !caps.gles.hasFramebufferMipRendering)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    // Keeps the level inside the texture: level 5 of a texture with 4 levels becomes 3. A mipCount
    // of 0 turns the clamp off.
    if (mipCount > 0 && level >= mipCount)
        level = mipCount - 1;

    const int32_t slice = setup.depthSlice;
    switch (surface.dim)
    {
        case kTexDimCUBE:
            if (slice == -1 && gl.glFramebufferTexture != nullptr)
            {
                gl.glFramebufferTexture(target, attachment, name, level);
            }
            else
            {
                // The face is forced into 0 to 5, because it is added to the enum of the positive
                // X face and a larger value would name another target.
                const int32_t face = setup.cubemapFace < 0 ? 0 : std::min(setup.cubemapFace, 5);
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), name, level);
            }
            return;
        case kTexDim2DArray:
            // All the layers become views, starting at layer 0, with surface.depth as the view
            // count. An array that misses one of these conditions falls through to the layered or
            // single-layer attachment below.
            if (slice == -1 && multiview && caps.gles.hasMultiview && gl.glFramebufferTextureMultiviewOVR != nullptr)
            {
                const bool multisampled = surface.samples > 1 && caps.hasMultiviewMultisampledRenderToTexture &&
                                          gl.glFramebufferTextureMultisampleMultiviewOVR != nullptr;
                auto attach = [&](uint32_t point) {
                    if (multisampled)
                        gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, name, level, surface.samples, 0, surface.depth);
                    else
                        gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, name, level, 0, surface.depth);
                };
                attach(attachment);
                if (attachment == GL_STENCIL_ATTACHMENT)
                    attach(GL_DEPTH_STENCIL_ATTACHMENT);
                return;
            }
            [[fallthrough]];
        case kTexDim3D:
        case kTexDimCubeArray:
            // Slice -1 becomes layer 0 when the layered entry point is null, so such a context
            // renders to the first layer alone.
            if (slice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, name, level);
            else
                gl.glFramebufferTextureLayer(target, attachment, name, level, slice == -1 ? 0 : slice);
            return;
        default:
            // A texture that is itself multisampled needs the multisample target. Otherwise, with
            // samples above 1 and the extension present, GL renders multisampled and resolves into
            // the plain texture, which is why that call keeps the GL_TEXTURE_2D target.
            if ((surface.flags & kSurfaceBindMS) != 0)
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, name, level);
            else if (surface.samples > 1 && caps.hasMultisampledRenderToTexture && gl.glFramebufferTexture2DMultisample != nullptr)
                gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, name, level, surface.samples);
            else
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, level);
            return;
    }
}

void FramebufferGLES::LabelFramebuffer(const FramebufferHandleGLES& handle, const RenderTargetSetup& setup, int32_t colorCount)
{
    // The framebuffer takes its attachments' label when they all share one.
    char label[128] = {};
    bool first = true;
    // Answers false once a label differs from the first one read, which ends the labelling. A
    // surface without storage answers true, so it does not stand in the way of a common label.
    auto readLabel = [&](const RenderSurfaceGLES* surface) {
        if (!HasSurfaceStorage(surface))
            return true;
        char text[128] = {};
        int32_t length = 0;
        const TextureRecordGLES* texture = SurfaceTexture(*surface);
        if (texture != nullptr)
            m_Api->GetObjectLabel(kGLLabelTexture, texture->glName, int32_t(sizeof(text)), &length, text);
        else
            m_Api->GetObjectLabel(kGLLabelRenderbuffer, surface->renderbuffer, int32_t(sizeof(text)), &length, text);
        if (first)
        {
            // Both buffers have the same size, so the whole array can be copied; the first surface
            // with storage sets the label the others are compared with.
            std::memcpy(label, text, sizeof(label));
            first = false;
            return true;
        }
        return std::strncmp(label, text, sizeof(label)) == 0;
    };
    for (int32_t i = 0; i < colorCount; ++i)
    {
        if (!readLabel(AsSurfaceGLES(setup.color[i])))
            return;
    }
    if (!readLabel(AsSurfaceGLES(setup.depth)))
        return;
    // Nothing is set when no surface had storage or when the shared label is empty.
    if (!first && label[0] != '\0')
        m_Api->SetObjectLabel(kGLLabelFramebuffer, handle.name, label);
}

FramebufferHandleGLES FramebufferGLES::FramebufferForColorSurface(RenderSurfaceBase* surface)
{
    return GetOrCreateFramebuffer(MakeFramebufferSetup(surface, nullptr));
}

FramebufferHandleGLES FramebufferGLES::FramebufferForDepthSurface(RenderSurfaceBase* surface)
{
    return GetOrCreateFramebuffer(MakeFramebufferSetup(nullptr, surface));
}

// ---- Switching

void FramebufferGLES::ApplyStoreActions()
{
    // Tells GL which contents of the bound framebuffer need not be kept, and must run while that
    // framebuffer is still bound. An invalid bound setup is skipped, because it may still name a
    // surface that has been destroyed.
    if (!m_BoundValid)
        return;
    bool colors[kMaxColors] = {};
    bool any = false;
    for (int32_t i = 0; i < m_BoundSetup.colorCount && i < kMaxColors; ++i)
    {
        RenderSurfaceBase* color = m_BoundSetup.color[i];
        if (color == nullptr)
            continue;
        colors[i] = color->storeAction == kGfxRTStoreActionDontCare;
        any = any || colors[i];
        // An action counts for one switch: it is reset here, so the surface keeps its contents
        // next time unless it is discarded again.
        color->storeAction = 0;
    }
    bool depth = false;
    if (m_BoundSetup.depth != nullptr)
    {
        depth = m_BoundSetup.depth->storeAction == kGfxRTStoreActionDontCare;
        any = any || depth;
        m_BoundSetup.depth->storeAction = 0;
    }
    if (any)
        InvalidateAttachments(colors, depth, GetGraphicsCaps().gles.invalidateStencilSeparately);
}

void FramebufferGLES::SetupFramebuffer(const RenderTargetSetup& setup)
{
    // The store actions belong to the target being left, so they are applied before the new one is
    // recorded.
    ApplyStoreActions();
    m_ActiveSetup = setup;
    m_ActiveValid = true;
    // The switch itself waits for BindPending, so several setups in a row cost one bind if nothing
    // is drawn or cleared between them. A viewport or scissor set in the meantime is only
    // recorded.
    m_BindPending = true;
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : nullptr;
    // The new target starts with a viewport and scissor that cover its first colour; without a
    // first colour both are the default rectangle.
    m_RequestedViewport = first != nullptr ? RectInt(0, 0, first->width, first->height) : RectInt();
    m_RequestedScissor = m_RequestedViewport;
    m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
}

void FramebufferGLES::ActivateBuiltinSetup(BuiltinSetup which, bool contentsNotNeeded)
{
    // The setup is copied, so the actions written into it below do not reach the stored one. The
    // surfaces are shared through pointers, though, and it is their loadAction that BindPending
    // reads.
    RenderTargetSetup setup = which == kBackBufferSetup ? m_BackBufferSetup : which == kActiveSetup ? m_ActiveSetup : m_BoundSetup;
    if (contentsNotNeeded)
    {
        setup.colorLoadAction[0] = kGfxRTLoadActionDontCare;
        if (setup.colorCount > 0 && setup.color[0] != nullptr)
            setup.color[0]->loadAction = kGfxRTLoadActionDontCare;
        if (setup.depth != nullptr)
        {
            setup.depthLoadAction = kGfxRTLoadActionDontCare;
            setup.depth->loadAction = kGfxRTLoadActionDontCare;
        }
    }
    SetupFramebuffer(setup);
}

void FramebufferGLES::BindPending()
{
    // Carries out the switch that SetupFramebuffer recorded, and does nothing when none is
    // waiting.
    if (!m_BindPending)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    ActivateSetup(kActiveSetup);
    // This runs before the loop below queues the surfaces of the new target, so it handles what
    // earlier binds queued: their mips are built once rendering has moved on.
    m_Device->GenerateQueuedMips();

    int32_t depthLoad = 0;
    if (m_BoundSetup.depth != nullptr)
    {
        depthLoad = m_BoundSetup.depth->loadAction;
        // Load actions, too, count for one bind and are cleared as they are read.
        m_BoundSetup.depth->loadAction = 0;
    }
    bool notedColors[kMaxColors] = {};
    for (int32_t i = 0; i < m_BoundSetup.colorCount && i < kMaxColors; ++i)
    {
        RenderSurfaceBase* color = m_BoundSetup.color[i];
        if (color == nullptr)
            continue;
        notedColors[i] = color->loadAction == kGfxRTLoadActionDontCare;
        color->loadAction = 0;
        const uint32_t autoMips = kSurfaceMipMaps | kSurfaceAutoGenerateMips;
        // Both flags are needed: the surface must have mips and must ask for them to be generated.
        // The new contents do not exist yet, so the work is queued and not done now.
        if ((color->flags & autoMips) == autoMips)
            m_Device->QueueAutoMips(color);
    }
    const bool depthNotNeeded = depthLoad == kGfxRTLoadActionDontCare;
    // The invalidation works on the framebuffer bound above; it tells the driver that the old
    // contents need not be loaded.
    if (caps.gles.hasAdrenoQuirks)
        InvalidateAttachments(notedColors, depthNotNeeded, caps.gles.invalidateStencilSeparately);
    if (caps.gles.isTileBasedGpu && (notedColors[0] || depthNotNeeded))
    {
        // Clearing costs less than loading contents nobody needs on tiled GPUs.
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // One depth flag drives both the depth and the stencil clear, and colour is cleared when
        // the first colour's contents are not needed. With colour DontCare and depth wanted,
        // colour alone is cleared to opaque black.
        ClearCurrentFramebufferGLES(*m_Api, m_Device->GetDeviceStateGLES(), notedColors[0], depthNotNeeded, depthNotNeeded, black, 0, 1.0f);
    }
    m_BindPending = false;
}

void FramebufferGLES::ActivateSetup(BuiltinSetup which)
{
    // Makes the chosen setup the bound one and binds its framebuffer. For the bound setup itself
    // neither branch runs, so it is simply bound again. The active setup stays as it is; a caller
    // that wants it changed has to call SetupFramebuffer too.
    if (which == kActiveSetup)
    {
        m_BoundSetup = m_ActiveSetup;
        m_BoundFramebuffer = m_ActiveFramebuffer;
    }
    else if (which == kBackBufferSetup)
    {
        m_BoundSetup = m_BackBufferSetup;
        m_BoundFramebuffer = m_BackBufferFramebuffer;
    }
    m_BoundValid = true;
    m_Api->BindFramebuffer(0, m_BoundFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

void FramebufferGLES::ApplyViewport()
{
    // GL is called only on a change. That holds as long as the applied rectangle matches GL, which
    // is why the context switch and reset paths put it back to the default.
    if (m_AppliedViewport == m_RequestedViewport)
        return;
    m_AppliedViewport = m_RequestedViewport;
    m_Api->gl.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width, m_AppliedViewport.height);
}

void FramebufferGLES::ApplyScissor()
{
    if (m_AppliedScissor == m_RequestedScissor)
        return;
    m_AppliedScissor = m_RequestedScissor;
    m_Api->gl.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height);
}

void FramebufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    // While a switch is waiting, GL still has the old target, so the rectangle is kept for
    // ActivateSetup to apply along with the new one.
    if (!m_BindPending)
        ApplyViewport();
}

void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_BindPending)
        ApplyScissor();
}

void FramebufferGLES::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderSurfaceBase* activeColor = m_ActiveSetup.colorCount > 0 ? m_ActiveSetup.color[0] : nullptr;
    // Applies when the viewport covers the first colour from its corner: 1920x1080 at 0,0 on a
    // 1920x1080 target qualifies, 960x1080 does not. It must come before BindPending, which reads
    // and resets the load actions.
    if (caps.gles.isTileBasedGpu && m_BindPending && activeColor != nullptr && m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 &&
        m_RequestedViewport.width >= activeColor->width && m_RequestedViewport.height >= activeColor->height)
    {
        // This clear replaces the one the bind would make.
        activeColor->loadAction = 0;
        if (m_ActiveSetup.depth != nullptr)
            m_ActiveSetup.depth->loadAction = 0;
    }
    BindPending();
    const RenderSurfaceBase* boundColor = m_BoundSetup.colorCount > 0 ? m_BoundSetup.color[0] : nullptr;
    const RenderSurfaceGLES* boundDepth = AsSurfaceGLES(m_BoundSetup.depth);
    // Flag bits are 1 for colour, 2 for depth and 4 for stencil, so 7 asks for all three. Parts
    // whose surface has no storage are dropped from the request.
    const bool clearColor = (flags & 1) != 0 && HasSurfaceStorage(boundColor);
    const bool clearDepth = (flags & 2) != 0 && HasSurfaceStorage(boundDepth);
    const bool clearStencil =
        (flags & 4) != 0 && HasSurfaceStorage(boundDepth) && (boundDepth->backBuffer != 0 || IsStencilFormat(boundDepth->format));
    if (!clearColor && !clearDepth && !clearStencil)
        return;
    ClearCurrentFramebufferGLES(*m_Api, m_Device->GetDeviceStateGLES(), clearColor, clearDepth, clearStencil, color, stencil, depth);
}

void FramebufferGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool attached = false;
    // The surface's kind decides where to look: colour surfaces among the active colours, others
    // in the depth slot.
    if (surface->colorSurface != 0)
    {
        for (int32_t i = 0; i < m_ActiveSetup.colorCount && i < kMaxColors; ++i)
            attached = attached || m_ActiveSetup.color[i] == surface;
    }
    else
    {
        attached = m_ActiveSetup.depth == surface;
    }
    // Nothing is invalidated here. The mark waits on the surface until ApplyStoreActions finds it
    // in the bound setup at the next switch. A surface outside the active setup gets 0, so no
    // stale mark is left on it.
    surface->storeAction = attached && caps.gles.hasInvalidateFramebuffer ? kGfxRTStoreActionDontCare : 0;
    // Where clearing is cheaper than loading, the next bind of the surface may start from
    // undefined contents as well.
    surface->loadAction = caps.prefersClearOverLoad ? kGfxRTLoadActionDontCare : 0;
}

void FramebufferGLES::DiscardBackBufferDepth(bool onlyIfBound, bool stencilSeparately)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    // The invalidation below acts on whatever framebuffer is bound, so this test keeps it off
    // other targets when the caller asks for that.
    if (onlyIfBound && !SameFramebuffer(m_BoundFramebuffer, m_BackBufferFramebuffer))
        return;
    InvalidateAttachments(nullptr, true, stencilSeparately);
}

void FramebufferGLES::InvalidateAttachments(const bool* colorFlags, bool depth, bool stencilSeparately)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Api->gl.glInvalidateFramebuffer == nullptr)
        return;
    // Room for all colours plus depth and stencil, the most that can be listed.
    uint32_t list[kMaxColors + 2];
    int32_t count = 0;
    uint32_t stencil = 0;
    // GL names the parts of the system framebuffer GL_COLOR, GL_DEPTH and GL_STENCIL; a
    // framebuffer object takes attachment points instead. Mixing the two is a GL error.
    const bool systemFramebuffer = m_BoundFramebuffer.name == 0;
    const int32_t colors = std::min(m_BoundSetup.colorCount, kMaxColors);
    for (int32_t i = 0; colorFlags != nullptr && i < colors; ++i)
    {
        if (colorFlags[i])
            list[count++] = systemFramebuffer ? GL_COLOR : GL_COLOR_ATTACHMENT0 + uint32_t(i);
    }
    if (depth)
    {
        const RenderSurfaceGLES* boundDepth = AsSurfaceGLES(m_BoundSetup.depth);
        if (!systemFramebuffer)
        {
            list[count++] = GL_DEPTH_ATTACHMENT;
            stencil = GL_STENCIL_ATTACHMENT;
        }
        else if (boundDepth != nullptr && IsDepthFormat(boundDepth->format))
        {
            list[count++] = GL_DEPTH;
            stencil = GL_STENCIL;
        }
    }
    if (stencil != 0)
    {
        // Colours {yes, no, yes} with depth on a framebuffer object list attachments 0 and 2,
        // depth and stencil, four entries in one call. With stencilSeparately, stencil goes first
        // in a call of its own and three entries remain.
        if (stencilSeparately)
            m_Api->gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &stencil);
        else
            list[count++] = stencil;
    }
    if (count > 0)
        m_Api->gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

// ---- Destroyed surfaces and context switches

void FramebufferGLES::DeleteCachedFramebuffer(const FramebufferKey& key, FramebufferHandleGLES handle)
{
    // The system framebuffer and the invalid handle are not objects this class can delete, so for
    // them the caller's cache entry is all that goes.
    if (handle.name == 0 || handle == kInvalidFramebufferGLES)
        return;
    GLEntryPointsGLES& gl = m_Api->gl;
    const uint32_t target = Target();
    // The detach calls need the framebuffer bound. This changes the current binding, and callers
    // have to deal with that afterwards.
    m_Api->BindFramebuffer(0, handle);
    for (uint32_t i = 0; i < key.colorCount; ++i)
        gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    if (key.hasDepth)
    {
        gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    m_Api->DeleteFramebuffer(handle, m_BackBufferFramebuffer);
}

bool FramebufferGLES::PurgeFramebuffersOf(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer, bool skipSystem,
                                          const FramebufferHandleGLES& bound)
{
    bool boundDeleted = false;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        // A surface can sit in several entries, so the walk goes through the whole cache. With
        // skipSystem, entries for framebuffer 0 stay even if they match.
        if ((skipSystem && it->second.name == 0) || !it->first.Refers(texture, renderbuffer, stencilRenderbuffer))
        {
            ++it;
            continue;
        }
        // Tells the caller that the framebuffer it meant to bind again is gone.
        boundDeleted = boundDeleted || it->second == bound;
        DeleteCachedFramebuffer(it->first, it->second);
        // Erasing returns the next entry, so the iterator is not advanced a second time. The key
        // is used for detaching before this, since it is destroyed with the entry.
        it = m_Cache.erase(it);
    }
    return boundDeleted;
}

void FramebufferGLES::DestroyRenderSurface(RenderSurfaceBase* surface, ContextMapGLES* contexts)
{
    if (surface == nullptr)
        return;
    // Other contexts have caches of their own that may name the surface; they are told before its
    // names are purged here.
    if (contexts != nullptr)
        contexts->ForgetSurfaceInOtherContexts(surface);
    m_Device->UnqueueAutoMips(surface);

    const RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    // The purge binds the framebuffers it deletes, so the current binding is read first, to be
    // restored if it survives.
    const FramebufferHandleGLES remembered = m_Api->GetFramebufferBinding(0);
    const bool rememberedDeleted =
        PurgeFramebuffersOf(uint32_t(gles->textureID.m_ID), gles->renderbuffer, gles->stencilRenderbuffer, false, remembered);
    // When framebuffer 0 was bound and still is, there is nothing to restore.
    const bool rememberedSystem = remembered.name == 0 && m_Api->GetFramebufferBinding(0).name == 0;
    if (!rememberedDeleted && !rememberedSystem)
        m_Api->BindFramebuffer(0, remembered);
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);

    // The setups still hold the surface's address here. Marking them invalid makes RecoverBinding
    // replace them before anything reads the surface through them.
    const bool activeReferred = SetupRefers(m_ActiveSetup, surface);
    m_ActiveValid = !activeReferred;
    m_BoundValid = !SetupRefers(m_BoundSetup, surface);
    if (activeReferred)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    RecoverBinding();
}

void FramebufferGLES::ForgetSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // Makes no GL calls: it takes the surface out of both setups and keeps its names.
    // PurgePendingDestroyed deletes the framebuffers later, when RestoreAfterContextSwitch runs.
    // The names must be copied now, because the surface itself may be gone by then.
    m_ActiveValid = !RemoveFromSetup(m_ActiveSetup, surface);
    m_BoundValid = !RemoveFromSetup(m_BoundSetup, surface);
    const RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    if (gles->textureID.m_ID != 0)
        m_PendingDestroyedTextures.push_back(gles->textureID.m_ID);
    if (gles->renderbuffer != 0)
        m_PendingDestroyedRenderbuffers.push_back(gles->renderbuffer);
    if (gles->stencilRenderbuffer != 0)
        m_PendingDestroyedRenderbuffers.push_back(gles->stencilRenderbuffer);
}

void FramebufferGLES::RecoverBinding()
{
    if (!m_BoundValid && m_ActiveValid)
    {
        ActivateSetup(kActiveSetup);
    }
    else if (!m_BoundValid)
    {
        // Order matters: this makes the back buffer the bound setup, so the store actions that
        // SetupFramebuffer applies next go to it and not to the setup that lost a surface.
        ActivateSetup(kBackBufferSetup);
        SetupFramebuffer(m_BackBufferSetup);
    }
    else if (!m_ActiveValid)
    {
        // Only the wanted target is lost. What is bound stays in GL until BindPending moves to the
        // back buffer.
        SetupFramebuffer(m_BackBufferSetup);
    }
}

void FramebufferGLES::PurgePendingDestroyed()
{
    // No framebuffer is to be bound again afterwards, so an invalid handle is passed and the
    // result is ignored.
    const FramebufferHandleGLES none = kInvalidFramebufferGLES;
    for (int32_t texture : m_PendingDestroyedTextures)
        PurgeFramebuffersOf(uint32_t(texture), 0, 0, false, none);
    for (uint32_t renderbuffer : m_PendingDestroyedRenderbuffers)
        PurgeFramebuffersOf(0, renderbuffer, renderbuffer, true, none);
    m_PendingDestroyedTextures.clear();
    m_PendingDestroyedRenderbuffers.clear();
}

void FramebufferGLES::RestoreAfterContextSwitch(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth)
{
    SetDefaultBackBuffer(outColor, outDepth, m_BackBufferFramebuffer);
    m_BindPending = true;
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);
    // The viewport and scissor in GL are unknown after a switch; dropping the applied values makes
    // the next differing request reach GL.
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
    RecoverBinding();
    // Runs after the recovery and may leave another framebuffer bound. The pending flag set above
    // is still on, so the next BindPending binds the active one again.
    PurgePendingDestroyed();
}

void FramebufferGLES::ResetBoundState()
{
    // For use when GL state was changed behind this class: the binding is read back, and the
    // active setup will be bound and its rectangles compared afresh at the next BindPending.
    m_BindPending = true;
    m_BoundFramebuffer = m_Api->GetFramebufferBinding(0);
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
}

void FramebufferGLES::ResetAfterContextLoss()
{
    // The framebuffers went with the lost context, so the entries are dropped without GL delete
    // calls; their names could belong to other objects in a new context.
    m_Cache.clear();
    m_BlitHelper.Destroy();
}

BlitProgramGLES* FramebufferGLES::BlitHelper(GfxDevice& device)
{
    // Null means the helper could not be created, so callers have to check. The helper stays owned
    // by this object.
    return m_BlitHelper.Create(*m_Api, device, 0, false) ? &m_BlitHelper : nullptr;
}
