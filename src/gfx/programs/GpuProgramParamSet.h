#pragma once
// What a GPU program reads: numeric values (global, inside constant buffers, and as members
// of structs inside constant buffers), textures, buffers, random-write targets, samplers,
// constant buffers, and six fixed built-in matrices. The shader loader fills the record from
// serialized sub-program data and the OpenGL ES back end from program reflection: Add
// operations, then SealParameters once. Afterwards the record is read-only, and every draw
// writes the values its parameters name into a ParameterValueStream.
//
// Parameter data comes from files, so every Add checks what it is given: a parameter that a
// stream could not carry (more than 65535 elements or entries, values past 2 GB) or that
// names a constant buffer or struct that does not exist is logged and left out.
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "gfx/device/BuiltinShaderParamNames.h"

class ShaderPropertySheet;
class GfxDevice;
struct ValuePatchSet;
struct BuiltinShaderParamValues;

// Value type codes of numeric parameters.
enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamUInt = 5,
};

enum ValueParamFlags : uint8_t
{
    kValueParamMatrix = 1,
    // A matrix the shader stores as an array of vectors.
    kValueParamMatrixAsVectors = 2,
};

enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    // A buffer of per-instance arrays; its name begins with "TolvaInstancing".
    kConstantBufferInstancing = 1,
    // A built-in stereo or draw-call buffer that the device fills itself.
    kConstantBufferBuiltin = 2,
};

// The three element sizes of value stream entries.
enum ValueParamClass : int32_t
{
    kValueClassScalar = 0,
    kValueClassVector = 1,
    kValueClassMatrix = 2,
};

struct ValueParam
{
    int32_t name = -1;
    // Byte offset inside its constant buffer, or the back end's location of a global value.
    int32_t index = 0;
    // 0 for a plain value.
    int32_t arraySize = 0;
    int32_t type = kShaderParamFloat;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
    uint8_t flags = 0;
};

// A matrix flag makes a 64-byte element, one column a 4-byte one, anything else 16 bytes.
inline ValueParamClass GetValueParamClass(const ValueParam& param)
{
    if (param.flags & kValueParamMatrix)
        return kValueClassMatrix;
    return param.columnCount == 1 ? kValueClassScalar : kValueClassVector;
}
inline uint32_t GetValueClassElementSize(ValueParamClass valueClass)
{
    return valueClass == kValueClassMatrix ? 64u : valueClass == kValueClassScalar ? 4u : 16u;
}

struct StructMember
{
    int32_t name = -1;
    // Inside one struct element.
    int32_t offset = 0;
    int32_t type = kShaderParamFloat;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
};

struct StructParam
{
    int32_t name = -1;
    // Inside the constant buffer.
    int32_t offset = 0;
    // The stride of one element.
    int32_t structSize = 0;
    int32_t arraySize = 0;
    dynamic_array<StructMember> members{kMemShader};
};

struct ConstantBufferParam
{
    int32_t name = -1;
    dynamic_array<ValueParam> valueParams{kMemShader};
    dynamic_array<StructParam> structParams{kMemShader};
    // The declared size raised to a multiple of 16.
    int32_t size = 0;
    int32_t bindIndex = -1;
    int32_t kind = kConstantBufferOrdinary;
    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

struct TextureParam
{
    int32_t name = -1;
    // Texture unit.
    int32_t index = 0;
    // -1 when the texture has no separate sampler.
    int32_t samplerIndex = -1;
    uint8_t multiSampled = 0;
    // Texture dimension code; 1 means any.
    int32_t dimension = 1;
};

struct BufferParam
{
    int32_t name = -1;
    int32_t index = 0;
    // Passed through for the back ends.
    int32_t backendValue = 0;
    // The OpenGL ES back end: the byte offset of the buffer's counter in its atomic counter
    // buffer (backendValue holds that buffer's binding); -1 without a counter.
    int32_t counterOffset = -1;
};

struct UAVParam
{
    int32_t name = -1;
    // The OpenGL ES back end sets bit 31 on the indices it assigns.
    int32_t index = 0;
    int32_t backendValueA = -1;
    int32_t backendValueB = -1;
};

// Low 32 bits the bind point, high 32 bits the sampler state word.
struct SamplerParam
{
    uint64_t word = 0;
};

struct BuiltinMatrixSlot
{
    // -1 when the program does not use the matrix.
    int32_t index = -1;
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    // The buffer's size in the high 32 bits and its name ID in the low 32 bits; 0 outside
    // constant buffers.
    int64_t constantBuffer = 0;
    bool vectorArray = false;
};

// A record the OpenGL ES back end keeps per uniform; this layer only carries it.
struct GpuProgramBackendRecord
{
    uint8_t bytes[16] = {};
};

// A sorted set of property name IDs without duplicates.
typedef dynamic_array<int32_t> ReferencedPropertyList;
void InsertSortedPropertyName(ReferencedPropertyList& names, int32_t id);

class GpuProgramParamSet
{
public:
    // The most entries a value list can hold and the most elements of one parameter: stream
    // entries carry 16-bit indices and counts, and index 0xFFFF ends a block.
    static constexpr int32_t kMaxStreamParams = 0xFFFF;
    static constexpr int32_t kMaxStreamElements = 0xFFFF;

    GpuProgramParamSet();

    // Returns the buffer's index; the size is raised to a multiple of 16.
    int32_t AddConstantBuffer(const char* name, int32_t size, int32_t bindIndex, int32_t kind);
    // Returns the struct's index in the constant buffer, -1 when refused.
    int32_t AddStructParam(const char* name, int32_t offset, int32_t structSize, int32_t arraySize,
                           int32_t constantBuffer);
    // A struct index other than -1 adds a member to that struct of the constant buffer;
    // otherwise the value goes to the constant buffer, or to the global list for a negative
    // constant-buffer index.
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t columnCount,
                        int32_t constantBuffer, int32_t structIndex, ReferencedPropertyList* referencedNames);
    // A per-draw built-in matrix name fills its slot first; slots 0 and 1 add nothing more.
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                        int32_t columnCount, int32_t constantBuffer, int32_t structIndex, uint8_t flags,
                        ReferencedPropertyList* referencedNames);
    void AddSerializedMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                                  int32_t columnCount, int32_t constantBuffer, int32_t structIndex,
                                  ReferencedPropertyList* referencedNames);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dimension,
                         ReferencedPropertyList* referencedNames);
    void AddBufferParam(const char* name, int32_t index, int32_t backendValue, ReferencedPropertyList* referencedNames);
    void AddUAVParam(const char* name, int32_t index, int32_t backendValueA, int32_t backendValueB,
                     ReferencedPropertyList* referencedNames);
    void AddSampler(uint64_t word);

    // Sorts every value list by rows, columns and matrix flag, counts the three classes and
    // computes valuesSize. Runs after the last Add and before the first stream.
    void SealParameters();

    // The full stream: every parameter gets an entry (defaults and zero fill where the sheets
    // have nothing). Built-in names are read from the current device's built-in values.
    // Patch offsets are patchBaseOffset plus the position inside this stream. The output never
    // grows by more than valuesSize.
    void WriteValueStream(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                          dynamic_array<uint8_t>& output, uint64_t patchBaseOffset, ValuePatchSet* patches,
                          bool* outUsedDefaultTexture) const;
    // The same with the built-in values given (null: built-in names resolve to defaults).
    void WriteValueStream(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                          const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& output,
                          uint64_t patchBaseOffset, ValuePatchSet* patches, bool* outUsedDefaultTexture) const;
    // The length in bytes of a stream this set wrote at stream, reading at most available
    // bytes; 0 when the bytes are not such a stream.
    size_t MeasureValueStream(const uint8_t* stream, size_t available) const;
    // The stream of one sheet: parameters the sheet does not hold get no entry.
    void WriteSheetValueStream(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output) const;

    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
    // Upper bound in bytes of what WriteValueStream writes.
    int32_t valuesSize = 0;
    dynamic_array<ValueParam> valueParams{kMemShader};
    dynamic_array<TextureParam> textureParams{kMemShader};
    dynamic_array<BufferParam> bufferParams{kMemShader};
    dynamic_array<UAVParam> uavParams{kMemShader};
    dynamic_array<SamplerParam> samplers{kMemShader};
    dynamic_array<ConstantBufferParam> constantBuffers{kMemShader};
    // Filled and read only by the OpenGL ES back end.
    dynamic_array<GpuProgramBackendRecord> backendRecords{kMemShader};
    dynamic_array<int32_t> backendBufferValues{kMemShader};
    BuiltinMatrixSlot builtinMatrices[kBuiltinPerDrawMatrixParamCount];

private:
    // The one body of the vector and matrix Adds; only matrices may fill a built-in slot.
    void AddValue(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount,
                  int32_t columnCount, int32_t constantBuffer, int32_t structIndex, uint8_t flags,
                  ReferencedPropertyList* referencedNames, bool matrix);
    // The value list a parameter goes to, or null (logged) when the constant buffer does not exist.
    dynamic_array<ValueParam>* ValueListFor(const char* name, int32_t constantBuffer);
    StructParam* StructFor(const char* name, int32_t constantBuffer, int32_t structIndex);
    // Whether a value list may take one more parameter of this array size (logs when not).
    bool AcceptsValueParam(const char* name, const dynamic_array<ValueParam>& list, int32_t arraySize);
    // Whether the stream may grow by these bytes (logs when not).
    bool ReserveStreamBytes(const char* name, int64_t bytes);

    // An upper bound of every stream's size while parameters are added.
    int64_t m_StreamBytesBound = 0;
};
