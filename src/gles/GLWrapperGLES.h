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
struct GfxTextureParams;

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
// A deleted (or never made) GL object name.
inline constexpr uint32_t kGLNoName = 0xFFFFFFFFu;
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

// The ten values GetFramebufferBits reads for the bound framebuffer; fields not queried are 0.
struct GLFramebufferBitsGLES
{
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t alphaBits = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t sampleBuffers = 0;
    int32_t samples = 0;
    int32_t coverageSamples = 0;
    int32_t coverageBuffers = 0;
};

// Index sizes of indexed draws.
enum : int32_t
{
    kGLIndexSize16 = 2,
    kGLIndexSize32 = 4,
};

// Blit kinds of framebuffer copies.
enum GLBlitKindGLES : int32_t
{
    kGLBlitColor = 0,
    kGLBlitDepth = 1,
    kGLBlitStencil = 2,
    kGLBlitColorAndDepth = 3,
};

// Writes prefix, ": " and text (or the text alone without a prefix) as an assertion entry of
// the engine log with the file and line given.
void LogGLError(const char* prefix, const char* text, const char* file, int line);
// The text GL error codes are reported with; "Unknown error" for codes GL does not define.
const char* GetGLErrorText(uint32_t code);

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
    // Raises the running device's programChanged after an actual GL bind.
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

    // ---- Textures and samplers. Formats are graphics formats, dimensions texture
    // dimensions (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array, 7 buffer). Every operation
    // that binds a texture puts the active unit's previous binding back afterwards.
    uint32_t GenTexture();
    uint32_t CreateTexture(uint32_t target, uint32_t format, int32_t mipCount, int32_t samples, int32_t width, int32_t height, int32_t depth);
    // Answers the levels the texture really has: levels smaller than one block are never made.
    int32_t AllocateTextureStorage(uint32_t name, uint32_t target, uint32_t format, int32_t mipCount, int32_t samples, int32_t width,
                                   int32_t height, int32_t depth);
    // For the texture bound to target; false (and an error) when the size is no whole number
    // of tiles.
    bool AllocateSparseTexture(uint32_t target, uint32_t format, int32_t levels, int32_t width, int32_t height, int32_t& tileWidth,
                               int32_t& tileHeight, int32_t& sparseLevels);
    void CommitSparsePages(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth,
                           bool commit);
    void AttachTextureBuffer(uint32_t name, uint32_t format, uint32_t buffer);
    void UploadTextureImage(uint32_t name, uint32_t target, int32_t faceOrLayer, uint32_t format, int32_t level, int32_t width, int32_t height,
                            int32_t depth, uint32_t imageSize, const void* data);
    void UploadTextureSubImage(uint32_t name, uint32_t target, uint32_t format, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                               int32_t height, int32_t depth, uint32_t imageSize, const void* data);
    // Nothing without copy support.
    void CopyTextureRegion(uint32_t source, uint32_t sourceTarget, int32_t sourceLevel, int32_t sourceX, int32_t sourceY, int32_t sourceZ,
                           uint32_t destination, uint32_t destinationTarget, int32_t destinationLevel, int32_t destinationX,
                           int32_t destinationY, int32_t destinationZ, int32_t width, int32_t height, int32_t depth, int32_t layerCount,
                           int32_t levelCount);
    void GenerateMipmaps(uint32_t name, uint32_t target);
    // Parameters of the texture bound to target; srgbDecode 0 skips, 1 decodes.
    void SetTextureSamplerState(uint32_t target, const GfxTextureParams& sampler, int32_t srgbDecode);
    // Channels: 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
    void SetTextureSwizzle(uint32_t target, int32_t r, int32_t g, int32_t b, int32_t a);
    uint32_t CreateSampler(int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy);
    void DeleteSampler(uint32_t& name);
    // Units holding the texture get texture 0 first; the name becomes -1.
    void DeleteTexture(uint32_t& name);
    // The GL target the name was made with, found by the dimension's query method.
    uint32_t GetTextureTarget(int32_t dimension, uint32_t name);
    // The ways to find a texture's target (0 when a way cannot tell); the probe picks one per
    // dimension on first use.
    uint32_t DefaultTargetOfDimension(int32_t dimension, uint32_t name);
    uint32_t QueryTargetByParameter(int32_t dimension, uint32_t name);
    uint32_t QueryTargetByBinding(int32_t dimension, uint32_t name);
    uint32_t QueryTargetByFramebuffer(int32_t dimension, uint32_t name);
    typedef uint32_t (GLWrapperGLES::*TextureTargetQuery)(int32_t dimension, uint32_t name);
    TextureTargetQuery GetTextureTargetQuery(int32_t dimension) const { return m_TextureTargetQuery[dimension]; }

    // ---- Shaders and programs. Stages are the GL layer's: 0 vertex, 1 tessellation control,
    // 2 tessellation evaluation, 3 geometry, 4 fragment, 5 compute.
    uint32_t CompileShader(int32_t stage, const char* source);
    // False after printing the driver's log; the shader is deleted and the name becomes -1.
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry, uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t shader);
    void LinkProgram(uint32_t program);
    // False after logging the driver's log; the program is deleted and the name becomes -1.
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    void DetachShaders(uint32_t program, uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry, uint32_t fragment);
    uint32_t GetCurrentProgram() const { return m_CurrentProgram; }

    // ---- Draws, clears, buffers and framebuffer copies. Topologies: 0 triangles, 1 strip,
    // 2 quads (no GL mode), 3 lines, 4 line strip, 5 points.
    void DrawArrays(int32_t topology, int32_t firstVertex, int32_t vertexCount, int32_t instanceCount);
    // Index size kGLIndexSize16 or kGLIndexSize32; a 32-bit draw the GPU cannot do is skipped
    // with a warning.
    void DrawIndexed(int32_t topology, uint64_t indexOffset, int32_t indexCount, int32_t baseVertex, int32_t instanceCount, int32_t indexSize);
    void DrawArraysIndirect(int32_t topology, uint32_t buffer, uint64_t offset);
    void DrawIndexedIndirect(int32_t topology, uint32_t buffer, uint64_t offset);
    void DispatchCompute(uint32_t x, uint32_t y, uint32_t z);
    void DispatchComputeIndirect(uint32_t buffer, uint64_t offset);
    void Clear(uint32_t mask, const float color[4], bool alphaOnly, int32_t stencil, float depth);
    // 0 flush, 1 finish.
    void Submit(int32_t kind);
    void SetDrawBuffers(int32_t count, const uint32_t* attachments);
    GLFramebufferBitsGLES GetFramebufferBits() const;
    uint32_t CreateRenderbuffer(int32_t samples, uint32_t format, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& name);
    uint32_t CreateBuffer(int32_t targetClass, uint64_t size, const void* data, uint32_t usage);
    void BufferData(uint32_t name, int32_t targetClass, uint64_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t size, const void* data);
    void* MapBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length, uint32_t access);
    void UnmapBuffer(uint32_t name, int32_t targetClass);
    void FlushMappedBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void ClearBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length);
    // Read-buffer index: 1 leaves the read buffer alone, 2 the back buffer, 3 to 10 colour
    // attachments 0 to 7. A multisampled source scaled without scaled-resolve support goes
    // through the intermediate framebuffer.
    void BlitFramebuffer(const FramebufferHandleGLES& source, int32_t readBuffer, const FramebufferHandleGLES& destination,
                         const FramebufferHandleGLES& intermediate, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                         int32_t destinationX, int32_t destinationY, int32_t destinationWidth, int32_t destinationHeight, int32_t blitKind);
    void BlitFramebufferSimple(const FramebufferHandleGLES& source, int32_t readBuffer, const FramebufferHandleGLES& destination,
                               int32_t width, int32_t height, int32_t blitKind);

    // ---- Error checks and debug labels
    // True when GL reported no error; else logs each (up to eleven) and answers false.
    bool CheckErrors(const char* prefix, const char* file, int line);
    // A notification in the driver's debug stream, with KHR_debug only.
    void InsertDebugMessage(const char* text);
    // Object kinds of GLObjectLabelKindGLES; nothing without label support.
    void SetObjectLabel(int32_t kind, uint32_t name, const char* label);
    void GetObjectLabel(int32_t kind, uint32_t name, int32_t bufferSize, int32_t* length, char* text);

    // The entry table, filled by Init (tests fill it themselves).
    GLEntryPointsGLES gl;

private:
    static void RaiseProgramChanged();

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
    uint32_t ProbeTextureTargets(int32_t dimension, uint32_t name);
    void AttachToScratch(int32_t dimension, uint32_t target, uint32_t name);
    // The active unit's binding, saved by a texture operation and put back after it.
    struct SavedBinding
    {
        uint32_t name;
        uint32_t target;
    };
    SavedBinding BindForUpdate(uint32_t name, uint32_t target);
    void RestoreBinding(const SavedBinding& saved);
    uint32_t DrawMode(int32_t topology) const;

    // Inserts messages into the driver's debug stream on behalf of its wrapper.
    struct DebugMessenger
    {
        GLWrapperGLES* wrapper;
        void Insert(const char* text) const;
    };

    std::unique_ptr<GLTranslationTablesGLES> m_Tables;
    std::unique_ptr<DebugMessenger> m_DebugMessenger;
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
    TextureTargetQuery m_TextureTargetQuery[8] = {};
    FramebufferHandleGLES m_ScratchFramebuffer = kInvalidFramebufferGLES;
    GLContextHandleGLES m_ContextHandle = kNoContext;
    std::thread::id m_OwnerThread;
    bool m_CacheValid = false;
    bool m_UsesArrayBufferRebindHook = false;
};

// The platform's current context (kNoContext when none).
GLContextHandleGLES GetCurrentPlatformContextHandle();
