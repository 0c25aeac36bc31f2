#pragma once
// The one object through which the OpenGL ES back end talks to GL. It owns the GL function
// table and the translation tables, and caches the state it has set, so a bind, enable or
// state call that would change nothing never reaches the driver.
#include <cstdint>
#include <memory>
#include <thread>

#include "core/strings/String.h"
#include "gles/GLEntryPointsGLES.h"

class GLTranslationTablesGLES;
struct GLStencilStateGLES;

// An opaque platform context handle; only equality matters.
typedef uintptr_t GLContextHandleGLES;
inline constexpr GLContextHandleGLES kNoContext = GLContextHandleGLES(0xDEADDEADDEADDEADull);

// A GL name that is not shared between contexts (framebuffer, vertex array) with the context
// it belongs to. Name 0 is the system framebuffer (or no vertex array) in every context.
struct FramebufferHandleGLES
{
    uint32_t name = 0;
    GLContextHandleGLES context = kNoContext;

    bool operator==(const FramebufferHandleGLES& other) const { return name == other.name && context == other.context; }
    bool operator!=(const FramebufferHandleGLES& other) const { return !(*this == other); }
};
inline constexpr FramebufferHandleGLES kInvalidFramebufferGLES = {0xFFFFFFFFu, kNoContext};

// What Reset needs of a context: its default framebuffer and its own vertex array.
struct GLContextDefaultsGLES
{
    FramebufferHandleGLES defaultFramebuffer;
    FramebufferHandleGLES defaultVertexArray;
};

enum EnableCapGLES : int32_t
{
    kGLEnableBlend = 0,
    kGLEnableCullFace,
    kGLEnableDebugOutput,
    kGLEnableDebugOutputSynchronous,
    kGLEnableDepthTest,
    kGLEnableDither,
    kGLEnableFramebufferSRGB,
    kGLEnableLineSmooth,
    kGLEnableMultisample,
    kGLEnablePolygonOffsetFill,
    kGLEnablePolygonOffsetLine,
    kGLEnableRasterizerDiscard,
    kGLEnableSampleAlphaToCoverage,
    kGLEnableScissorTest,
    kGLEnableStencilTest,
    kGLEnableTextureCubeMapSeamless,
    kGLEnableProgramPointSize,
    kGLEnableDepthClamp,
    kGLEnableCapCount
};

enum BufferTargetClassGLES : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray,
    kGLBufferCopyWrite,
    kGLBufferCopyRead,
    kGLBufferDispatchIndirect,
    kGLBufferDrawIndirect,
    kGLBufferUniform,
    kGLBufferTransformFeedback,
    kGLBufferShaderStorage,
    kGLBufferAtomicCounter,
    kGLBufferTargetClassCount
};

uint32_t GetGLEnableCap(int32_t cap);
uint32_t GetGLBufferTarget(int32_t targetClass);

class GLWrapperGLES
{
public:
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxVertexAttribs = 15;
    static constexpr int kMaxUniformBufferBindings = 64;
    static constexpr int kMaxTransformFeedbackBufferBindings = 4;
    static constexpr int kMaxStorageBufferBindings = 24;
    static constexpr int kMaxAtomicCounterBufferBindings = 8;

    GLWrapperGLES();
    ~GLWrapperGLES();
    GLWrapperGLES(const GLWrapperGLES&) = delete;
    GLWrapperGLES& operator=(const GLWrapperGLES&) = delete;

    // Loads the entry points for the level, detects the caps (which may lower the level)
    // and builds the translation tables. Answers the level the detection left.
    int32_t Init(int32_t level, GLEntryPointResolver resolve = ResolveGLEntryPoint);
    // Makes the cache valid for the current context, whose defaults are given.
    void Reset(const GLContextDefaultsGLES& context);
    bool SetCurrentContext(GLContextHandleGLES handle);
    GLContextHandleGLES GetCurrentContext() const { return m_ContextHandle; }
    bool IsCacheValid() const { return m_CacheValid; }

    // Extensions and driver strings; nothing is cached.
    bool QueryExtension(const char* name) const;
    core::string GetExtensionString() const;
    // glGetString(GL_VENDOR + index): 0 vendor, 1 renderer, 2 version, 3 extensions.
    const char* GetDriverString(int index) const;

    const GLTranslationTablesGLES& GetTables() const { return *m_Tables; }
    GLTranslationTablesGLES& GetTables() { return *m_Tables; }
    // The current wrapper of the process (set by Init).
    static GLWrapperGLES* GetCurrent();

    // Cached state.
    void Enable(int32_t cap);
    void Disable(int32_t cap);
    bool IsEnabled(int32_t cap) const { return (m_EnableMask >> cap) & 1u; }
    int32_t GetInteger(uint32_t pname) const;
    void SetCullMode(int32_t mode);
    void SetPolygonMode(bool wire);
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(int32_t count);
    void ApplyStencilState(const GLStencilStateGLES* state, int32_t ref);
    void UseProgram(uint32_t program, bool hasTessellation);

    // Bindings.
    void ActivateTextureUnit(int32_t unit);
    void BindTexture(int32_t unit, uint32_t name, uint32_t target);
    void BindTexture(uint32_t name, uint32_t target);
    void BindSampler(int32_t unit, uint32_t sampler);
    uint32_t BindBuffer(uint32_t name, int32_t targetClass);
    void UnbindBuffer(int32_t targetClass);
    void BindElementArrayBuffer(uint32_t name);
    void BindUniformBuffer(int32_t index, uint32_t name);
    void BindStorageBuffer(int32_t index, uint32_t name);
    void BindAtomicCounterBuffer(int32_t index, uint32_t name);
    void DeleteBuffer(uint32_t& name);
    FramebufferHandleGLES GenVertexArray();
    void BindVertexArray(const FramebufferHandleGLES& pair);
    bool IsVertexArray(const FramebufferHandleGLES& pair) const;
    void SetVertexAttrib(int32_t index, uint32_t buffer, int32_t format, int32_t components, uint32_t stride, uint64_t offset);
    void DisableVertexAttrib(int32_t index);
    FramebufferHandleGLES GenFramebuffer();
    // kind 0 draw, 1 read.
    void BindFramebuffer(int32_t kind, const FramebufferHandleGLES& pair);
    FramebufferHandleGLES GetFramebufferBinding(int32_t kind) const { return m_BoundFramebuffer[kind]; }
    void DeleteFramebuffer(FramebufferHandleGLES& pair, const FramebufferHandleGLES& fallback);

    // Read by the device: an element-array bind reached GL since the flag was last cleared.
    bool indexBindingChanged = false;

    // The entry table, filled by Init (tests fill it themselves).
    GLEntryPointsGLES gl;

private:
    struct AttribCacheEntry
    {
        uint32_t buffer;
        uint16_t format;
        uint8_t components;
        uint32_t stride;
        uint64_t offset;
    };

    uint32_t GLName(const FramebufferHandleGLES& pair) const;
    void SetCap(int32_t cap, bool on);
    void BindIndexedBuffer(uint32_t* cache, int32_t count, int32_t targetClass, int32_t index, uint32_t name);
    void InstallArrayBufferRebindHook();
    void FillLegacyFormatFlags();

    std::unique_ptr<GLTranslationTablesGLES> m_Tables;
    uint32_t m_CurrentProgram = 0;
    bool m_CurrentProgramHasTessellation = false;
    FramebufferHandleGLES m_BoundFramebuffer[2];
    uint32_t m_BoundBuffer[6] = {};
    uint32_t m_BoundUniformBuffer[kMaxUniformBufferBindings] = {};
    uint32_t m_BoundTransformFeedbackBuffer[kMaxTransformFeedbackBufferBindings] = {};
    uint32_t m_BoundStorageBuffer[kMaxStorageBufferBindings] = {};
    uint32_t m_BoundAtomicCounterBuffer[kMaxAtomicCounterBufferBindings] = {};
    FramebufferHandleGLES m_BoundVertexArray;
    AttribCacheEntry m_AttribCache[kMaxVertexAttribs] = {};
    FramebufferHandleGLES m_DefaultVertexArray;
    uint32_t m_EnabledAttribMask = 0;
    int32_t m_CullMode = 0;
    int32_t m_PatchVertices = 0;
    const GLStencilStateGLES* m_StencilState = nullptr;
    int32_t m_StencilRef = 0;
    uint32_t m_EnableMask = 0;
    int32_t m_Wireframe = 0;
    uint32_t m_ClipDistanceMask = 0;
    int32_t m_ActiveTextureUnit = 0;
    uint32_t m_BoundTexture[kMaxTextureUnits] = {};
    uint32_t m_BoundTextureTarget[kMaxTextureUnits] = {};
    uint32_t m_BoundSampler[kMaxTextureUnits] = {};
    GLContextHandleGLES m_ContextHandle = kNoContext;
    std::thread::id m_OwnerThread;
    bool m_CacheValid = false;
    bool m_UsesArrayBufferRebindHook = false;
};

// The platform's current context (kNoContext when none).
GLContextHandleGLES GetCurrentPlatformContextHandle();
