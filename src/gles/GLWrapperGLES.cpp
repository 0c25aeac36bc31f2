/*
 * Keeps a shadow copy of GL state and compares requests with it, so that a setter calls the driver
 * only when its value differs. Init prepares the object: it loads the entry points, detects the
 * caps, builds the translation tables and, where the caps ask for it, swaps in a replacement for
 * glBindBuffer. Reset then puts the context into a known state and marks the shadow copy valid;
 * until that has run, the setters that test m_CacheValid pass their calls through. Framebuffers
 * and vertex arrays travel as a name paired with its context, and GLName turns such a pair into
 * what GL is given. Deleting an object first clears the bindings recorded for it, because GL may
 * hand out the same name again.
 */
#include "gles/GLWrapperGLES.h"

#include <algorithm>
#include <cstring>

#include "core/config/CommandLine.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/DetectGLESCaps.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "graphics/formats/GraphicsFormat.h"
#include "apple/EAGLContext.h"

namespace
{
using namespace glenum;

// Set by the latest Init in the process. The destructor clears it only while it still points at
// the wrapper being destroyed, so destroying an older wrapper does not disturb a newer one.
GLWrapperGLES* gCurrentWrapper = nullptr;

// Indexed by EnableCapGLES, so the two lists must keep the same order; for example
// kGLEnableScissorTest is 13 and entry 13 is GL_SCISSOR_TEST. The same index is the cap's bit in
// m_EnableMask, which has room for 32 caps.
const uint32_t kEnableCaps[kGLEnableCapCount] = {
    GL_BLEND,           GL_CULL_FACE,        GL_DEBUG_OUTPUT_KHR,         GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR, GL_DEPTH_TEST,
    GL_DITHER,          kFramebufferSRGB,    kLineSmooth,                 kMultisample,                    GL_POLYGON_OFFSET_FILL,
    kPolygonOffsetLine, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST,              GL_STENCIL_TEST,
    kTextureCubeMapSeamless, kProgramPointSize, kDepthClamp};
// Indexed by BufferTargetClassGLES, and must stay in its order: class 0 is the element array,
// class 1 the array buffer.
const uint32_t kBufferTargets[kGLBufferTargetClassCount] = {
    GL_ELEMENT_ARRAY_BUFFER,    GL_ARRAY_BUFFER,     GL_COPY_WRITE_BUFFER,         GL_COPY_READ_BUFFER,     GL_DISPATCH_INDIRECT_BUFFER,
    GL_DRAW_INDIRECT_BUFFER,    GL_UNIFORM_BUFFER,   GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};


// Drivers that drop the array-buffer binding when an element-array buffer is bound get this
// hook in place of glBindBuffer: it binds the remembered array buffer again after each.
PFNGLBINDBUFFERPROC gHeldBindBuffer = nullptr;
// One value for the process, not one per wrapper or context, which is why Reset sets it back to 0
// when it clears the bindings.
GLuint gRememberedArrayBuffer = 0;

// Has the signature of glBindBuffer so that it can stand in the entry table. Binding array buffer
// 7 and then element buffer 9 sends three calls: array 7, element 9, array 7 again. The wrapper's
// cached array binding therefore stays true without the callers knowing about the hook.
void GL_APIENTRY ArrayBufferRebindHook(GLenum target, GLuint buffer)
{
    gHeldBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        gRememberedArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        gHeldBindBuffer(GL_ARRAY_BUFFER, gRememberedArrayBuffer);
}

} // namespace

// Answers 0 for a cap outside the table, such as -1 or kGLEnableCapCount.
uint32_t GetGLEnableCap(int32_t cap)
{
    return cap >= 0 && cap < kGLEnableCapCount ? kEnableCaps[cap] : 0;
}

uint32_t GetGLBufferTarget(int32_t targetClass)
{
    return targetClass >= 0 && targetClass < kGLBufferTargetClassCount ? kBufferTargets[targetClass] : 0;
}

// Asks the platform, not the wrapper, so the answer can differ from m_ContextHandle after
// SetCurrentContext.
GLContextHandleGLES GetCurrentPlatformContextHandle()
{
    EAGLContext* context = EAGLContext::GetCurrent();
    return context != nullptr ? GLContextHandleGLES(context) : kNoContext;
}

// Slots 0 and 1 of m_TextureTargetQuery stay null, so only dimensions 2 to 7 can be queried.
// Nothing here calls GL: the entry table is not loaded before Init.
GLWrapperGLES::GLWrapperGLES() : m_Tables(new GLTranslationTablesGLES()), m_DebugMessenger(new DebugMessenger{this})
{
    // Each dimension finds out on first use how its textures' targets can be told apart.
    for (int dimension = 2; dimension < 8; ++dimension)
        m_TextureTargetQuery[dimension] = &GLWrapperGLES::ProbeTextureTargets;
    const FramebufferHandleGLES none = {0, GLContextHandleGLES(~uintptr_t(0))};
    m_BoundFramebuffer[0] = m_BoundFramebuffer[1] = none;
    m_BoundVertexArray = none;
    m_DefaultVertexArray = none;
    m_OwnerThread = std::this_thread::get_id();
}

GLWrapperGLES::~GLWrapperGLES()
{
    if (gCurrentWrapper == this)
        gCurrentWrapper = nullptr;
}

GLWrapperGLES* GLWrapperGLES::GetCurrent()
{
    return gCurrentWrapper;
}

// The order matters. The level is stored first because QueryExtension and GetExtensionString
// choose their path by it, and detection needs loaded entry points. The tables, the rebind hook
// and the legacy flags all read caps, so they follow detection. The state cache is still invalid
// on return; Reset has to run before calls are filtered.
int32_t GLWrapperGLES::Init(int32_t level, GLEntryPointResolver resolve)
{
    m_ContextHandle = GetCurrentPlatformContextHandle();
    gCurrentWrapper = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.level = level;
    LoadGLEntryPoints(*this, level, resolve);
    DetectGLESCaps(*this, caps, level);
    m_Tables->Build(caps, level);
    for (uint32_t& target : m_BoundTextureTarget)
        target = GL_TEXTURE_2D;
    if (caps.gles.rebindArrayBufferAfterIndexBind)
        InstallArrayBufferRebindHook();
    FillLegacyFormatFlags();
    return level;
}

void GLWrapperGLES::InstallArrayBufferRebindHook()
{
    m_UsesArrayBufferRebindHook = true;
    // Every table that loaded the driver's entry gets the hook, a second device's too (its
    // entry is the one already held); a missing entry stays missing, so the hook never calls
    // an empty entry.
    if (gl.glBindBuffer == nullptr || gl.glBindBuffer == ArrayBufferRebindHook)
        return;
    // The test above keeps the hook itself from being stored here. Holding its own address, it
    // would call itself without end.
    gHeldBindBuffer = gl.glBindBuffer;
    gl.glBindBuffer = ArrayBufferRebindHook;
    gRememberedArrayBuffer = 0;
}

// Translates the older texture and render-texture format codes to graphics formats and copies the
// usage bits of those into per-code flags. It reads caps.formatUsage, so that table must be filled
// before.
void GLWrapperGLES::FillLegacyFormatFlags()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    for (int code = 0; code < GraphicsCaps::kTextureFormatCodeCount; ++code)
    {
        const uint32_t format = GetGraphicsFormat(TextureFormat(code), false);
        // A code without a graphics format inside the table gets usage 0 and so counts as
        // unsupported, instead of reading past the end.
        const uint32_t usage = format < uint32_t(GraphicsCaps::kGraphicsFormatCount) ? caps.formatUsage[format] : 0;
        caps.textureFormatSupported[code] = (usage & kFormatUsageSample) != 0;
    }
    for (int code = 0; code < GraphicsCaps::kRenderTextureFormatCount; ++code)
    {
        const uint32_t usage = caps.formatUsage[GetRenderTextureGraphicsFormat(code, false)];
        caps.renderTextureFormatSupported[code] = (usage & kFormatUsageRender) != 0;
        caps.renderTextureFormatRandomWrite[code] = (usage & kFormatUsageLoadStore) != 0;
        caps.renderTextureFormatBlendable[code] = (usage & kFormatUsageBlend) != 0;
    }
}

// Only records the handle; it neither switches the platform context nor touches the cache. From
// then on GLName accepts names made in that context. kNoContext is refused and the earlier handle
// stays.
bool GLWrapperGLES::SetCurrentContext(GLContextHandleGLES handle)
{
    if (handle == kNoContext)
        return false;
    m_ContextHandle = handle;
    return true;
}

// Level 1 searches the single space-separated string; the other levels compare the indexed entries
// one by one, which needs glGetStringi. Missing entry points or a null string answer false, as
// does the command-line switch for any name.
bool GLWrapperGLES::QueryExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions"))
        return false;
    if (GetGraphicsCaps().gles.level == 1)
    {
        const char* list = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        if (list == nullptr)
            return false;
        // Only the first occurrence counts; a longer name sharing the start answers false.
        const char* found = std::strstr(list, name);
        if (found == nullptr)
            return false;
        // A match counts only when the name ends here, at a space or at the end of the list;
        // otherwise it is just the start of a longer name.
        const char after = found[std::strlen(name)];
        return after == ' ' || after == '\0';
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    // Starts at 0 so that the loop does nothing if the driver leaves the value unwritten.
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* entry = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (entry != nullptr && std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

// At level 1 this is the driver's own string. At other levels it is put together with a space
// before each entry, so entries A and B give " A B" with a leading space. The command-line switch
// that QueryExtension obeys has no effect here.
core::string GLWrapperGLES::GetExtensionString() const
{
    core::string result;
    if (GetGraphicsCaps().gles.level == 1)
    {
        const char* list = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        if (list != nullptr)
            result = list;
        return result;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return result;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* entry = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        result += ' ';
        if (entry != nullptr)
            result += entry;
    }
    return result;
}

const char* GLWrapperGLES::GetDriverString(int index) const
{
    if (gl.glGetString == nullptr)
        return nullptr;
    // Adding the index works because GL numbers vendor, renderer, version and extensions
    // consecutively. The text belongs to the driver and must not be freed.
    return reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + index)));
}

// Asks the driver on each call and does not consult the cache; a name the driver rejects leaves
// the answer 0.
int32_t GLWrapperGLES::GetInteger(uint32_t pname) const
{
    GLint value = 0;
    gl.glGetIntegerv(pname, &value);
    return value;
}

// The mask is updated even while the cache is invalid, which is how Reset builds it up again from
// 0. The cap indexes the table unchecked, so it must be a valid EnableCapGLES value; cap 13, for
// example, uses bit 0x2000.
void GLWrapperGLES::SetCap(int32_t cap, bool on)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheValid && ((m_EnableMask & bit) != 0) == on)
        return;
    if (on)
    {
        m_EnableMask |= bit;
        gl.glEnable(kEnableCaps[cap]);
    }
    else
    {
        m_EnableMask &= ~bit;
        gl.glDisable(kEnableCaps[cap]);
    }
}

void GLWrapperGLES::Enable(int32_t cap)
{
    SetCap(cap, true);
}

void GLWrapperGLES::Disable(int32_t cap)
{
    SetCap(cap, false);
}

// Mode 0 turns culling off, 1 culls front faces, 2 culls back faces; another value is recorded but
// sends nothing. The mode is compared as a whole, so going from 2 to 0 and back to 2 sends
// glCullFace again as well as the enable.
void GLWrapperGLES::SetCullMode(int32_t mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
    {
        Disable(kGLEnableCullFace);
    }
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLEnableCullFace);
    }
}

// The line polygon offset is switched together with line mode, so wireframe drawing can be offset
// like filled drawing. Without support nothing is recorded either.
void GLWrapperGLES::SetPolygonMode(bool wire)
{
    if (!GetGraphicsCaps().gles.hasPolygonMode)
        return;
    if (m_CacheValid && (m_Wireframe != 0) == wire)
        return;
    m_Wireframe = wire ? 1 : 0;
    if (wire)
        Enable(kGLEnablePolygonOffsetLine);
    else
        Disable(kGLEnablePolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, wire ? kLine : kFill);
}

void GLWrapperGLES::SetClipDistances(uint32_t mask)
{
    if (!GetGraphicsCaps().gles.hasClipDistance)
        return;
    if (m_CacheValid && m_ClipDistanceMask == mask)
        return;
    // Only bits that differ are sent. With 6 cached and 5 asked for, changed is 3: distance 0 is
    // enabled, distance 1 disabled, distance 2 left on, and the loop ends at i = 2 because no
    // changed bits remain.
    const uint32_t changed = mask ^ m_ClipDistanceMask;
    for (uint32_t i = 0; i < 32 && (changed >> i) != 0; ++i)
    {
        if (((changed >> i) & 1u) == 0)
            continue;
        if ((mask >> i) & 1u)
            gl.glEnable(kClipDistance0 + i);
        else
            gl.glDisable(kClipDistance0 + i);
    }
    m_ClipDistanceMask = mask;
}

void GLWrapperGLES::SetPatchVertices(int32_t count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void GLWrapperGLES::ApplyStencilState(const GLStencilStateGLES* state, int32_t ref)
{
    // One record per distinct stencil state, so identity is equality.
    if (state == m_StencilState && ref == m_StencilRef)
        return;
    // The pointer itself is the cache key, so a record must not be edited in place after it was
    // applied: the change would go unnoticed. A new reference value alone sends the whole state
    // again, since GL takes it together with the function. A null state is only remembered and
    // leaves GL as it is.
    m_StencilState = state;
    m_StencilRef = ref;
    if (state == nullptr)
        return;
    if (state->source.stencilEnable)
        Enable(kGLEnableStencilTest);
    else
        Disable(kGLEnableStencilTest);
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (int i = 0; i < 2; ++i)
    {
        // Four values per face, front at 0 to 3 and back at 4 to 7. The first is the compare
        // function and the second the depth-pass operation, which GL expects last; hence v[2],
        // v[3], v[1] in the operation call.
        const uint16_t* v = state->gl + i * 4;
        gl.glStencilFuncSeparate(faces[i], v[0], ref, state->source.readMask);
        gl.glStencilOpSeparate(faces[i], v[2], v[3], v[1]);
    }
    gl.glStencilMask(state->source.writeMask);
}

// The tessellation flag is stored only when the program changes, so it is taken as a fixed
// property of the program name.
void GLWrapperGLES::UseProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && m_CurrentProgram == program)
        return;
    m_CurrentProgram = program;
    m_CurrentProgramHasTessellation = hasTessellation;
    gl.glUseProgram(program);
}

void GLWrapperGLES::ActivateTextureUnit(int32_t unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    m_ActiveTextureUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
}

void GLWrapperGLES::BindTexture(int32_t unit, uint32_t name, uint32_t target)
{
    ActivateTextureUnit(unit);
    BindTexture(name, target);
}

// Works on the unit that ActivateTextureUnit chose last, so a unit must have been chosen before.
void GLWrapperGLES::BindTexture(uint32_t name, uint32_t target)
{
    const int32_t unit = m_ActiveTextureUnit;
    // The target is not compared: one name has one target for its whole life.
    if (m_CacheValid && m_BoundTexture[unit] == name)
        return;
    gl.glBindTexture(target, name);
    m_BoundTexture[unit] = name;
    m_BoundTextureTarget[unit] = target;
}

// GL takes the unit number directly here, so the active texture unit is neither needed nor
// changed.
void GLWrapperGLES::BindSampler(int32_t unit, uint32_t sampler)
{
    if (m_CacheValid && m_BoundSampler[unit] == sampler)
        return;
    m_BoundSampler[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

// Where the GPU cannot bind a buffer to different targets, the class asked for is replaced by the
// one fixed class. With fixed class 1, a request for copy read binds to GL_ARRAY_BUFFER and is
// recorded in slot 1. Callers must use the returned target for the GL call that follows, not the
// one they asked for.
uint32_t GLWrapperGLES::BindBuffer(uint32_t name, int32_t targetClass)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    const int32_t used = gles.bindBuffersToAnyTarget ? targetClass : gles.fixedBufferTargetClass;
    const uint32_t target = kBufferTargets[used];
    if (m_CacheValid && m_BoundBuffer[used] == name)
        return target;
    m_BoundBuffer[used] = name;
    gl.glBindBuffer(target, name);
    return target;
}

// Sends the unbind without comparing with the cache, following the same class replacement as
// BindBuffer.
void GLWrapperGLES::UnbindBuffer(int32_t targetClass)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    const int32_t used = gles.bindBuffersToAnyTarget ? targetClass : gles.fixedBufferTargetClass;
    m_BoundBuffer[used] = 0;
    gl.glBindBuffer(kBufferTargets[used], 0);
}

// Goes to the element-array target even where BindBuffer would use a fixed class, because indexed
// draws read their indices from that binding alone.
void GLWrapperGLES::BindElementArrayBuffer(uint32_t name)
{
    if (m_CacheValid && m_BoundBuffer[kGLBufferElementArray] == name)
        return;
    m_BoundBuffer[kGLBufferElementArray] = name;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    RaiseProgramChanged();
}

void GLWrapperGLES::RaiseProgramChanged()
{
    // The running device sends its per-draw state again before the next draw.
    if (gDeviceStateGLES != nullptr)
        gDeviceStateGLES->programChanged = true;
}

// Shared by the uniform, storage and atomic counter bindings, each with its own cache array. An
// index outside that array is ignored without an error; count is the size of the cache, not the
// driver's limit.
void GLWrapperGLES::BindIndexedBuffer(uint32_t* cache, int32_t count, int32_t targetClass, int32_t index, uint32_t name)
{
    if (index < 0 || index >= count)
        return;
    if (m_CacheValid && cache[index] == name)
        return;
    cache[index] = name;
    gl.glBindBufferBase(kBufferTargets[targetClass], GLuint(index), name);
}

void GLWrapperGLES::BindUniformBuffer(int32_t index, uint32_t name)
{
    BindIndexedBuffer(m_BoundUniformBuffer, kMaxUniformBufferBindings, kGLBufferUniform, index, name);
}

void GLWrapperGLES::BindStorageBuffer(int32_t index, uint32_t name)
{
    BindIndexedBuffer(m_BoundStorageBuffer, kMaxStorageBufferBindings, kGLBufferShaderStorage, index, name);
}

void GLWrapperGLES::BindAtomicCounterBuffer(int32_t index, uint32_t name)
{
    BindIndexedBuffer(m_BoundAtomicCounterBuffer, kMaxAtomicCounterBufferBindings, kGLBufferAtomicCounter, index, name);
}

// GL may give a deleted name to the next buffer it makes. If the cache still held the old name,
// binding the new buffer would look redundant and be skipped, so the recorded bindings are cleared
// first. The kGLNoName test also matters because Reset fills cache slots with that value and they
// would match it.
void GLWrapperGLES::DeleteBuffer(uint32_t& name)
{
    if (name == 0 || name == kGLNoName)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto unbind = [&](int32_t targetClass) {
        if (m_BoundBuffer[targetClass] != name)
            return;
        m_BoundBuffer[targetClass] = 0;
        gl.glBindBuffer(kBufferTargets[targetClass], 0);
    };
    // The array binding goes first: with the rebind hook in place this makes it remember 0, so the
    // element-array unbind that follows does not bind the dying buffer again.
    unbind(kGLBufferArray);
    if (m_BoundBuffer[kGLBufferElementArray] == name)
    {
        unbind(kGLBufferElementArray);
        RaiseProgramChanged();
    }
    if (caps.gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (caps.featureFlags & kGfxFeatureCompute)
        unbind(kGLBufferDispatchIndirect);
    if (caps.gles.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);
    // Looks through the whole array, since one buffer may be bound at several indices.
    auto unbindIndexed = [&](uint32_t* cache, int32_t count, int32_t targetClass) {
        for (int32_t i = 0; i < count; ++i)
        {
            if (cache[i] != name)
                continue;
            cache[i] = 0;
            gl.glBindBufferBase(kBufferTargets[targetClass], GLuint(i), 0);
        }
    };
    unbindIndexed(m_BoundUniformBuffer, kMaxUniformBufferBindings, kGLBufferUniform);
    unbindIndexed(m_BoundTransformFeedbackBuffer, kMaxTransformFeedbackBufferBindings, kGLBufferTransformFeedback);
    unbindIndexed(m_BoundStorageBuffer, kMaxStorageBufferBindings, kGLBufferShaderStorage);
    unbindIndexed(m_BoundAtomicCounterBuffer, kMaxAtomicCounterBufferBindings, kGLBufferAtomicCounter);
    const GLuint glName = name;
    gl.glDeleteBuffers(1, &glName);
    // The caller's variable is changed, so deleting through it a second time does nothing.
    name = kGLNoName;
}

// With context B current, the pair {5, A} yields kGLNoName while {0, A} yields 0, because name 0
// is valid in every context.
uint32_t GLWrapperGLES::GLName(const FramebufferHandleGLES& pair) const
{
    // A name of another context means something else here: GL gets no name it could misuse.
    return pair.name != 0 && pair.context != m_ContextHandle ? kGLNoName : pair.name;
}

FramebufferHandleGLES GLWrapperGLES::GenVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return {name, m_ContextHandle};
}

// Two pairs with name 0 count as equal whatever their contexts. The cache keeps the whole pair,
// while GL gets only the name GLName allows.
void GLWrapperGLES::BindVertexArray(const FramebufferHandleGLES& pair)
{
    if (m_CacheValid && ((pair.name == 0 && m_BoundVertexArray.name == 0) || pair == m_BoundVertexArray))
        return;
    m_BoundVertexArray = pair;
    gl.glBindVertexArray(GLName(pair));
}

bool GLWrapperGLES::IsVertexArray(const FramebufferHandleGLES& pair) const
{
    return gl.glIsVertexArray(GLName(pair)) != 0;
}

// A stride of 0 means the attribute has no vertex stream and gets a constant value instead. The
// index must be below kMaxVertexAttribs, since it selects both a cache entry and a mask bit.
void GLWrapperGLES::SetVertexAttrib(int32_t index, uint32_t buffer, int32_t format, int32_t components, uint32_t stride, uint64_t offset)
{
    const uint32_t bit = 1u << index;
    if (stride != 0)
    {
        if (!m_CacheValid || (m_EnabledAttribMask & bit) == 0)
        {
            m_EnabledAttribMask |= bit;
            gl.glEnableVertexAttribArray(GLuint(index));
        }
    }
    else
    {
        DisableVertexAttrib(index);
    }
    AttribCacheEntry& entry = m_AttribCache[index];
    // Whether the array is enabled is tracked apart from the pointer. After DisableVertexAttrib,
    // the same arguments only enable the array again, as GL has kept the pointer.
    if (m_CacheValid && entry.buffer == buffer && entry.format == format && entry.components == components && entry.stride == stride &&
        entry.offset == offset)
        return;
    entry = {buffer, uint16_t(format), uint8_t(components), stride, offset};
    // Attribute pointers read the array-buffer binding, so this bind is always to
    // GL_ARRAY_BUFFER, whatever target other buffer operations are kept on.
    if (!m_CacheValid || m_BoundBuffer[kGLBufferArray] != buffer)
    {
        // Recorded in the same slot BindBuffer uses, so both agree on what the array target holds.
        m_BoundBuffer[kGLBufferArray] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    if (stride != 0)
    {
        const GLVertexFormatGLES& vf = m_Tables->GetVertexFormat(format);
        const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
        if (vf.flags & kGLVertexInteger)
            gl.glVertexAttribIPointer(GLuint(index), components, vf.type, GLsizei(stride), pointer);
        else
            gl.glVertexAttribPointer(GLuint(index), components, vf.type, (vf.flags & kGLVertexNormalized) ? GL_TRUE : GL_FALSE, GLsizei(stride), pointer);
        return;
    }
    // No stream: a constant value the format and offset choose.
    static const GLfloat kConstants[6][4] = {{0, 0, -1, 0}, {1, 0, 0, -1}, {0, 0, 0, 1}, {1, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    // Format 0 picks row 0 for offset 0 and row 1 for any other offset. For other formats, offsets
    // 0, 4 and 8 pick rows 2, 3 and 4, and the rest get zeros; offset 8, for example, gives (1, 1,
    // 1, 1).
    int which;
    if (format == 0)
        which = offset == 0 ? 0 : 1;
    else if (offset == 0)
        which = 2;
    else if (offset == 4)
        which = 3;
    else if (offset == 8)
        which = 4;
    else
        which = 5;
    gl.glVertexAttrib4fv(GLuint(index), kConstants[which]);
}

void GLWrapperGLES::DisableVertexAttrib(int32_t index)
{
    const uint32_t bit = 1u << index;
    if (m_CacheValid && (m_EnabledAttribMask & bit) == 0)
        return;
    m_EnabledAttribMask &= ~bit;
    gl.glDisableVertexAttribArray(GLuint(index));
}

FramebufferHandleGLES GLWrapperGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return {name, m_ContextHandle};
}

// Unlike most setters this one does not test m_CacheValid, so Reset has to store the invalid pair
// first to force its binds through. If the tables map the kind to plain GL_FRAMEBUFFER, that one
// bind changes both draw and read, and both slots are recorded.
void GLWrapperGLES::BindFramebuffer(int32_t kind, const FramebufferHandleGLES& pair)
{
    if ((pair.name == 0 && m_BoundFramebuffer[kind].name == 0) || pair == m_BoundFramebuffer[kind])
        return;
    const uint32_t target = m_Tables->GetFramebufferTarget(kind);
    if (target == GL_FRAMEBUFFER)
        m_BoundFramebuffer[0] = m_BoundFramebuffer[1] = pair;
    else
        m_BoundFramebuffer[kind] = pair;
    gl.glBindFramebuffer(target, GLName(pair));
}

void GLWrapperGLES::DeleteFramebuffer(FramebufferHandleGLES& pair, const FramebufferHandleGLES& fallback)
{
    if (pair.name == 0 || pair == kInvalidFramebufferGLES)
        return;
    // The fallback takes over wherever the framebuffer is still bound. If the fallback itself is
    // being deleted, framebuffer 0 of the current context is used instead.
    const FramebufferHandleGLES replacement = pair == fallback ? FramebufferHandleGLES{0, m_ContextHandle} : fallback;
    for (int kind = 0; kind < 2; ++kind)
    {
        if (m_BoundFramebuffer[kind] == pair)
            BindFramebuffer(kind, replacement);
    }
    // A framebuffer of another context becomes kGLNoName here, and GL ignores names to delete that
    // it does not know. The pair is invalidated last because the comparisons above still need it.
    const GLuint name = GLName(pair);
    gl.glDeleteFramebuffers(1, &name);
    pair = kInvalidFramebufferGLES;
}

// Must run with the context current, and again after GL state was changed behind the wrapper's
// back. Most values are sent whether or not they seem set already, so that GL and the cache start
// out equal.
void GLWrapperGLES::Reset(const GLContextDefaultsGLES& context)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLESCaps& gles = caps.gles;
    const int32_t level = gles.level;

    // Without a platform context the context the device named stays (SetCurrentContext).
    const GLContextHandleGLES platform = GetCurrentPlatformContextHandle();
    if (platform != kNoContext)
        m_ContextHandle = platform;
    m_OwnerThread = std::this_thread::get_id();
    // While this is false, Enable, Disable and the other setters that test it send their calls.
    // The enable mask starts from 0 and is filled by the calls below.
    m_CacheValid = false;
    m_EnableMask = 0;
    // The stencil state is put to its default below: the next stencil state goes to GL.
    m_StencilState = nullptr;
    m_StencilRef = 0;

    gl.glDisable(GL_DEPTH_TEST);
    for (int32_t cap : {kGLEnableBlend, kGLEnableSampleAlphaToCoverage, kGLEnableStencilTest, kGLEnablePolygonOffsetFill, kGLEnableScissorTest})
        Disable(cap);
    if (gles.hasFramebufferSRGBControl)
        Disable(kGLEnableFramebufferSRGB);
    Enable(kGLEnableDither);
    if (IsDesktopGLLevel(level) && caps.hasMultiSample)
        Enable(kGLEnableMultisample);
    if (gles.hasSeamlessCubeMap)
        Enable(kGLEnableTextureCubeMapSeamless);
    if (gles.hasProgramPointSize)
        Enable(kGLEnableProgramPointSize);

    // Depth testing is on but passes everything and writes nothing, so drawing behaves as if there
    // were no depth buffer until a depth state is set.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLEnableDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(1, 1, 1, 1);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.hasPolygonMode)
        SetPolygonMode(false);
    SetClipDistances(0);

    const int32_t units = std::min<int32_t>(caps.maxTextureUnits, kMaxTextureUnits);
    // kGLNoName stands for an unknown binding: it differs from 0, so a later bind of sampler 0
    // still reaches GL. Units reset below get a true 0 instead.
    for (uint32_t& sampler : m_BoundSampler)
        sampler = kGLNoName;
    if (gles.hasSamplerObjects)
    {
        for (int32_t unit = 0; unit < units; ++unit)
        {
            m_BoundSampler[unit] = 0;
            gl.glBindSampler(GLuint(unit), 0);
        }
    }

    if (m_UsesArrayBufferRebindHook)
        gRememberedArrayBuffer = 0;

    // Although GL is set to 0 next, the cache holds kGLNoName, so the first bind through the cache
    // goes to the driver even when it asks for buffer 0.
    for (int i = 0; i < 6; ++i)
        m_BoundBuffer[i] = kGLNoName;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gles.hasDrawIndirect)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gles.hasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    if (gles.hasUniformBuffers)
    {
        for (int32_t i = 0; i < std::min<int32_t>(gles.maxUniformBufferBindings, kMaxUniformBufferBindings); ++i)
        {
            m_BoundUniformBuffer[i] = kGLNoName;
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), 0);
        }
    }
    // No valid count is negative, so the next SetPatchVertices reaches GL.
    m_PatchVertices = -1;
    if (caps.featureFlags & kGfxFeatureCompute)
    {
        for (int32_t i = 0; i < std::min<int32_t>(gles.maxShaderStorageBufferBindings, kMaxStorageBufferBindings); ++i)
        {
            m_BoundStorageBuffer[i] = kGLNoName;
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(i), 0);
        }
        for (int32_t i = 0; i < std::min<int32_t>(gles.maxAtomicCounterBufferBindings, kMaxAtomicCounterBufferBindings); ++i)
        {
            m_BoundAtomicCounterBuffer[i] = kGLNoName;
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 0);
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_CurrentProgram = 0;
    m_CurrentProgramHasTessellation = false;
    gl.glUseProgram(0);

    m_ActiveTextureUnit = -1;
    // Counting down makes unit 0 the last one touched, so it is the active unit when Reset ends.
    for (int32_t unit = units - 1; unit >= 0; --unit)
    {
        m_BoundTexture[unit] = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    if (level >= 2 && level <= 12)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are then tightly packed. Three RGB pixels of 3 bytes take 9 bytes a row, where GL's
    // default alignment of 4 would expect 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    m_BoundFramebuffer[0] = m_BoundFramebuffer[1] = kInvalidFramebufferGLES;
    BindFramebuffer(0, context.defaultFramebuffer);
    BindFramebuffer(1, FramebufferHandleGLES{0, m_ContextHandle});

    m_DefaultVertexArray = context.defaultVertexArray;
    if (gles.hasVertexArrayObjects)
    {
        // The invalid pair matches no real vertex array, so the cache cannot be mistaken for the
        // default one.
        m_BoundVertexArray = kInvalidFramebufferGLES;
        BindVertexArray(m_DefaultVertexArray);
    }

    // Enabled attributes are part of the bound vertex array's state, so this loop has to come
    // after the default vertex array is bound.
    for (int32_t i = 0; i < std::min<int32_t>(gles.maxVertexAttribs, kMaxVertexAttribs); ++i)
        gl.glDisableVertexAttribArray(GLuint(i));
    m_EnabledAttribMask = 0;
    for (AttribCacheEntry& entry : m_AttribCache)
        entry = AttribCacheEntry();

    // Set last, because from here on equal values are skipped and the steps above rely on being
    // sent.
    m_CacheValid = true;
}
