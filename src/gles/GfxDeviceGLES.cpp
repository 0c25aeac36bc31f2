/*
 * Drives OpenGL and OpenGL ES for the renderer: it starts a context, turns requests for state,
 * targets and frames into GL work, and takes everything down again. Init must succeed before the
 * device is used; it sets m_Started, which the destructor and the surface methods test before they
 * touch GL. Fixed-function calls go through m_State, a cache of what GL was last told, so whatever
 * changes GL behind that cache has to be followed by InvalidateState or ResetDeviceStateCache.
 * Target work goes to the framebuffer manager of the current context, which may leave a bind
 * pending until BindPending is called. Switching contexts resets the cache, builds queued mips and
 * restores the framebuffers, in that order.
 */
#include "gles/GfxDeviceGLES.h"

#include <algorithm>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynamicvbo/GenericDynamicVBO.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GlslGpuProgramGLES.h"
#include "gles/RenderStateGLES.h"
#include "gles/TextureUploadGLES.h"
#include "player/plugins/NativePlugins.h"

namespace
{
const char* const kPluginErrorPrefix = "OPENGL NATIVE PLUG-IN ERROR";
const char* const kDeviceSourceFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

int32_t gStartedLevel = 0;
// Set by Init once the API layer is up and cleared by the destructor of the same device, so it is
// null before a successful start and after shutdown.
GfxDeviceGLES* gCurrentDeviceGLES = nullptr;
} // namespace

GfxDeviceGLES* GetCurrentDeviceGLES()
{
    return gCurrentDeviceGLES;
}

// ---- Creation

int32_t GetContextLevelForRenderer(int32_t renderer)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20: return 1;
        case kGfxRendererOpenGLCore: return 12;
        case kGfxRendererOpenGLES3x:
        {
            // Selections 2 to 5 map to levels 1 to 4, so 3 gives level 2; a selection outside that
            // range falls back to level 4. Selection 2 yields level 1, and Init then registers the
            // device as the ES 2.0 renderer even though ES 3.x was asked for.
            const int32_t api = GetGfxShellHooks().TolvaSelectedRenderingAPI();
            return api >= 2 && api <= 5 ? api - 1 : 4;
        }
        default: return 0;
    }
}

// Returns a device the caller owns, or null when Init fails. On failure the destructor runs on a
// device that never started, which is why its GL steps depend on m_Started.
GfxDevice* CreateGfxDeviceGLES(int32_t renderer)
{
    const int32_t level = GetContextLevelForRenderer(renderer);
    GfxDeviceGLES* device = TOLVA_NEW_ALIGNED(GfxDeviceGLES, kMemGfxDevice, 16)(kMemGfxDevice);
    if (!device->Init(level))
    {
        TOLVA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES(MemLabelId label) : GfxThreadableDevice(label), m_AutoMipQueue(kMemDynamicArray)
{
}

// Both failure checks come before any global or member of the device is set up, so a false return
// leaves m_Started unset and gCurrentDeviceGLES untouched.
bool GfxDeviceGLES::Init(int32_t level, GLEntryPointResolver resolve)
{
    gStartedLevel = level;
    const GfxShellHooks& shell = GetGfxShellHooks();
    shell.CreateMasterContextGLES(level == 1 ? kTolvaRenderingAPIOpenGLES2 : kTolvaRenderingAPIOpenGLES3);

    // Without a context every GL entry point would be called into the void.
    if (CurrentPlatformContext() == kNoContext)
    {
        ErrorString("OpenGL ES device: no OpenGL ES context is current on this thread; the device cannot start");
        return false;
    }
    // glGetString is resolved by hand because m_Api has not loaded its entry points yet. A null
    // version string means GL cannot answer on this thread, even if a context handle exists.
    const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(resolve("glGetString"));
    if (getString == nullptr || getString(GL_VERSION) == nullptr)
    {
        ErrorString("OpenGL ES device: the driver reports no GL_VERSION; the device cannot start");
        return false;
    }

    gDeviceStateGLES = &m_State;
    // Level 1 registers as ES 2.0, levels up to 4 as ES 3.x and higher ones as desktop core, so
    // level 12 becomes kGfxRendererOpenGLCore. This uses the requested level, before the API layer
    // returns its own.
    SetRenderer(level == 1 ? kGfxRendererOpenGLES20 : level <= 4 ? kGfxRendererOpenGLES3x : kGfxRendererOpenGLCore);
    m_ContextMap = std::make_unique<ContextMapGLES>(this);
    // The returned level replaces the requested one, so the log line further down names the level
    // the API layer settled on.
    level = m_Api.Init(level, resolve);
    // From here on the destructor sends the shutdown event and deletes GL objects, and the surface
    // methods stop returning early.
    m_Started = true;
    gCurrentDeviceGLES = this;
    m_ConstantBuffers = std::make_unique<ConstantBufferListGLES>(m_Api, BufferManagerGLES::Get());
    m_Stereo.SetSinglePassStereoImpl(&m_StereoImpl);
    InstallGlslPrograms();

    // The first activation binds the thread's existing context into the map and hands over the
    // back-buffer record pointers. It needs m_ContextMap and an initialized m_Api, so it cannot
    // move above them.
    SetActiveContext(reinterpret_cast<void*>(kCurrentThreadContextGLES));
    m_Api.InsertDebugMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GLESCaps& gles = GetGraphicsCaps().gles;
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 IsGLESLevel(level) ? " ES " : " ", gles.glMajorVersion, gles.glMinorVersion, GetContextLevelName(level),
                 int32_t(uint32_t(m_Api.GetCurrentContext())));

    // Builds the blend state that SetBlendState swaps in when target 0 has a write mask of zero.
    // Normally it masks out every channel; where emulateNoColorWrite is set the mask is left alone
    // and the blend factors do the work instead.
    GfxBlendState noColor;
    for (GfxRenderTargetBlendState& target : noColor.renderTargets)
    {
        if (!gles.emulateNoColorWrite)
        {
            target.writeMask = 0;
            continue;
        }
        // Source times zero plus destination times one leaves every channel as it was.
        target.srcBlend = target.srcBlendAlpha = 0;
        target.dstBlend = target.dstBlendAlpha = 1;
    }
    m_State.noDepthState = CreateDepthStateGLES(m_State, DefaultDepthDescGLES());
    m_State.noColorOutputBlendState = CreateBlendStateGLES(m_State, noColor);
    ApplyDefaultStates(*m_ContextMap, m_Api, m_State);
    // Zero stands for no sampler; the destructor deletes just the nonzero names.
    for (uint32_t& sampler : m_State.samplers)
        sampler = 0;

    InvalidateState();
    m_RenderState.depthBias = 0.0f;
    m_RenderState.slopeDepthBias = 0.0f;
    MarkRenderStateDirty();
    m_Stereo.Initialize(&m_StereoImpl);
    CreateDefaultVertexBuffers();
    // Plug-ins hear of the device last, when the context, default states and vertex buffers are in
    // place, so they can create GL objects inside the event.
    NotifyPluginsOfDeviceEvent(GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

int32_t GfxDeviceGLES::GetContextLevel() const
{
    return GetGraphicsCaps().gles.level;
}

// GLSL programs of the context's program types are made by this device while it lives.
void GfxDeviceGLES::InstallGlslPrograms()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.glslProgramTypeCount = 0;
    // The copy stops at the size of the fixed array, so program types beyond kMaxGlslProgramTypes
    // are dropped rather than written past its end.
    for (int32_t i = 0; i < caps.gles.programTypeCount && caps.glslProgramTypeCount < GraphicsCaps::kMaxGlslProgramTypes; ++i)
        caps.glslProgramTypes[caps.glslProgramTypeCount++] = caps.gles.programTypes[i];
    // The current hooks are copied and one field is changed, which keeps the creators installed
    // for other program kinds.
    GpuProgramCreationHooks hooks = GetGpuProgramCreationHooks();
    hooks.createGlsl = CreateGlslGpuProgramGLES;
    SetGpuProgramCreationHooks(&hooks);
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    const GfxShellHooks& shell = GetGfxShellHooks();
    // The main context is current before anyone hears of the shutdown: plug-ins free their
    // GL objects in that event, and everything below deletes GL names too.
    if (m_Started)
    {
        shell.AcquireContextGLES();
        NotifyPluginsOfDeviceEvent(GetRenderer(), kGfxDeviceEventShutdown);
    }
    // The hook is taken back only if it still points at this backend's function; a creator
    // installed since then stays in place.
    if (m_Started && GetGpuProgramCreationHooks().createGlsl == CreateGlslGpuProgramGLES)
    {
        GpuProgramCreationHooks hooks = GetGpuProgramCreationHooks();
        hooks.createGlsl = nullptr;
        SetGpuProgramCreationHooks(&hooks);
    }
    CompleteGeometryJobs();
    DestroyDeviceResources();
    ReleaseDeviceDynamicVBO();
    m_Stereo.SetSinglePassStereoImpl(nullptr);
    // The constant buffers were built on a reference to the buffer manager, so they go before
    // BufferManagerGLES::Destroy below.
    m_ConstantBuffers.reset();
    ReleaseComputeConstantBuffers();
    if (m_CounterBuffer != nullptr)
    {
        m_CounterBuffer->Release();
        m_CounterBuffer = nullptr;
    }
    if (m_Started)
    {
        BufferManagerGLES::Destroy();
        if (GetGraphicsCaps().gles.hasSamplerObjects)
        {
            for (uint32_t& sampler : m_State.samplers)
            {
                if (sampler != 0)
                    m_Api.DeleteSampler(sampler);
                sampler = 0;
            }
        }
    }
    // The back-buffer records belong to the contexts' framebuffers, not to the base.
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    m_ContextMap.reset();
    // The globals are cleared only when they still refer to this device, so destroying an old
    // device does not unhook a newer one.
    if (gDeviceStateGLES == &m_State)
        gDeviceStateGLES = nullptr;
    if (gCurrentDeviceGLES == this)
        gCurrentDeviceGLES = nullptr;
}

// ---- Lifetime and plug-ins

void GfxDeviceGLES::InvalidateState()
{
    // Forgets what the cache believes about GL so that later calls are sent again. The front face
    // is reissued at once from the remembered flags, since its setters skip unchanged values and
    // would not restore it.
    GfxThreadableDevice::InvalidateState();
    m_State.programChanged = true;
    ResetDeviceStateCache(*m_ContextMap, m_Api, m_State);
    ApplyFrontFace();
    CurrentFramebuffers().ResetBoundState();
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // The target switch may still be pending; without this bind the plug-in would draw into the
    // framebuffer that was bound before it.
    CurrentFramebuffers().BindPending();
    m_Api.CheckErrors(kPluginErrorPrefix, kDeviceSourceFile, 335);
}

void GfxDeviceGLES::EndPluginEvent()
{
    // Errors are collected first so they are reported under the plug-in prefix. The plug-in may
    // have changed any GL state, so the cache is then discarded.
    m_Api.CheckErrors(kPluginErrorPrefix, kDeviceSourceFile, 340);
    InvalidateState();
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    CurrentFramebuffers().Clear(clearFlags, values, depth, int32_t(stencil));
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Advanced blend equations that are not coherent need a barrier between overlapping draws that
    // read the same pixels. With coherent support the hardware orders them and the call is
    // skipped.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

// ---- Fixed-function state

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return CreateBlendStateGLES(m_State, state);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return CreateDepthStateGLES(m_State, state);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return CreateStencilStateGLES(m_State, state);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return CreateRasterStateGLES(m_State, state);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    // A null state leaves the current blending as it is. Otherwise a first color surface without
    // storage gets the requested state with its write mask forced to 0, and a state whose target 0
    // writes nothing is replaced by the shared no-color state. With no color targets firstColor is
    // null, so the mask test alone decides.
    const BlendStateGLES* blend = static_cast<const BlendStateGLES*>(state);
    if (blend == nullptr)
        return;
    const RenderTargetSetup& active = CurrentFramebuffers().GetActiveSetup();
    const RenderSurfaceBase* firstColor = active.colorCount > 0 ? active.color[0] : nullptr;
    if (firstColor != nullptr && !HasSurfaceStorage(firstColor))
        blend = WithColorWriteMask(m_State, blend, 0);
    else if (blend->sourceState.renderTargets[0].writeMask == 0)
        blend = m_State.noColorOutputBlendState;
    ApplyBlendState(m_Api, m_State, blend, active.colorCount);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DepthStateGLES* depth = static_cast<const DepthStateGLES*>(state);
    const RenderSurfaceBase* activeDepth = CurrentFramebuffers().GetActiveSetup().depth;
    // A depth surface without storage must not be tested or written, so the default no-depth state
    // takes the place of the requested one. With no depth surface bound at all, the request is
    // applied as given.
    if (activeDepth != nullptr && !HasSurfaceStorage(activeDepth))
        depth = m_State.noDepthState;
    ApplyDepthState(m_Api, m_State, depth);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    SetStencilStateGLES(m_Api, m_State, static_cast<const StencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetStencilReference(int32_t stencilRef)
{
    // Reapplies the current stencil state with a new reference, because GL sets the reference
    // together with the compare function and mask.
    SetStencilStateGLES(m_Api, m_State, m_State.currentStencilState, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    SetRasterStateGLES(m_Api, m_State, static_cast<const RasterStateGLES*>(state), m_RenderState);
}

void GfxDeviceGLES::SetForceCullMode(int32_t mode)
{
    if (m_RenderState.forceCullMode == mode)
        return;
    m_RenderState.forceCullMode = mode;
    MarkRenderStateDirty();
    // No new raster state is given; the call exists to pass the changed m_RenderState, which
    // carries the forced mode, to SetRasterStateGLES.
    SetRasterState(nullptr);
}

void GfxDeviceGLES::SetReverseCulling(bool enable)
{
    const bool changed = m_RenderState.reverseCulling != enable;
    m_RenderState.reverseCulling = enable;
    // The render state is marked dirty even when the flag is unchanged, while the GL call is made
    // only on a real change.
    MarkRenderStateDirty();
    if (changed)
        ApplyFrontFace();
}

void GfxDeviceGLES::SetFrontFaceWinding(bool flip)
{
    if (m_State.cullingFlip == flip)
        return;
    m_State.cullingFlip = flip;
    ApplyFrontFace();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // The winding depends on two flags kept apart: reverseCulling in m_RenderState and cullingFlip
    // in m_State. Both setters end here so that neither overwrites the other's effect.
    m_Api.gl.glFrontFace(GetFrontFaceGLES(m_RenderState.reverseCulling, m_State.cullingFlip));
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetWorldMatrix(matrix);
    m_State.programChanged = true;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetViewMatrix(matrix);
    // A new view also changes the view-projection product, so both stereo matrices are uploaded;
    // the projection setter does the same for its own pair.
    m_Stereo.UploadMonoStereoMatrices(kMonoStereoView | kMonoStereoViewProjection);
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetProjectionMatrix(matrix);
    m_Stereo.UploadMonoStereoMatrices(kMonoStereoProjection | kMonoStereoViewProjection);
}

void GfxDeviceGLES::UpdateViewProjectionMatrix()
{
    GfxThreadableDevice::UpdateViewProjectionMatrix();
    m_Stereo.UploadMonoStereoMatrices(kMonoStereoViewProjection);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    // The request is kept separately from what is applied, so it survives while SetRenderTargets
    // blocks sRGB writes through sRGBWriteBlockCount.
    m_State.requestedSRGBWrite = enable;
    ApplySRGBWrite(m_Api, m_State);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Reports the caller's request, not the blocked or applied state, and answers false where the
    // context cannot control sRGB writes.
    return caps.hasSRGB && caps.gles.hasFramebufferSRGBControl && m_State.requestedSRGBWrite;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Remembered even when the stereo part owns the viewport and nothing is sent to the
    // framebuffers.
    m_State.requestedViewport = rect;
    // In single-pass stereo mode 1 the stereo part sets each eye's viewport itself.
    if (m_RenderState.singlePassStereo != 1)
        CurrentFramebuffers().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The test is enabled once and then only the rectangle changes: two calls in a row issue one
    // Enable. DisableScissor clears the same flag, so direct GL changes to the test would put it
    // out of step.
    if (!m_State.insideScissor)
    {
        m_Api.Enable(kGLEnableScissorTest);
        m_State.insideScissor = true;
    }
    m_State.requestedScissor = rect;
    CurrentFramebuffers().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.insideScissor)
        return;
    m_Api.Disable(kGLEnableScissorTest);
    m_State.insideScissor = false;
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Packed buffers only where the capability is set; OpenGL ES gives every chunk its own.
    const bool packed = GetGraphicsCaps().gles.useLargeDynamicVBO;
    // Packed mode gets two buffer sizes, 1048576 and 65536; the exact mode passes 0 for both.
    return TOLVA_NEW(GenericDynamicVBO, GetMemoryLabel())(*this, packed ? GenericDynamicVBO::kBufferModePacked
                                                                         : GenericDynamicVBO::kBufferModeExactPerChunk,
                                                           packed ? 1048576 : 0, packed ? 65536 : 0);
}

// ---- Render targets

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    CurrentFramebuffers().DiscardContents(surface);
}

void GfxDeviceGLES::DiscardBackBufferDepth()
{
    CurrentFramebuffers().DiscardBackBufferDepth(false, false);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    const RenderTargetSetup& active = CurrentFramebuffers().GetActiveSetup();
    // An index below zero or at or past colorCount gives null instead of reading a stale slot.
    return index >= 0 && index < active.colorCount ? active.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return CurrentFramebuffers().GetActiveSetup().depth;
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return CurrentFramebuffers().GetActiveSetup().colorCount;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // Either surface may be null, in which case that half keeps its present record. When both are
    // null, or the device has not started, the back buffer is not rebuilt and just the base class
    // is told.
    if (m_Started && (color != nullptr || depth != nullptr))
    {
        FramebufferGLES& framebuffers = CurrentFramebuffers();
        // Copies first: the given surface may be the manager's own record.
        const RenderSurfaceGLES newColor = color != nullptr ? *AsSurfaceGLES(color) : framebuffers.GetBackBufferColor();
        const RenderSurfaceGLES newDepth = depth != nullptr ? *AsSurfaceGLES(depth) : framebuffers.GetBackBufferDepth();
        framebuffers.CreateBackBuffer(newColor, newDepth);
    }
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceGLES::DestroyRenderSurfaceStorage(RenderSurfaceBase* surface)
{
    if (surface == nullptr || !m_Started)
        return;
    // The framebuffers are told while the surface still has its storage; releasing first would
    // leave them holding a surface whose GL names are gone.
    CurrentFramebuffers().DestroyRenderSurface(surface, m_ContextMap.get());
    ReleaseSurfaceStorage(surface);
}

namespace
{
// With this flag a request is carried out even if it matches the active setup, and it is bound at
// once instead of staying pending.
constexpr uint32_t kRenderTargetForce = 0x10;

// The request names the surfaces, actions, mip level, face and slice of the active setup.
bool SameTargets(const RenderTargetSetup& request, const RenderTargetSetup& active)
{
    if (request.colorCount != active.colorCount)
        return false;
    for (int32_t i = 0; i < request.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
    {
        // Actions count as part of the target: the same surface with another load action is a new
        // switch, because skipping it would lose a requested clear or discard.
        if (request.color[i] != active.color[i] || request.colorLoadAction[i] != active.colorLoadAction[i] ||
            request.colorStoreAction[i] != active.colorStoreAction[i])
            return false;
    }
    if ((request.depth != nullptr) != (active.depth != nullptr))
        return false;
    // With no depth surface on either side the depth actions are not compared, so leftover values
    // there do not force a switch.
    if (request.depth != nullptr && (request.depth != active.depth || request.depthLoadAction != active.depthLoadAction ||
                                     request.depthStoreAction != active.depthStoreAction))
        return false;
    return request.mipLevel == active.mipLevel && request.cubemapFace == active.cubemapFace && request.depthSlice == active.depthSlice;
}
} // namespace

void GfxDeviceGLES::SetStereoTarget(int32_t eye)
{
    // Any eye value other than the right one selects the left back buffer.
    const uint32_t buffer = eye == kStereoscopicEyeRight ? glenum::kBackRight : glenum::kBackLeft;
    m_Api.SetDrawBuffers(1, &buffer);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    const bool force = (setup.flags & kRenderTargetForce) != 0;
    // Skips redundant switches, but only while the active setup is still valid; after it has been
    // invalidated, equal targets must be set up again.
    if (!force && CurrentFramebuffers().IsActiveValid() && SameTargets(setup, CurrentFramebuffers().GetActiveSetup()))
        return;
    ++m_RenderTargetChanges;
    // The surfaces carry the actions the bind and the next switch act on.
    for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
    {
        if (RenderSurfaceBase* color = setup.color[i])
        {
            color->loadAction = setup.colorLoadAction[i];
            color->storeAction = setup.colorStoreAction[i];
        }
    }
    if (setup.depth != nullptr)
    {
        setup.depth->loadAction = setup.depthLoadAction;
        setup.depth->storeAction = setup.depthStoreAction;
    }
    m_RenderState.mipLevel = setup.mipLevel;
    m_RenderState.cubemapFace = setup.cubemapFace;
    m_RenderState.depthSlice = setup.depthSlice;
    CurrentFramebuffers().SetupFramebuffer(setup);
    if (force)
        CurrentFramebuffers().BindPending();
    if (GetGraphicsCaps().disableSRGBWriteOnBlit)
    {
        // Linear targets other than the back buffer write no sRGB.
        bool anySRGB = false;
        for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
            anySRGB = anySRGB || (setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceSRGB) != 0);
        const bool firstIsBackBuffer = setup.colorCount > 0 && setup.color[0] != nullptr && setup.color[0]->backBuffer;
        // Assigned, not counted up, so each switch starts afresh. One linear offscreen target
        // gives 1, the back buffer in slot 0 gives 0, and a setup with no color targets also gives
        // 1.
        m_State.sRGBWriteBlockCount = !anySRGB && !firstIsBackBuffer ? 1 : 0;
        ApplySRGBWrite(m_Api, m_State);
    }
    // The switch reset the viewport to the whole target: the stereo part puts the eye's back.
    if (m_RenderState.singlePassStereo != kSinglePassStereoNone)
        m_Stereo.SetSinglePassMode(m_RenderState.singlePassStereo);
}

// ---- Frames, contexts and threads

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    MarkRenderStateDirty();
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    // The old contents are not needed, so tiled GPUs can avoid loading them. The actions are set
    // before the setup is activated because the bind reads them from the surfaces.
    framebuffers.GetBackBufferColor().loadAction = kGfxRTLoadActionDontCare;
    framebuffers.GetBackBufferDepth().loadAction = kGfxRTLoadActionDontCare;
    framebuffers.ActivateBuiltinSetup(FramebufferGLES::kBackBufferSetup, true);
}

void GfxDeviceGLES::EndFrame()
{
    // The frame's depth is spent: dropped only while the back buffer is the one bound.
    CurrentFramebuffers().DiscardBackBufferDepth(true, GetGraphicsCaps().gles.invalidateStencilSeparately);
    BufferManagerGLES::Get().AdvanceFrame();
    m_UploadFinishArmed = true;
    SetInsideFrame(false);
    MarkRenderStateDirty();
}

void GfxDeviceGLES::PresentFrame()
{
    if (GetGraphicsCaps().gles.clearBeforePresent)
    {
        CurrentFramebuffers().ActivateSetup(FramebufferGLES::kBackBufferSetup);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        m_Api.Clear(GL_COLOR_BUFFER_BIT, black, false, 0, 1.0f);
    }
    GetGfxShellHooks().PresentFrameToShell(m_Stats);
}

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

bool GfxDeviceGLES::IsValidState()
{
    return GetGfxShellHooks().IsDeviceStateValidGLES();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    GetGfxShellHooks().CheckDeviceResetGLES(&lost);
    if (lost)
    {
        // The buffer names died with the context, so they are dropped first. Resources are then
        // reloaded and every context record invalidated before the thread's context is taken
        // again. The method returns true whether or not a loss was found.
        BufferManagerGLES::Get().DropAllAfterContextLoss();
        ReleaseDeviceDynamicVBO();
        ReloadResources(kGfxReloadRenderTextures | kGfxReloadShaders | kGfxReloadTextures);
        m_ContextMap->InvalidateAllContexts(m_Api);
        // No context object is current now: the master takes the thread's context again and
        // its back buffer is registered anew.
        SetActiveContext(reinterpret_cast<void*>(kCurrentThreadContextGLES));
        InvalidateState();
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    GetGfxShellHooks().AcquireContextGLES();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Work is submitted while this thread still holds the context; after the release it could no
    // longer issue GL calls. An invalid state skips the submit but still gives the context up.
    if (IsValidState())
        m_Api.Submit(0);
    GetGfxShellHooks().ReleaseContextGLES();
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    m_ContextMap->MakeCurrent(m_Api, GLContextHandleGLES(context));
    // The cached values describe the previous context, so they are reset before any GL work in the
    // new one. Mips come before the framebuffers are restored.
    ResetDeviceStateCache(*m_ContextMap, m_Api, m_State);
    GenerateQueuedMips();
    CurrentFramebuffers().RestoreAfterContextSwitch(&m_BackBufferColor, &m_BackBufferDepth);
}

void GfxDeviceGLES::QueueAutoMips(RenderSurfaceBase* surface)
{
    // Stores a bare pointer without checking for duplicates. The surface must stay alive until the
    // queue is processed or UnqueueAutoMips is called for it.
    m_AutoMipQueue.push_back(surface);
}

void GfxDeviceGLES::UnqueueAutoMips(RenderSurfaceBase* surface)
{
    // Removes every entry for the surface: a queue of A, B, A becomes B after A is unqueued.
    // Unknown surfaces leave it unchanged.
    m_AutoMipQueue.erase(std::remove(m_AutoMipQueue.begin(), m_AutoMipQueue.end(), surface), m_AutoMipQueue.end());
}

void GfxDeviceGLES::GenerateQueuedMips()
{
    for (RenderSurfaceBase* surface : m_AutoMipQueue)
    {
        // The texture is looked up now rather than when it was queued, so the current GL name is
        // used. Surfaces without a record or a real name are skipped, yet they leave the queue
        // with the rest.
        const TextureRecordGLES* record = reinterpret_cast<const TextureRecordGLES*>(TextureIdMapGet(surface->textureID));
        if (record != nullptr && record->glName != 0 && record->glName != kGLNoName)
            m_Api.GenerateMipmaps(record->glName, record->glTarget);
    }
    m_AutoMipQueue.clear();
}
