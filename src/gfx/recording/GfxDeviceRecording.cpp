/*
 * Turns calls on a graphics device into a text log that can be read back, and keeps copies of
 * buffer contents, bound program values and constant uploads for inspection. Most methods write
 * their name and arguments through Record and then either update a little state of their own or
 * pass the call on to GfxThreadableDevice. The overloads of AppendArg decide how each kind of
 * argument looks in the log. One mutex guards the log, the shader binds, the uploads and the list
 * of stand-alone objects, and it must not be held when Record is called. A failure switch makes
 * storage requests fail on demand.
 */
#include "gfx/recording/GfxDeviceRecording.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/memory/MemoryManager.h"
#include "gfx/device/GPUSkinPoseBuffer.h"
#include "gfx/device/VertexDeclaration.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
// ---- Argument texts of the log

void AppendText(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of text and appends it. A piece holds at most 255 characters and the rest is
// cut, so long lists have to be built from several calls.
void AppendText(std::string& out, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out += buffer;
}

// Without this overload a bool would reach the generic template, where it counts as an unsigned
// type and would be written as 1 or 0.
void AppendArg(std::string& out, bool value) { out += value ? "true" : "false"; }
void AppendArg(std::string& out, float value) { AppendText(out, "%g", static_cast<double>(value)); }
// Text is written in quotes, which tells an empty string ("") from a null pointer (null). It
// passes through AppendText as one piece, so its length limit applies, quotes included; a
// std::string argument is appended whole and without quotes.
void AppendArg(std::string& out, const char* text)
{
    if (text == nullptr)
        out += "null";
    else
        AppendText(out, "\"%s\"", text);
}
void AppendArg(std::string& out, TextureID texture) { AppendText(out, "tex:%d", texture.m_ID); }
void AppendArg(std::string& out, ComputeBufferID buffer) { AppendText(out, "cb:%u", buffer.m_ID); }
void AppendArg(std::string& out, const RectInt& r) { AppendText(out, "(%d,%d,%d,%d)", r.x, r.y, r.width, r.height); }
void AppendArg(std::string& out, const ColorRGBAf& c)
{
    AppendText(out, "(%g,%g,%g,%g)", double(c.r), double(c.g), double(c.b), double(c.a));
}
// The 16 elements appear in the order of m_Data, separated by commas. Each goes through its own
// AppendText call, so the length limit applies to one number and not to the matrix.
void AppendArg(std::string& out, const Matrix4x4f& m)
{
    out += '[';
    for (int i = 0; i < 16; ++i)
        AppendText(out, i == 0 ? "%g" : ",%g", static_cast<double>(m.m_Data[i]));
    out += ']';
}
void AppendArg(std::string& out, const GfxBufferDesc& d)
{
    AppendText(out, "{size %" PRIu64 ", target %u, usage %u, format %u}", d.size, d.target, d.usage, d.format);
}
// Describes the upload by its sizes and position. The pixel data itself does not appear, so two
// uploads that differ only in content give the same text.
void AppendArg(std::string& out, const TextureUploadDesc& u)
{
    AppendText(out, "{%dx%dx%d, format %d, mips %d, level %d at (%d,%d), %" PRIu64 " bytes}", u.width, u.height,
               u.depth, u.format, u.mipCount, u.mipLevel, u.x, u.y, u.dataSize);
}
void AppendArg(std::string& out, const RenderTargetSetup& s)
{
    AppendText(out, "{colors %d, mip %d, face %d, slice %d, flags %u}", s.colorCount, s.mipLevel, s.cubemapFace,
               s.depthSlice, s.flags);
}
void AppendArg(std::string& out, const ScaleRecord& r)
{
    AppendText(out, "{%g, %g, %d}", double(r.widthScale), double(r.heightScale), r.vSyncCount);
}
// Each word is padded to 16 hexadecimal digits, so layouts can be compared by eye or as text.
void AppendArg(std::string& out, const VertexChannelsLayout& l)
{
    AppendText(out, "{%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "}", l.words[0], l.words[1],
               l.words[2], l.words[3]);
}
// The contents are not written: two different blend states leave the same entry.
void AppendArg(std::string& out, const GfxBlendState&) { out += "{blend}"; }
void AppendArg(std::string& out, const GfxDepthState& d) { AppendText(out, "{write %d, func %u}", d.depthWrite, d.depthFunc); }
void AppendArg(std::string& out, const GfxStencilState& s) { AppendText(out, "{enable %d}", s.stencilEnable); }
void AppendArg(std::string& out, const GfxRasterState& r)
{
    AppendText(out, "{cull %d, bias %d, slope %g}", r.cullMode, r.depthBias, double(r.slopeScaledDepthBias));
}
// Only the presence of a fence is written, which keeps this text the same from run to run.
void AppendArg(std::string& out, const JobWaitHandle& fence) { out += fence.IsValid() ? "fence" : "no fence"; }
void AppendArg(std::string& out, const GfxDeviceStateSnapshot&) { out += "snapshot"; }
void AppendArg(std::string& out, const GfxDevice& device) { out += GfxDeviceRecording::FormatPointer(&device); }
// Property names with the values of floats and vectors, the kind code of the others.
void AppendArg(std::string& out, const ShaderPropertySheet& sheet)
{
    out += '{';
    // Properties follow the order of the sheet, separated by blanks. A float named _Cutoff with
    // value 0.5 and a vector named _Tint give "{_Cutoff=0.5 _Tint=(1,0,0,1)}".
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        out += i == 0 ? "" : " ";
        out += FastPropertyName::GetName(sheet.GetName(i));
        if (sheet.GetKindOfIndex(i) == kShaderPropFloat)
            AppendText(out, "=%g", double(sheet.GetFloat(i)));
        else if (sheet.GetKindOfIndex(i) == kShaderPropVector)
        {
            const Vector4f v = sheet.GetVector(i);
            AppendText(out, "=(%g,%g,%g,%g)", double(v.x), double(v.y), double(v.z), double(v.w));
        }
        else
            AppendText(out, ":%d", int(sheet.GetKindOfIndex(i)));
    }
    out += '}';
}
// Each range as {topology, first index + count, first vertex + count, instances}.
std::string RangesText(const DrawBuffersRange* ranges, int32_t count)
{
    std::string out;
    for (int32_t i = 0; ranges != nullptr && i < count; ++i)
        AppendText(out, "%s{%d, %u+%u, %u+%u, x%u}", i == 0 ? "" : " ", int(ranges[i].topology), ranges[i].firstIndex,
                   ranges[i].indexCount, ranges[i].firstVertex, ranges[i].vertexCount, ranges[i].instanceCount);
    return out;
}
void AppendArg(std::string& out, const GfxTextureParams&) { out += "params"; }
void AppendArg(std::string& out, const ImageReference&) { out += "image"; }
// Text already formatted (lists of handles).
void AppendArg(std::string& out, const std::string& text) { out += text; }

// Returns a std::string, so the list reaches the overload that appends text whole. An empty list
// gives "[]" and null entries are written as "null".
template<class T>
std::string FormatPointerList(T* const* pointers, uint32_t count)
{
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ",";
        text += GfxDeviceRecording::FormatPointer(pointers[i]);
    }
    return text + "]";
}

// Takes the argument kinds without an overload of their own: pointers as addresses, enumerations
// and integers as decimal numbers. A non-template overload wins when both match equally well.
template<class T>
void AppendArg(std::string& out, const T& value)
{
    if constexpr (std::is_pointer_v<T> || std::is_member_function_pointer_v<T>)
    {
        out += GfxDeviceRecording::FormatPointer(reinterpret_cast<const void*>(value));
    }
    else if constexpr (std::is_enum_v<T>)
    {
        AppendText(out, "%lld", static_cast<long long>(value));
    }
    else if constexpr (std::is_unsigned_v<T>)
    {
        AppendText(out, "%llu", static_cast<unsigned long long>(value));
    }
    else
    {
        // A class type without its own overload stops the build here. The new overload has to
        // stand above AppendArgs, or the call in there may not find it.
        static_assert(std::is_integral_v<T>, "an argument kind the log cannot write");
        AppendText(out, "%lld", static_cast<long long>(value));
    }
}

// Ends the case of a call without arguments, which Record logs with an empty argument text.
void AppendArgs(std::string&) {}
template<class First, class... Rest>
void AppendArgs(std::string& out, const First& first, const Rest&... rest)
{
    AppendArg(out, first);
    // The test at compile time ends the recursion and also keeps a separator from following the
    // last argument.
    if constexpr (sizeof...(rest) > 0)
    {
        out += ", ";
        AppendArgs(out, rest...);
    }
}
}

// Builds the entry first and takes the lock only to append it, so threads do not wait for each
// other's formatting. The order of the log is the order in which threads get the lock. As the
// mutex is not recursive, a caller that already holds m_CallsMutex would deadlock.
template<class... Args>
void GfxDeviceRecording::Record(const char* name, const Args&... args)
{
    GfxRecordedCall call;
    call.name = name;
    AppendArgs(call.arguments, args...);
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    m_Calls.push_back(std::move(call));
}

// The recording device's dynamic buffer: each chunk gets memory of its own, which stays
// readable through the device once the chunk is released.
class RecordingDynamicVBO final : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(GfxDeviceRecording& device) : m_Device(device) {}

    // Logs the request and then provides zeroed memory for it. With a stride of 16 and 4 vertices,
    // the vertex part is 64 bytes.
    bool GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices,
                               GfxPrimitiveType renderMode, DynamicVBOChunkHandle* outChunk) override
    {
        m_Device.Record("DynamicVBO::GetChunkWithIndexSize", stride, maxVertices, indexSize, maxIndices, renderMode);
        *outChunk = NewChunkRecord();
        // Cleared ahead of the failure exit, so that a failed request does not leave the
        // reservation of an earlier chunk behind.
        m_ReservedVertices = 0;
        m_ReservedIndices = 0;
        if (m_Device.m_FailStorage)
            return false;
        m_ReservedVertices = maxVertices;
        m_ReservedIndices = maxIndices;
        // A single pair of vectors serves the current chunk. Refilling them may move the memory,
        // so pointers given out for an earlier chunk end here.
        m_Vertices.assign(size_t(stride) * maxVertices, 0);
        m_Indices.assign(size_t(indexSize) * maxIndices, 0);
        m_Stride = stride;
        m_IndexSize = indexSize;
        // A part of size zero is reported as null, so the caller can rely on a non-null pointer
        // having bytes behind it.
        outChunk->vbPtr = m_Vertices.empty() ? nullptr : m_Vertices.data();
        outChunk->ibPtr = m_Indices.empty() ? nullptr : m_Indices.data();
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t actualVertices, uint32_t actualIndices) override
    {
        m_Device.Record("DynamicVBO::ReleaseChunk", chunk.chunkIndex, actualVertices, actualIndices);
        // The check uses the counts reserved by GetChunkWithIndexSize. They are cleared right
        // after it, so a second release is compared with a reservation of zero.
        const bool fits = ReleaseCountsFit(m_ReservedVertices, m_ReservedIndices, actualVertices, actualIndices);
        m_ReservedVertices = 0;
        m_ReservedIndices = 0;
        if (!fits)
        {
            // The copies from an earlier chunk are dropped as well, so a rejected release does not
            // look like a successful one with old data.
            m_Device.m_LastChunkVertices.clear();
            m_Device.m_LastChunkIndices.clear();
            return;
        }
        // Keeps only the part that was used: 3 vertices of stride 16 leave 48 bytes, even if 4
        // were reserved. The minimum keeps the end of the range inside the vector. The copy
        // belongs to the device and so outlives this object's next chunk.
        m_Device.m_LastChunkVertices.assign(m_Vertices.begin(), m_Vertices.begin() + std::min(m_Vertices.size(), size_t(actualVertices) * m_Stride));
        m_Device.m_LastChunkIndices.assign(m_Indices.begin(), m_Indices.begin() + std::min(m_Indices.size(), size_t(actualIndices) * m_IndexSize));
    }
    // Logs the draw and reads no vertex or index data. The ranges appear as an address, not as
    // their contents.
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t shaderChannels, uint32_t formatChannels,
                   VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount) override
    {
        m_Device.Record("DynamicVBO::DrawChunk", chunk.chunkIndex, shaderChannels, formatChannels, declaration, ranges,
                        rangeCount);
    }
    void SetFrame(uint32_t frameIndex) override
    {
        m_Device.Record("DynamicVBO::SetFrame", frameIndex);
        // The base class keeps its own frame handling, so the call has to go on to it after
        // logging.
        DynamicVBO::SetFrame(frameIndex);
    }

private:
    // A reference and not an owner: the device has to outlive this object, which the destructor of
    // GfxDeviceRecording sees to by releasing it first.
    GfxDeviceRecording& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint8_t> m_Indices;
    uint32_t m_Stride = 1;
    uint32_t m_IndexSize = 1;
    // Counts granted by the last successful request, and 0 when no chunk is open. ReleaseChunk
    // measures the actual counts against them.
    uint32_t m_ReservedVertices = 0;
    uint32_t m_ReservedIndices = 0;
};

// The bytes of the buffer live in ordinary memory of exactly desc.size bytes, which the write and
// update methods of the device use directly.
RecordingGfxBuffer::RecordingGfxBuffer(const GfxBufferDesc& desc, MemLabelId label) : GfxBuffer(desc), data(label)
{
    data.resize_initialized(static_cast<size_t>(desc.size));
}

GfxDeviceRecording::GfxDeviceRecording(MemLabelId label, GfxDeviceRenderer renderer) : GfxThreadableDevice(label)
{
    SetRenderer(renderer);
}

// Cleans up in this destructor and not in the base one, because virtual calls made after this body
// no longer reach the overrides of this class. Jobs are finished before the dynamic buffer and the
// other resources go away.
GfxDeviceRecording::~GfxDeviceRecording()
{
    // The qualified name goes round the override below, so the destructor adds no
    // CompleteGeometryJobs entry to the log.
    GfxThreadableDevice::CompleteGeometryJobs();
    ReleaseDeviceDynamicVBO();
    DestroyDeviceResources();
}

// Supplies a distinct address to serve as an opaque handle. Callers cast it to the type they need
// but must not read through it, as there is only a small placeholder element behind it. The
// handles rely on m_Objects keeping its elements in place as it grows.
void* GfxDeviceRecording::NewObjectAddress()
{
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    return &m_Objects.emplace_back(0);
}

// Null has its own word, because the text that "%p" gives for a null pointer differs between C
// libraries.
std::string GfxDeviceRecording::FormatPointer(const void* pointer)
{
    if (pointer == nullptr)
        return "null";
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%p", pointer);
    return buffer;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<GfxRecordedCall> GfxDeviceRecording::GetCalls() const
{
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    return m_Calls;
}

// Joins name and arguments as they would appear in source, such as "SetViewport((0,0,640,480))" or
// "BeginFrame()". It works on the copy from GetCalls and therefore takes no lock itself.
std::vector<std::string> GfxDeviceRecording::GetCallTexts() const
{
    std::vector<std::string> texts;
    for (const GfxRecordedCall& call : GetCalls())
        texts.push_back(call.name + "(" + call.arguments + ")");
    return texts;
}

std::vector<std::string> GfxDeviceRecording::GetCallNames() const
{
    std::vector<std::string> names;
    for (const GfxRecordedCall& call : GetCalls())
        names.push_back(call.name);
    return names;
}

// Compares whole names: counting "DrawBuffers" does not include "DrawBuffersIndirect". Calls of
// the dynamic buffer are stored with their prefix, as in "DynamicVBO::DrawChunk".
size_t GfxDeviceRecording::CountCalls(const std::string& name) const
{
    size_t count = 0;
    for (const GfxRecordedCall& call : GetCalls())
        count += call.name == name ? 1 : 0;
    return count;
}

// Empties the log together with the shader binds. The constant buffer uploads, the present count
// and the current device state are not touched.
void GfxDeviceRecording::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    m_Calls.clear();
    m_ShaderBinds.clear();
}

// Sizes below that of RenderSurfaceBase are raised to it, since a surface record has to hold at
// least the base part. Passing 0 for both therefore selects the smallest records.
void GfxDeviceRecording::SetRenderSurfaceRecordSize(size_t colorSize, size_t depthSize)
{
    m_ColorRecordSize = colorSize < sizeof(RenderSurfaceBase) ? sizeof(RenderSurfaceBase) : colorSize;
    m_DepthRecordSize = depthSize < sizeof(RenderSurfaceBase) ? sizeof(RenderSurfaceBase) : depthSize;
}

// ---- Required operations

void GfxDeviceRecording::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    Record("Clear", clearFlags, color, depth, stencil);
}

// The request is logged before the lookup in m_States, so the log shows how often a state was
// asked for and not how many different ones exist. The depth, stencil and raster versions work the
// same way.
const DeviceBlendState* GfxDeviceRecording::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState", state);
    return m_States.FindOrCreate(state);
}

const DeviceDepthState* GfxDeviceRecording::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState", state);
    return m_States.FindOrCreate(state);
}

const DeviceStencilState* GfxDeviceRecording::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState", state);
    return m_States.FindOrCreate(state);
}

const DeviceRasterState* GfxDeviceRecording::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState", state);
    return m_States.FindOrCreate(state);
}

// Keeps the pointer without taking ownership. Every call is logged, even when the state is the one
// already set, so redundant calls can be seen in the log.
void GfxDeviceRecording::SetBlendState(const DeviceBlendState* state)
{
    Record("SetBlendState", state);
    m_BlendState = state;
}

void GfxDeviceRecording::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState", state);
    m_RasterState = state;
}

void GfxDeviceRecording::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState", state);
    m_DepthState = state;
}

// The state and its reference value are set together here, while SetStencilReference replaces the
// value alone and leaves the state bound.
void GfxDeviceRecording::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    Record("SetStencilState", state, stencilRef);
    m_StencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceRecording::SetStencilReference(int32_t stencilRef)
{
    Record("SetStencilReference", stencilRef);
    m_StencilRef = stencilRef;
}

void GfxDeviceRecording::SetSRGBWrite(bool enable)
{
    Record("SetSRGBWrite", enable);
    m_SRGBWrite = enable;
}

// The flag is part of m_RenderState, so the change has to be followed by MarkRenderStateDirty. The
// same goes for SetForceCullMode, while wireframe, winding and viewport are plain members without
// that step.
void GfxDeviceRecording::SetReverseCulling(bool enable)
{
    Record("SetReverseCulling", enable);
    m_RenderState.reverseCulling = enable;
    MarkRenderStateDirty();
}

void GfxDeviceRecording::SetForceCullMode(int32_t mode)
{
    Record("SetForceCullMode", mode);
    m_RenderState.forceCullMode = mode;
    MarkRenderStateDirty();
}

// Stored in a member of this class and not in m_RenderState, so no dirty mark is needed.
void GfxDeviceRecording::SetWireframe(bool enable)
{
    Record("SetWireframe", enable);
    m_Wireframe = enable;
}

void GfxDeviceRecording::SetFrontFaceWinding(bool clockwise)
{
    Record("SetFrontFaceWinding", clockwise);
    m_FrontFaceClockwise = clockwise;
}

void GfxDeviceRecording::SetViewport(const RectInt& rect)
{
    Record("SetViewport", rect);
    m_Viewport = rect;
}

// Setting a rectangle also turns the scissor test on; there is no separate call for enabling it in
// this group.
void GfxDeviceRecording::SetScissorRect(const RectInt& rect)
{
    Record("SetScissorRect", rect);
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

void GfxDeviceRecording::DisableScissor()
{
    Record("DisableScissor");
    // Only the flag changes. The last rectangle stays in m_Scissor, but it does not apply again
    // until SetScissorRect is called.
    m_ScissorEnabled = false;
}

// Writes each binding as bind point and texture ID, so texture 12 at 0 and texture 15 at 1 give
// "0:12 1:15" in quotes. With a count of 0 the array is not read and may be null.
void GfxDeviceRecording::SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings)
{
    std::string textures;
    for (int32_t i = 0; i < count; ++i)
        AppendText(textures, i == 0 ? "%d:%d" : " %d:%d", bindings[i].bindPoint, bindings[i].texture.m_ID);
    Record("SetTextures", stage, count, textures.c_str());
}

void GfxDeviceRecording::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    Record("SetTextureParams", texture, params);
}

void GfxDeviceRecording::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // The sheet is written out as text during this call, so later changes to it do not affect the
    // log.
    Record("SetShaderPropertiesCopied", properties);
}

bool GfxDeviceRecording::IsShaderActive(ShaderType stage) const
{
    // The range is checked before the array is indexed, so kShaderNone or a stage past the end
    // gives false. The answer reflects the last SetShadersThreadable call.
    return stage > kShaderNone && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceRecording::DestroyGpuProgram(GpuProgram* program)
{
    Record("DestroyGpuProgram", program);
}

// Binds programs for all stages at once and keeps a copy of their value streams. A stage that is
// null or missing from the array becomes unbound, so earlier programs do not linger. The log entry
// has only the array addresses; the actual programs and bytes are in the ShaderBind record.
void GfxDeviceRecording::SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                              const uint8_t* const* constants)
{
    Record("SetShadersThreadable", programs, params, constants);
    ShaderBind bind;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = programs != nullptr ? programs[stage] : nullptr;
        bind.programs[stage] = m_Programs[stage];
        const GpuProgramParamSet* set = params != nullptr ? params[stage] : nullptr;
        const uint8_t* values = constants != nullptr ? constants[stage] : nullptr;
        // Without a parameter set the length of the stream is unknown, so no bytes are kept. The
        // program of the stage has already been noted above.
        if (set == nullptr || values == nullptr)
            continue;
        // The set's valuesSize is the upper limit for reading, with a negative size counted as 0.
        // A stream that is malformed or longer than this limit measures 0, and the record then
        // holds no bytes for the stage.
        const size_t size = set->MeasureValueStream(values, size_t(std::max(set->valuesSize, 0)));
        // Copied here because the caller may reuse the stream's memory once the call returns.
        bind.values[stage].assign(values, values + size);
    }
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    m_ShaderBinds.push_back(std::move(bind));
}

// Returns copies in the order of binding, one for each SetShadersThreadable call since the last
// ClearCalls.
std::vector<GfxDeviceRecording::ShaderBind> GfxDeviceRecording::GetShaderBinds() const
{
    std::lock_guard<std::mutex> lock(m_CallsMutex);
    return m_ShaderBinds;
}

// Returns null when storage is set to fail, after the request has been logged. Otherwise
// initialData, if given, must hold at least desc.size bytes.
GfxBuffer* GfxDeviceRecording::CreateBuffer(const GfxBufferDesc& desc, const void* initialData)
{
    Record("CreateBuffer", desc, initialData);
    if (m_FailStorage)
        return nullptr;
    RecordingGfxBuffer* buffer = TOLVA_NEW(RecordingGfxBuffer, GetMemoryLabel())(desc, GetMemoryLabel());
    if (initialData != nullptr && desc.size > 0)
        std::memcpy(buffer->data.data(), initialData, static_cast<size_t>(desc.size));
    // The buffer joins the device's list here and leaves it through UnlinkBuffer in DeleteBuffer,
    // so the two calls have to stay paired.
    LinkBuffer(buffer);
    return buffer;
}

// Replaces the whole content: data must supply as many bytes as the buffer was created with. Null
// arguments and empty buffers are logged and otherwise ignored.
void GfxDeviceRecording::UpdateBuffer(GfxBuffer* buffer, const void* data)
{
    Record("UpdateBuffer", buffer, data);
    // The cast is not checked at run time, so the buffer has to be one that CreateBuffer of this
    // class returned.
    RecordingGfxBuffer* recorded = static_cast<RecordingGfxBuffer*>(buffer);
    if (recorded != nullptr && data != nullptr && !recorded->data.empty())
        std::memcpy(recorded->data.data(), data, recorded->data.size());
}

void* GfxDeviceRecording::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginBufferWrite", buffer, offset, size);
    RecordingGfxBuffer* recorded = static_cast<RecordingGfxBuffer*>(buffer);
    // Testing the offset first keeps the subtraction from wrapping. In a 64-byte buffer, offset 48
    // allows a size of 16, and 17 gives null.
    if (recorded == nullptr || offset > recorded->data.size() || size > recorded->data.size() - offset)
        return nullptr;
    // The caller writes straight into the stored bytes, which is why EndBufferWrite has nothing to
    // copy and only logs the count.
    return recorded->data.data() + offset;
}

void GfxDeviceRecording::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    Record("EndBufferWrite", buffer, bytesWritten);
}

void GfxDeviceRecording::DeleteBuffer(GfxBuffer* buffer)
{
    Record("DeleteBuffer", buffer);
    if (buffer == nullptr)
        return;
    // Taken out of the device's list before the memory is freed, so the list never points at a
    // deleted buffer. The label has to be the one used at creation.
    UnlinkBuffer(buffer);
    RecordingGfxBuffer* recorded = static_cast<RecordingGfxBuffer*>(buffer);
    DeleteLabelled(recorded, GetMemoryLabel());
}

// Logs the two surfaces and moves no pixels; this device has no surface contents to resolve,
// overwrite or discard.
void GfxDeviceRecording::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Record("ResolveColorSurface", source, destination);
}

void GfxDeviceRecording::BeforeFullOverwrite()
{
    Record("BeforeFullOverwrite");
}

void GfxDeviceRecording::KeepActiveSurfaceContents()
{
    Record("KeepActiveSurfaceContents");
}

void GfxDeviceRecording::DiscardContents(RenderSurfaceBase* surface)
{
    Record("DiscardContents", surface);
}

// The getters for active targets answer from m_RenderTargets and the back buffer surfaces. They
// leave no entry, so asking does not disturb a comparison of logs.
RenderSurfaceBase* GfxDeviceRecording::GetActiveRenderColorSurface(int32_t index) const
{
    return m_RenderTargets.GetColor(index, m_BackBufferColor);
}

RenderSurfaceBase* GfxDeviceRecording::GetActiveRenderDepthSurface() const
{
    return m_RenderTargets.GetDepth(m_BackBufferDepth);
}

int32_t GfxDeviceRecording::GetActiveRenderTargetCount() const
{
    return m_RenderTargets.GetCount(m_BackBufferColor);
}

// Reports success without allocating pixels, unless m_FailStorage is set. The same switch fails
// depth storage, buffers and dynamic chunks, so one setting exercises all of these failure paths.
bool GfxDeviceRecording::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t format)
{
    Record("CreateColorSurfaceStorage", surface, format);
    return !m_FailStorage;
}

bool GfxDeviceRecording::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat)
{
    Record("CreateDepthSurfaceStorage", surface, depthFormat);
    return !m_FailStorage;
}

void GfxDeviceRecording::DestroyRenderSurfaceStorage(RenderSurfaceBase* surface)
{
    Record("DestroyRenderSurfaceStorage", surface);
}

// The log keeps the texture ID and the shape of the upload, and the pixels are not copied. The
// other upload methods in this group do the same.
void GfxDeviceRecording::UploadTexture2D(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTexture2D", texture, upload);
}

void GfxDeviceRecording::UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTextureSubData2D", texture, upload);
}

void GfxDeviceRecording::UploadTextureCube(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTextureCube", texture, upload);
}

void GfxDeviceRecording::UploadTexture3D(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTexture3D", texture, upload);
}

void GfxDeviceRecording::DeleteTexture(TextureID texture)
{
    Record("DeleteTexture", texture);
}

void GfxDeviceRecording::BeginFrame()
{
    Record("BeginFrame");
    // Marks the device as inside a frame until EndFrame clears the mark again, so the two calls
    // belong together.
    SetInsideFrame(true);
}

void GfxDeviceRecording::EndFrame()
{
    Record("EndFrame");
    SetInsideFrame(false);
}

void GfxDeviceRecording::PresentFrame()
{
    Record("PresentFrame");
    // Counts on its own, apart from the log, so the number survives ClearCalls.
    ++m_PresentCount;
}

void GfxDeviceRecording::FinishRendering()
{
    Record("FinishRendering");
}

// Always reports failure and leaves rgba32 unwritten, since there are no pixels to copy. A caller
// must not read the array after this. ReadbackImage behaves alike with its image.
bool GfxDeviceRecording::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    Record("CaptureScreenshot", x, y, width, height, rgba32);
    return false;
}

bool GfxDeviceRecording::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t destX, int32_t destY)
{
    Record("ReadbackImage", image, x, y, width, height, destX, destY);
    return false;
}

void GfxDeviceRecording::GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                               int32_t height)
{
    Record("GrabIntoRenderTexture", surface, x, y, width, height);
}

void GfxDeviceRecording::BeforeDrawCall()
{
    Record("BeforeDrawCall");
}

void GfxDeviceRecording::ReleaseSharedMeshData(SharedMeshData* data)
{
    Record("ReleaseSharedMeshData", static_cast<const void*>(data));
    // The base class still has to release its hold on the data, so logging alone would not be
    // enough here.
    GfxThreadableDevice::ReleaseSharedMeshData(data);
}

// The new object keeps a reference to this device and writes its own calls to the same log.
DynamicVBO* GfxDeviceRecording::CreateDynamicVBO()
{
    Record("CreateDynamicVBO");
    return TOLVA_NEW(RecordingDynamicVBO, GetMemoryLabel())(*this);
}

void GfxDeviceRecording::SetRenderTargets(const RenderTargetSetup& setup)
{
    Record("SetRenderTargets", setup);
    // The render state goes along with the setup, so both are handled together in m_RenderTargets.
    // The active surface getters read the result.
    m_RenderTargets.Set(setup, m_RenderState);
}

// ---- Operations with a base behaviour

void GfxDeviceRecording::InvalidateState()
{
    Record("InvalidateState");
    GfxThreadableDevice::InvalidateState();
}

void GfxDeviceRecording::BeginPluginEvent()
{
    Record("BeginPluginEvent");
    GfxThreadableDevice::BeginPluginEvent();
}

void GfxDeviceRecording::EndPluginEvent()
{
    Record("EndPluginEvent");
    GfxThreadableDevice::EndPluginEvent();
}

void GfxDeviceRecording::SetCapabilityValue(int32_t value)
{
    Record("SetCapabilityValue", value);
    GfxThreadableDevice::SetCapabilityValue(value);
}

void GfxDeviceRecording::SetDeviceValue(int32_t value)
{
    Record("SetDeviceValue", value);
    GfxThreadableDevice::SetDeviceValue(value);
}

void GfxDeviceRecording::SetInvertProjectionMatrix(bool enable)
{
    Record("SetInvertProjectionMatrix", enable);
    GfxThreadableDevice::SetInvertProjectionMatrix(enable);
}

void GfxDeviceRecording::InvokeNativeHook()
{
    Record("InvokeNativeHook");
    GfxThreadableDevice::InvokeNativeHook();
}

void GfxDeviceRecording::SetDeviceFlag(bool value)
{
    Record("SetDeviceFlag", value);
    GfxThreadableDevice::SetDeviceFlag(value);
}

// The matrix is written with all 16 values, so a changed transform is visible in the log and not
// merely the fact that one was set.
void GfxDeviceRecording::SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType)
{
    Record("SetWorldMatrixAndType", matrix, transformType);
    GfxThreadableDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceRecording::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Record("SetWorldMatrix", matrix);
    GfxThreadableDevice::SetWorldMatrix(matrix);
}

void GfxDeviceRecording::SetViewMatrix(const Matrix4x4f& matrix)
{
    Record("SetViewMatrix", matrix);
    GfxThreadableDevice::SetViewMatrix(matrix);
}

void GfxDeviceRecording::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Record("SetProjectionMatrix", matrix);
    GfxThreadableDevice::SetProjectionMatrix(matrix);
}

// Has no arguments to log; the matrices themselves are found in the entries of the setters before
// it.
void GfxDeviceRecording::UpdateViewProjectionMatrix()
{
    Record("UpdateViewProjectionMatrix");
    GfxThreadableDevice::UpdateViewProjectionMatrix();
}

void GfxDeviceRecording::GetStereoMatrixForEye(int32_t eye)
{
    Record("GetStereoMatrixForEye", eye);
    GfxThreadableDevice::GetStereoMatrixForEye(eye);
}

void GfxDeviceRecording::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    Record("SetStereoMatrix", eye, kind, matrix);
    GfxThreadableDevice::SetStereoMatrix(eye, kind, matrix);
}

void GfxDeviceRecording::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    Record("SetStereoViewport", eye, rect);
    GfxThreadableDevice::SetStereoViewport(eye, rect);
}

void GfxDeviceRecording::SetStereoScissorRect(const RectInt& left, const RectInt& right)
{
    Record("SetStereoScissorRect", left, right);
    GfxThreadableDevice::SetStereoScissorRect(left, right);
}

void GfxDeviceRecording::UpdateConstantBufferRange(int32_t a, int32_t b, int32_t c, int32_t d)
{
    Record("UpdateConstantBufferRange", a, b, c, d);
    GfxThreadableDevice::UpdateConstantBufferRange(a, b, c, d);
}

void GfxDeviceRecording::SetStereoActiveEye(int32_t eyeMask)
{
    Record("SetStereoActiveEye", eyeMask);
    GfxThreadableDevice::SetStereoActiveEye(eyeMask);
}

void GfxDeviceRecording::UpdateStereoState()
{
    Record("UpdateStereoState");
    GfxThreadableDevice::UpdateStereoState();
}

void GfxDeviceRecording::ApplyStereoState()
{
    Record("ApplyStereoState");
    GfxThreadableDevice::ApplyStereoState();
}

// Only the address of the sampler words is logged. ApplySamplerBlock passes temporary storage
// here, so that address says nothing about the values.
void GfxDeviceRecording::SetTexturesHook(ShaderType stage, int32_t count, const uint64_t* samplers)
{
    Record("SetTexturesHook", stage, count, samplers);
    GfxThreadableDevice::SetTexturesHook(stage, count, samplers);
}

void GfxDeviceRecording::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    Record("SetShaderPropertiesShared", properties);
    GfxThreadableDevice::SetShaderPropertiesShared(properties);
}

// The material and global sheets are passed on but do not appear in the entry, so a log cannot
// tell two calls apart by their property values.
void GfxDeviceRecording::SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                              const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    Record("SetShadersMainThread", programs, params);
    GfxThreadableDevice::SetShadersMainThread(programs, params, material, global);
}

void GfxDeviceRecording::DestroySubProgram(SubProgramObject* object)
{
    Record("DestroySubProgram", object);
    GfxThreadableDevice::DestroySubProgram(object);
}

void GfxDeviceRecording::UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size)
{
    Record("UpdateConstantBuffer", key, data, size);
    ConstantBufferUpload upload;
    upload.key = key;
    // Null data leaves the stored bytes empty, although the entry in the log still shows the size
    // that was asked for.
    if (data != nullptr)
        upload.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    {
        std::lock_guard<std::mutex> lock(m_CallsMutex);
        m_ConstantBufferUploads.push_back(std::move(upload));
    }
    GfxThreadableDevice::UpdateConstantBuffer(key, data, size);
}

void GfxDeviceRecording::SetStereoConstantBufferMapping(const char* left, const char* right, const char* target,
                                                        int32_t size)
{
    Record("SetStereoConstantBufferMapping", left, right, target, size);
    GfxThreadableDevice::SetStereoConstantBufferMapping(left, right, target, size);
}

// Each pair is written in hexadecimal as key>resized key, so keys 0x1a and 0x2b give "1a>2b". If
// either array is null the text is empty, while the count is logged as passed.
void GfxDeviceRecording::SetConstantBuffers(int32_t count, const ConstantBufferKey* keys,
                                            const ConstantBufferKey* resizedKeys, int32_t instanceArraySize)
{
    std::string pairs;
    for (int32_t i = 0; i < count && keys != nullptr && resizedKeys != nullptr; ++i)
        AppendText(pairs, i == 0 ? "%" PRIx64 ">%" PRIx64 : " %" PRIx64 ">%" PRIx64, keys[i], resizedKeys[i]);
    Record("SetConstantBuffers", count, pairs.c_str(), instanceArraySize);
    GfxThreadableDevice::SetConstantBuffers(count, keys, resizedKeys, instanceArraySize);
}

GpuProgram* GfxDeviceRecording::CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize,
                                                 GpuProgramCreationParams& params)
{
    // The source is represented by its size alone. The program that is returned comes from the
    // base class.
    Record("CreateGpuProgram", programType, sourceSize);
    return GfxThreadableDevice::CreateGpuProgram(programType, source, sourceSize, params);
}

void GfxDeviceRecording::BeginRenderPass()
{
    // The index is read before the base call, so the entry shows the sub-pass at the moment of the
    // call. NextSubPass therefore logs the one being left.
    Record("BeginRenderPass", GetCurrentSubPass());
    GfxThreadableDevice::BeginRenderPass();
}

void GfxDeviceRecording::NextSubPass()
{
    Record("NextSubPass", GetCurrentSubPass());
    GfxThreadableDevice::NextSubPass();
}

void GfxDeviceRecording::EndRenderPass()
{
    Record("EndRenderPass", GetCurrentSubPass());
    GfxThreadableDevice::EndRenderPass();
}

void GfxDeviceRecording::AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count)
{
    Record("AllocateConstantBufferUpdateData", outBlocks, sizes, count);
    GfxThreadableDevice::AllocateConstantBufferUpdateData(outBlocks, sizes, count);
}

void GfxDeviceRecording::UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys, const uint32_t* sizes, int32_t count)
{
    Record("UpdateConstantBuffersAfterFence", fence, blocks, keys, sizes, count);
    GfxThreadableDevice::UpdateConstantBuffersAfterFence(fence, blocks, keys, sizes, count);
}

// Gives the same declaration for equal layouts, so callers may compare the pointers. The device
// owns it through m_Declarations. The base version is not called.
VertexDeclaration* GfxDeviceRecording::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    Record("GetVertexDeclaration", layout);
    // Looking up a new layout inserts an empty pointer, which the next lines fill. The reference
    // makes that assignment reach the map entry.
    std::unique_ptr<VertexDeclaration>& declaration = m_Declarations[layout];
    if (declaration == nullptr)
        declaration = std::make_unique<VertexDeclaration>();
    return declaration.get();
}

GfxBuffer* GfxDeviceRecording::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride)
{
    Record("GetDefaultVertexBuffer", kind, vertexCount, outStride);
    return GfxThreadableDevice::GetDefaultVertexBuffer(kind, vertexCount, outStride);
}

void GfxDeviceRecording::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams, int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    // Ranges are written by value, unlike the streams, which appear as an address. The temporary
    // string lives until the end of the whole call, so the pointer from c_str() remains good.
    Record("DrawBuffers", indexBuffer, indexFormat, streams, streamCount, RangesText(ranges, rangeCount).c_str(),
           rangeCount, declaration);
    GfxThreadableDevice::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, declaration);
}

void GfxDeviceRecording::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset)
{
    Record("DrawBuffersIndirect", indexBuffer, streams, streamCount, declaration, topology, arguments, offset);
    GfxThreadableDevice::DrawBuffersIndirect(indexBuffer, streams, streamCount, declaration, topology, arguments, offset);
}

void GfxDeviceRecording::ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count)
{
    // The function and the instruction array are logged as addresses. These vary between runs, so
    // only the count is suitable for comparing logs.
    Record("ScheduleGeometryJobs", function, instructions, count);
    GfxThreadableDevice::ScheduleGeometryJobs(function, instructions, count);
}

void GfxDeviceRecording::ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled, void* scheduledUserData, const GeometryJobInstruction* instructions, uint32_t count, GfxPrimitiveType renderMode, DynamicVBOChunkHandle* outChunk)
{
    // Logged before the base fills outChunk, so the entry has the address of the handle and none
    // of its contents.
    Record("ScheduleDynamicGeometryJobs", function, scheduled, scheduledUserData, instructions, count, renderMode, outChunk);
    GfxThreadableDevice::ScheduleDynamicGeometryJobs(function, scheduled, scheduledUserData, instructions, count, renderMode, outChunk);
}

void GfxDeviceRecording::ReleaseGeometryJobHandle(uint32_t handle)
{
    Record("ReleaseGeometryJobHandle", handle);
    GfxThreadableDevice::ReleaseGeometryJobHandle(handle);
}

void GfxDeviceRecording::CompleteGeometryJobs()
{
    Record("CompleteGeometryJobs");
    GfxThreadableDevice::CompleteGeometryJobs();
}

void GfxDeviceRecording::SyncPendingJobs()
{
    Record("SyncPendingJobs");
    GfxThreadableDevice::SyncPendingJobs();
}

void GfxDeviceRecording::AddSetPassCallStat()
{
    Record("AddSetPassCallStat");
    GfxThreadableDevice::AddSetPassCallStat();
}

void GfxDeviceRecording::ReleaseSharedObject(GfxSharedObject* object)
{
    Record("ReleaseSharedObject", object);
    GfxThreadableDevice::ReleaseSharedObject(object);
}

namespace
{
// The recording device's pose buffers hold nothing.
class RecordingSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    int32_t GetBoneCount() const override { return 0; }
};
}

GPUSkinPoseBuffer* GfxDeviceRecording::CreateGPUSkinPoseBuffer()
{
    Record("CreateGPUSkinPoseBuffer");
    // The caller gets ownership and has to return the object through DeleteGPUSkinPoseBuffer,
    // which frees it with the same memory label.
    return TOLVA_NEW(RecordingSkinPoseBuffer, GetMemoryLabel())();
}

void GfxDeviceRecording::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    Record("DeleteGPUSkinPoseBuffer", buffer);
    // A null buffer is logged and otherwise ignored.
    if (buffer != nullptr)
        DeleteLabelled(buffer, GetMemoryLabel());
}

void GfxDeviceRecording::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const SkinMeshInfo* info)
{
    Record("UpdateSkinPoseBuffer", buffer, info);
    GfxThreadableDevice::UpdateSkinPoseBuffer(buffer, info);
}

void GfxDeviceRecording::SkinOnGPUTransformFeedback(const SkinMeshInfo* info)
{
    Record("SkinOnGPUTransformFeedback", info);
    GfxThreadableDevice::SkinOnGPUTransformFeedback(info);
}

void GfxDeviceRecording::UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info)
{
    Record("UpdateComputeSkinPoseBuffer", pose, info);
    GfxThreadableDevice::UpdateComputeSkinPoseBuffer(pose, info);
}

void GfxDeviceRecording::ReleaseSharedTextureData(GfxSharedObject* data)
{
    Record("ReleaseSharedTextureData", data);
    GfxThreadableDevice::ReleaseSharedTextureData(data);
}

RenderSurfaceBase* GfxDeviceRecording::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth, TextureDimension dim, int32_t format, uint32_t createFlags)
{
    // The entry describes the request. The surface that results is known only to the caller, since
    // return values are not part of the log.
    Record("CreateRenderColorSurface", texture, width, height, samples, depth, dim, format, createFlags);
    return GfxThreadableDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dim, format, createFlags);
}

RenderSurfaceBase* GfxDeviceRecording::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth, TextureDimension dim, int32_t depthFormat, uint32_t createFlags)
{
    Record("CreateRenderDepthSurface", texture, width, height, samples, depth, dim, depthFormat, createFlags);
    return GfxThreadableDevice::CreateRenderDepthSurface(texture, width, height, samples, depth, dim, depthFormat, createFlags);
}

void GfxDeviceRecording::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    // Has to come before the base call: the surface is passed by reference, and the base may
    // change the caller's pointer.
    Record("DestroyRenderSurface", surface);
    GfxThreadableDevice::DestroyRenderSurface(surface);
}

void GfxDeviceRecording::ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Record("ResolveDepthIntoTexture", source, destination);
    GfxThreadableDevice::ResolveDepthIntoTexture(source, destination);
}

void GfxDeviceRecording::RenderTargetHook(RenderSurfaceBase* surface)
{
    Record("RenderTargetHook", surface);
    GfxThreadableDevice::RenderTargetHook(surface);
}

void GfxDeviceRecording::RenderSurfaceHook(RenderSurfaceBase* surface)
{
    Record("RenderSurfaceHook", surface);
    GfxThreadableDevice::RenderSurfaceHook(surface);
}

void GfxDeviceRecording::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    Record("SetBackBufferColorDepthSurface", color, depth);
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
}

void GfxDeviceRecording::TargetSetupHook(const ScaleRecord& record)
{
    Record("TargetSetupHook", record);
    GfxThreadableDevice::TargetSetupHook(record);
}

RenderSurfaceBase* GfxDeviceRecording::AllocRenderSurface(bool color)
{
    Record("AllocRenderSurface", color);
    return GfxThreadableDevice::AllocRenderSurface(color);
}

void GfxDeviceRecording::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    Record("DeallocRenderSurface", surface);
    GfxThreadableDevice::DeallocRenderSurface(surface);
}

void GfxDeviceRecording::ColorSurfaceHook(RenderSurfaceBase* surface)
{
    Record("ColorSurfaceHook", surface);
    GfxThreadableDevice::ColorSurfaceHook(surface);
}

void GfxDeviceRecording::DepthSurfaceHook(RenderSurfaceBase* surface)
{
    Record("DepthSurfaceHook", surface);
    GfxThreadableDevice::DepthSurfaceHook(surface);
}

void GfxDeviceRecording::SurfaceUpdateHook(RenderSurfaceBase* surface)
{
    Record("SurfaceUpdateHook", surface);
    GfxThreadableDevice::SurfaceUpdateHook(surface);
}

void GfxDeviceRecording::SurfaceRegionHook(RenderSurfaceBase* surface)
{
    Record("SurfaceRegionHook", surface);
    GfxThreadableDevice::SurfaceRegionHook(surface);
}

void GfxDeviceRecording::SurfaceResetHook(RenderSurfaceBase* surface, int32_t flag, float widthScale, float heightScale)
{
    Record("SurfaceResetHook", surface, flag, widthScale, heightScale);
    GfxThreadableDevice::SurfaceResetHook(surface, flag, widthScale, heightScale);
}

void GfxDeviceRecording::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    Record("CopyRenderSurfaceDesc", destination, source);
    GfxThreadableDevice::CopyRenderSurfaceDesc(destination, source);
}

void GfxDeviceRecording::UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID source)
{
    Record("UpdateSurfaceTexture", surface, source);
    GfxThreadableDevice::UpdateSurfaceTexture(surface, source);
}

void GfxDeviceRecording::PrepareRenderSurface(RenderSurfaceBase* surface, uint32_t flags)
{
    Record("PrepareRenderSurface", surface, flags);
    GfxThreadableDevice::PrepareRenderSurface(surface, flags);
}

TextureID GfxDeviceRecording::AllocateTextureID()
{
    // The new ID is not in this entry. It shows up as "tex:" and its number once the caller uses
    // it in another recorded call.
    Record("AllocateTextureID");
    return GfxThreadableDevice::AllocateTextureID();
}

void GfxDeviceRecording::FreeTextureID(TextureID texture)
{
    Record("FreeTextureID", texture);
    GfxThreadableDevice::FreeTextureID(texture);
}

void GfxDeviceRecording::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    // The native texture is an integer type and not a pointer, so it appears in decimal, and 0 is
    // written as "0" and not as "null".
    Record("RegisterNativeTexture", texture, nativeTexture);
    GfxThreadableDevice::RegisterNativeTexture(texture, nativeTexture);
}

void GfxDeviceRecording::UnregisterNativeTexture(TextureID texture)
{
    Record("UnregisterNativeTexture", texture);
    GfxThreadableDevice::UnregisterNativeTexture(texture);
}

void GfxDeviceRecording::UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTexture2DArray", texture, upload);
    GfxThreadableDevice::UploadTexture2DArray(texture, upload);
}

void GfxDeviceRecording::UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload)
{
    Record("UploadTextureCubeArray", texture, upload);
    GfxThreadableDevice::UploadTextureCubeArray(texture, upload);
}

void GfxDeviceRecording::GenerateMips(RenderSurfaceBase* surface)
{
    Record("GenerateMips", surface);
    GfxThreadableDevice::GenerateMips(surface);
}

void GfxDeviceRecording::CopyTexture(TextureID source, TextureID destination)
{
    Record("CopyTexture", source, destination);
    GfxThreadableDevice::CopyTexture(source, destination);
}

void GfxDeviceRecording::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    Record("CopyTextureElement", source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
    GfxThreadableDevice::CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
}

void GfxDeviceRecording::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    // Element, mip and offsets of the source come first, then the size, then the same for the
    // destination. The order matches the parameters, so an entry can be read against the
    // signature.
    Record("CopyTextureRegion", source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationX, destinationY);
    GfxThreadableDevice::CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationX, destinationY);
}

void GfxDeviceRecording::GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight)
{
    // The two output addresses are logged, not the width and height that the base class may store
    // there.
    Record("GetTextureInfo", texture, outWidth, outHeight);
    GfxThreadableDevice::GetTextureInfo(texture, outWidth, outHeight);
}

void GfxDeviceRecording::UploadTextureLevel(TextureID texture, int32_t mipLevel, int32_t width, int32_t height, const void* data, size_t dataSize, int32_t format)
{
    // The data address and its size are logged, and the bytes themselves are only passed on.
    Record("UploadTextureLevel", texture, mipLevel, width, height, data, dataSize, format);
    GfxThreadableDevice::UploadTextureLevel(texture, mipLevel, width, height, data, dataSize, format);
}

void GfxDeviceRecording::FrameHook()
{
    Record("FrameHook");
    GfxThreadableDevice::FrameHook();
}

void GfxDeviceRecording::PresentFrameForEye(int32_t eye)
{
    Record("PresentFrameForEye", eye);
    GfxThreadableDevice::PresentFrameForEye(eye);
}

void GfxDeviceRecording::DynamicVBOFrameAdvance(uint32_t frameIndex)
{
    Record("DynamicVBOFrameAdvance", frameIndex);
    GfxThreadableDevice::DynamicVBOFrameAdvance(frameIndex);
}

bool GfxDeviceRecording::IsValidState()
{
    // This query is logged, unlike the const getters for active targets, so code that polls it
    // adds an entry each time.
    Record("IsValidState");
    return GfxThreadableDevice::IsValidState();
}

bool GfxDeviceRecording::HandleInvalidState()
{
    Record("HandleInvalidState");
    return GfxThreadableDevice::HandleInvalidState();
}

void GfxDeviceRecording::Flush()
{
    Record("Flush");
    GfxThreadableDevice::Flush();
}

uint32_t GfxDeviceRecording::InsertCPUFence()
{
    // The returned fence number is not part of the entry, but WaitOnCPUFence logs the one it is
    // given.
    Record("InsertCPUFence");
    return GfxThreadableDevice::InsertCPUFence();
}

void GfxDeviceRecording::WaitOnCPUFence(uint32_t fence)
{
    Record("WaitOnCPUFence", fence);
    GfxThreadableDevice::WaitOnCPUFence(fence);
}

void GfxDeviceRecording::AcquireThreadOwnership()
{
    Record("AcquireThreadOwnership");
    GfxThreadableDevice::AcquireThreadOwnership();
}

void GfxDeviceRecording::ReleaseThreadOwnership()
{
    Record("ReleaseThreadOwnership");
    GfxThreadableDevice::ReleaseThreadOwnership();
}

void GfxDeviceRecording::SetupStereoForDraw()
{
    Record("SetupStereoForDraw");
    GfxThreadableDevice::SetupStereoForDraw();
}

void GfxDeviceRecording::SetActiveContext(void* context)
{
    Record("SetActiveContext", context);
    GfxThreadableDevice::SetActiveContext(context);
}

void GfxDeviceRecording::ResetFrameStats()
{
    Record("ResetFrameStats");
    GfxThreadableDevice::ResetFrameStats();
}

void GfxDeviceRecording::BeginFrameStats()
{
    Record("BeginFrameStats");
    GfxThreadableDevice::BeginFrameStats();
}

void GfxDeviceRecording::EndFrameStats()
{
    Record("EndFrameStats");
    GfxThreadableDevice::EndFrameStats();
}

void GfxDeviceRecording::SaveDrawStats()
{
    Record("SaveDrawStats");
    GfxThreadableDevice::SaveDrawStats();
}

void GfxDeviceRecording::RestoreDrawStats()
{
    Record("RestoreDrawStats");
    GfxThreadableDevice::RestoreDrawStats();
}

void GfxDeviceRecording::StatsHook()
{
    Record("StatsHook");
    GfxThreadableDevice::StatsHook();
}

void GfxDeviceRecording::SetGlobalDepthBias(float bias, float slopeBias)
{
    Record("SetGlobalDepthBias", bias, slopeBias);
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceRecording::SetTextureName(TextureID texture, const char* name)
{
    // A null name is written as null and an empty one as "", so clearing a name can be told from
    // passing none.
    Record("SetTextureName", texture, name);
    GfxThreadableDevice::SetTextureName(texture, name);
}

void GfxDeviceRecording::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    Record("SetRenderSurfaceName", surface, name);
    GfxThreadableDevice::SetRenderSurfaceName(surface, name);
}

void GfxDeviceRecording::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Record("SetBufferName", buffer, name);
    GfxThreadableDevice::SetBufferName(buffer, name);
}

void GfxDeviceRecording::SetGpuProgramName(GpuProgram* program, const char* name)
{
    Record("SetGpuProgramName", program, name);
    GfxThreadableDevice::SetGpuProgramName(program, name);
}

void GfxDeviceRecording::DebugMarkerHook()
{
    Record("DebugMarkerHook");
    GfxThreadableDevice::DebugMarkerHook();
}

RenderSurfaceBase* GfxDeviceRecording::ResolveRenderSurface(RenderSurfaceBase* surface)
{
    Record("ResolveRenderSurface", surface);
    return GfxThreadableDevice::ResolveRenderSurface(surface);
}

void GfxDeviceRecording::InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data)
{
    // The callback is logged as an address, together with the event ID that distinguishes calls to
    // the same function.
    Record("InvokePluginCallback", callback, eventID, data);
    GfxThreadableDevice::InvokePluginCallback(callback, eventID, data);
}

void GfxDeviceRecording::InvokePluginCallbackFixed(GfxPluginCallback callback, void* data)
{
    Record("InvokePluginCallbackFixed", callback, data);
    GfxThreadableDevice::InvokePluginCallbackFixed(callback, data);
}

// Plays the back end's part and does not call the base version. The callback runs twice with the
// same data, first for the start and then for the end, and no texture is uploaded in between.
void GfxDeviceRecording::UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data)
{
    Record("UpdateTextureFromPlugin", callback, data);
    // The plug-in is told when the update starts and ends, as a back end tells it around
    // its upload.
    if (callback != nullptr && data != nullptr)
    {
        callback(kGfxPluginTextureUpdateStart, data);
        callback(kGfxPluginTextureUpdateEnd, data);
    }
}

void GfxDeviceRecording::RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData)
{
    Record("RunPluginRenderCallback", callback, userData);
    GfxThreadableDevice::RunPluginRenderCallback(callback, userData);
}

void GfxDeviceRecording::ExecuteDeviceCallback(int32_t eventType)
{
    Record("ExecuteDeviceCallback", eventType);
    GfxThreadableDevice::ExecuteDeviceCallback(eventType);
}

ComputeBufferID GfxDeviceRecording::AllocateComputeBufferID()
{
    Record("AllocateComputeBufferID");
    return GfxThreadableDevice::AllocateComputeBufferID();
}

void GfxDeviceRecording::FreeComputeBufferID(ComputeBufferID buffer)
{
    Record("FreeComputeBufferID", buffer);
    GfxThreadableDevice::FreeComputeBufferID(buffer);
}

void GfxDeviceRecording::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset)
{
    // Shows the address, size and offset of the data. Unlike UpdateConstantBuffer, this call keeps
    // no copy of the bytes.
    Record("SetComputeBufferData", buffer, data, size, offset);
    GfxThreadableDevice::SetComputeBufferData(buffer, data, size, offset);
}

void GfxDeviceRecording::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size, size_t offset)
{
    Record("GetComputeBufferData", buffer, destination, size, offset);
    GfxThreadableDevice::GetComputeBufferData(buffer, destination, size, offset);
}

void GfxDeviceRecording::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    Record("SetComputeBufferCounterValue", buffer, value);
    GfxThreadableDevice::SetComputeBufferCounterValue(buffer, value);
}

void GfxDeviceRecording::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    Record("CopyComputeBufferCount", source, destination, destinationOffset);
    GfxThreadableDevice::CopyComputeBufferCount(source, destination, destinationOffset);
}

void GfxDeviceRecording::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    Record("SetRandomWriteTargetTexture", index, texture);
    GfxThreadableDevice::SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceRecording::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    Record("SetRandomWriteTargetBuffer", index, buffer);
    GfxThreadableDevice::SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceRecording::ClearRandomWriteTargets()
{
    Record("ClearRandomWriteTargets");
    GfxThreadableDevice::ClearRandomWriteTargets();
}

// Returns a unique placeholder handle and does not keep or compile the code. The handle can be
// compared and passed back to this device, but there is no program object behind it.
GfxComputeProgram* GfxDeviceRecording::CreateComputeProgram(const uint8_t* code, size_t size)
{
    Record("CreateComputeProgram", code, size);
    return static_cast<GfxComputeProgram*>(NewObjectAddress());
}

void GfxDeviceRecording::SetComputeProgram(GfxComputeProgram* program)
{
    Record("SetComputeProgram", program);
}

// Every list's entries: textures id/mip@bind, samplers, buffers value@binding+counter:offset,
// random writes value/texture/mip/flags@slot.
void GfxDeviceRecording::UpdateComputeResources(const GfxComputeResources& r)
{
    // Each entry begins with a blank, so texture 12, mip 0 at bind point 3 followed by sampler 1
    // reads " t12/0@3 s1". Lists with a count of 0 add nothing.
    std::string text;
    for (int32_t i = 0; i < r.textureCount; ++i)
        AppendText(text, " t%d/%d@%d", r.textureIDs[i], r.textureMips[i], r.textureBindPoints[i]);
    for (int32_t i = 0; i < r.samplerCount; ++i)
        AppendText(text, " s%d", r.samplerSlots[i]);
    for (int32_t i = 0; i < r.bufferCount; ++i)
        AppendText(text, " b%d@%d+%d:%d", r.bufferValues[i], r.bufferBindings[i], r.bufferCounters[i], r.bufferCounterOffsets[i]);
    for (int32_t i = 0; i < r.randomWriteCount; ++i)
        AppendText(text, " w%d/%d/%d/%u@%d", r.randomWriteBufferValues[i], r.randomWriteTextureIDs[i], r.randomWriteMips[i],
                   r.randomWriteFlags[i], r.randomWriteSlots[i]);
    // Passed as a std::string, so the text is logged whole however many resources there are, and
    // without quotes.
    Record("UpdateComputeResources", text);
}

void GfxDeviceRecording::ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                        std::vector<ComputeShaderCB>& constantBuffers,
                                                        std::vector<ComputeShaderParam>& uniforms, bool update)
{
    // The casts to void* send these arguments to the pointer branch of AppendArg, because their
    // class types have no overload. The kernel and both lists are left unchanged.
    Record("ResolveComputeProgramResources", program, static_cast<void*>(&kernel), static_cast<void*>(&constantBuffers),
           static_cast<void*>(&uniforms), update);
}

// Fills each output slot with a placeholder handle of its own and logs the sizes, so sizes of 64
// and 256 give "[64,256]". The caller provides room for count entries in both arrays.
void GfxDeviceRecording::CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes,
                                                      GfxComputeConstantBuffer** outBuffers)
{
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i)
    {
        text += (i > 0 ? "," : "") + std::to_string(sizes[i]);
        // NewObjectAddress takes and releases the lock itself, so this loop must not run with
        // m_CallsMutex held.
        outBuffers[i] = static_cast<GfxComputeConstantBuffer*>(NewObjectAddress());
    }
    Record("CreateComputeConstantBuffers", count, text + "]");
}

void GfxDeviceRecording::DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers)
{
    // The handles are elements of m_Objects, so there is nothing to free one by one. The caller's
    // array is left as it is.
    Record("DestroyComputeConstantBuffers", count, FormatPointerList(buffers, count));
}

void GfxDeviceRecording::UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers,
                                                      uint32_t bindMask, const uint32_t* offsets,
                                                      const uint32_t* sizes, const int32_t* bindPoints,
                                                      const uint8_t* data, size_t dataSize)
{
    std::string ranges = "[";
    // Each range reads offset+size@bind point: 64 bytes from offset 0 for bind point 1 give
    // "0+64@1". All three arrays need count entries.
    for (uint32_t i = 0; i < count; ++i)
        ranges += (i > 0 ? "," : "") + std::to_string(offsets[i]) + "+" + std::to_string(sizes[i]) + "@" +
                  std::to_string(bindPoints[i]);
    // The constant data is logged by address and total size. The bind mask is written as a decimal
    // number.
    Record("UpdateComputeConstantBuffers", count, FormatPointerList(buffers, count), bindMask, ranges + "]", data,
           dataSize);
}

void GfxDeviceRecording::DestroyComputeProgram(GfxComputeProgram*& program)
{
    // Logged first because the program pointer is a reference that the base may reset, and the
    // entry should show the handle being destroyed.
    Record("DestroyComputeProgram", program);
    GfxThreadableDevice::DestroyComputeProgram(program);
}

void GfxDeviceRecording::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    // The three group counts are logged as given, including zeros, before the base handles the
    // dispatch.
    Record("DispatchComputeProgram", program, x, y, z);
    GfxThreadableDevice::DispatchComputeProgram(program, x, y, z);
}

void GfxDeviceRecording::DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments, uint32_t offset)
{
    Record("DispatchComputeProgramIndirect", program, arguments, offset);
    GfxThreadableDevice::DispatchComputeProgramIndirect(program, arguments, offset);
}

void GfxDeviceRecording::ComputeHook()
{
    Record("ComputeHook");
    GfxThreadableDevice::ComputeHook();
}

void GfxDeviceRecording::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    Record("DrawNullGeometry", topology, vertexCount, instanceCount);
    GfxThreadableDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceRecording::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset)
{
    Record("DrawNullGeometryIndirect", topology, arguments, offset);
    GfxThreadableDevice::DrawNullGeometryIndirect(topology, arguments, offset);
}

void GfxDeviceRecording::DrawIndexedInstanced(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount, int32_t baseVertex)
{
    // Logs the index buffer by address. Its contents can be read from the RecordingGfxBuffer, as
    // long as the buffer has not been deleted.
    Record("DrawIndexedInstanced", topology, indexBuffer, indexCount, instanceCount, baseVertex);
    GfxThreadableDevice::DrawIndexedInstanced(topology, indexBuffer, indexCount, instanceCount, baseVertex);
}

void GfxDeviceRecording::DrawIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments, uint32_t offset)
{
    Record("DrawIndexedIndirect", topology, indexBuffer, arguments, offset);
    GfxThreadableDevice::DrawIndexedIndirect(topology, indexBuffer, arguments, offset);
}

void GfxDeviceRecording::SetStereoTarget(int32_t eye)
{
    Record("SetStereoTarget", eye);
    GfxThreadableDevice::SetStereoTarget(eye);
}

void GfxDeviceRecording::ResetStereoTarget()
{
    Record("ResetStereoTarget");
    GfxThreadableDevice::ResetStereoTarget();
}

void GfxDeviceRecording::SetSinglePassStereo(int32_t mode)
{
    Record("SetSinglePassStereo", mode);
    GfxThreadableDevice::SetSinglePassStereo(mode);
}

int32_t GfxDeviceRecording::RefreshBackBuffer()
{
    Record("RefreshBackBuffer");
    return GfxThreadableDevice::RefreshBackBuffer();
}

void GfxDeviceRecording::ForwardToVRDevice(int32_t first, int32_t second)
{
    Record("ForwardToVRDevice", first, second);
    GfxThreadableDevice::ForwardToVRDevice(first, second);
}

void GfxDeviceRecording::ReportGpuSample(int32_t kind, int32_t value, int32_t id)
{
    Record("ReportGpuSample", kind, value, id);
    GfxThreadableDevice::ReportGpuSample(kind, value, id);
}

void GfxDeviceRecording::FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind)
{
    Record("FlushGpuSamples", id, record, count, kind);
    GfxThreadableDevice::FlushGpuSamples(id, record, count, kind);
}

void GfxDeviceRecording::SaveState(GfxDeviceStateSnapshot& snapshot) const
{
    // SaveState is const while Record is not, hence the cast. What changes is the log, and the
    // rendering state stays as it was. A device object that is itself declared const must not be
    // used here.
    const_cast<GfxDeviceRecording*>(this)->Record("SaveState", snapshot);
    GfxThreadableDevice::SaveState(snapshot);
}

void GfxDeviceRecording::RestoreState(const GfxDeviceStateSnapshot& snapshot)
{
    // The snapshot is written as a fixed word, so the log shows when state was restored but not
    // which values came back.
    Record("RestoreState", snapshot);
    GfxThreadableDevice::RestoreState(snapshot);
}

void GfxDeviceRecording::CopyStateFrom(const GfxDevice& other)
{
    // The other device appears by its address, and nothing is recorded in that device's own log by
    // this line.
    Record("CopyStateFrom", other);
    GfxThreadableDevice::CopyStateFrom(other);
}

void GfxDeviceRecording::SetOwnerThread(ThreadId owner)
{
    Record("SetOwnerThread", owner);
    GfxThreadableDevice::SetOwnerThread(owner);
}

void GfxDeviceRecording::ExecuteJobs(uint32_t count, GfxDeviceJobFunction function, GfxDeviceJobRecord** records, void* userData, JobWaitHandle fence)
{
    // The fence appears as "fence" or "no fence", and the function, records and user data as
    // addresses.
    Record("ExecuteJobs", count, function, records, userData, fence);
    GfxThreadableDevice::ExecuteJobs(count, function, records, userData, fence);
}

void* GfxDeviceRecording::CreateAsyncDataRecord()
{
    Record("CreateAsyncDataRecord");
    return GfxThreadableDevice::CreateAsyncDataRecord();
}

void GfxDeviceRecording::PrepareAsyncData(void** outPointer, void* data)
{
    // The entry has the address of the caller's pointer, not the value the base may store in it.
    Record("PrepareAsyncData", outPointer, data);
    GfxThreadableDevice::PrepareAsyncData(outPointer, data);
}

void GfxDeviceRecording::ReleaseAsyncData(void** pointer)
{
    Record("ReleaseAsyncData", pointer);
    GfxThreadableDevice::ReleaseAsyncData(pointer);
}

void GfxDeviceRecording::AsyncHookA()
{
    Record("AsyncHookA");
    GfxThreadableDevice::AsyncHookA();
}

void GfxDeviceRecording::AsyncHookB()
{
    Record("AsyncHookB");
    GfxThreadableDevice::AsyncHookB();
}

bool GfxDeviceRecording::IsGpuRequestComplete(GfxGpuRequestHandle handle)
{
    // Each poll adds an entry, so the number of these in a log depends on how often the caller
    // asks.
    Record("IsGpuRequestComplete", handle);
    return GfxThreadableDevice::IsGpuRequestComplete(handle);
}

void GfxDeviceRecording::ReleaseGpuRequest(GfxGpuRequestHandle handle)
{
    Record("ReleaseGpuRequest", handle);
    GfxThreadableDevice::ReleaseGpuRequest(handle);
}

void GfxDeviceRecording::ThreadableHook()
{
    Record("ThreadableHook");
    GfxThreadableDevice::ThreadableHook();
}
