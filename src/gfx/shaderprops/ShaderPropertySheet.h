#pragma once
// The run-time container of named shader values: floats, four-float vectors, 4x4 matrices,
// texture slots and buffer handles, each a single value or an array. Materials, shaders, the
// global pass context and render loops keep one; GPU programs look their values up here by
// property name ID when a draw's value stream is written.
//
// Properties stand grouped by kind (floats first, buffers last), in order of addition within
// a kind; six kind boundaries mark the groups. Each property has a name, a descriptor (value
// offset in bits 0-19, array length in bits 20-29, gamma flag bit 30, companion flag bit 31)
// and its value bytes at that offset of one value buffer, in order of addition. So a sheet
// copies as three flat blocks, and lookups are linear inside one kind's range. A sheet has no
// lock: whoever changes it does not share it meanwhile.
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"
#include "gfx/device/GfxDeviceTypes.h"

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

// The value of a texture property: nine 32-bit words. A new slot holds 0, 0, 1, 0, 0, -1,
// -1, -1, -1. The companion indices count from the first vector of the sheet.
struct ShaderTextureSlot
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    // The dimension the property declares (1 = any).
    int32_t declaredDimension = 1;
    // A second value the texture reports (0 for all but render textures).
    int32_t secondValue = 0;
    int32_t multisampled = 0;
    // Name ID of the property's default texture, -1 when none.
    int32_t defaultTextureName = -1;
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;
};
static_assert(sizeof(ShaderTextureSlot) == 36, "a texture slot is nine words");

class ShaderPropertySheet
{
public:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFFu;
    static constexpr uint32_t kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FFu;
    static constexpr int32_t kMaxArraySize = 1023;
    static constexpr uint32_t kGammaFlag = 1u << 30;
    static constexpr uint32_t kCompanionFlag = 1u << 31;
    // GetOrAddProperty flag: add even when a property of that name and kind exists.
    static constexpr uint32_t kForceAdd = 2;

    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    virtual ~ShaderPropertySheet();
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    // Whether the sheet carries per-draw extra data (a render loop's derived sheet may).
    virtual bool HasPerDrawExtraData() const { return false; }

    void CopyFrom(const ShaderPropertySheet& source);
    // Boundaries to 0; keepMemory empties the arrays and keeps their storage.
    void Clear(bool keepMemory);
    void Reserve(size_t propertyCount);
    void ReserveValueBytes(size_t bytes);

    // ---- Layout
    int32_t GetPropertyCount() const { return m_KindBegin[kShaderPropKindCount]; }
    bool IsEmpty() const { return GetPropertyCount() == 0; }
    int32_t GetKindBegin(ShaderPropertyKind kind) const { return m_KindBegin[kind]; }
    int32_t GetKindEnd(ShaderPropertyKind kind) const { return m_KindBegin[kind + 1]; }
    int32_t GetKindCount(ShaderPropertyKind kind) const { return GetKindEnd(kind) - GetKindBegin(kind); }
    int32_t GetName(int32_t index) const { return m_Names[size_t(index)]; }
    uint32_t GetDescriptor(int32_t index) const { return m_Descriptors[size_t(index)]; }
    uint32_t GetValueOffset(int32_t index) const { return GetDescriptor(index) & kValueOffsetMask; }
    int32_t GetArraySize(int32_t index) const { return int32_t((GetDescriptor(index) >> kArraySizeShift) & kArraySizeMask); }
    const uint8_t* GetValueData(int32_t index) const { return m_Values.data() + GetValueOffset(index); }
    uint8_t* GetValueData(int32_t index) { return m_Values.data() + GetValueOffset(index); }
    const dynamic_array<int32_t>& GetNames() const { return m_Names; }
    const dynamic_array<uint32_t>& GetDescriptors() const { return m_Descriptors; }
    const dynamic_array<uint8_t, 16>& GetValueBuffer() const { return m_Values; }
    // The kind whose range holds the index.
    ShaderPropertyKind GetKindOfIndex(int32_t index) const;

    // Bytes of one element of a kind (0 outside 0-4).
    static uint32_t GetElementSize(ShaderPropertyKind kind);

    // ---- Lookup: absolute indices (into the name and descriptor arrays), -1 when absent.
    int32_t FindProperty(int32_t name, ShaderPropertyKind kind) const;
    bool HasProperty(int32_t name) const;
    // Byte offset of a texture property's slot, -1 when absent.
    int32_t FindTextureOffset(int32_t name) const;
    const ShaderTextureSlot* FindTextureSlot(int32_t name) const;

    // Adds the property (name, kind, array length) after the last of its kind; its value bytes
    // are appended and left uninitialised. -1 (with a logged error) when the length is outside
    // 1..1023 or the value buffer has outgrown the 20-bit offsets.
    int32_t AddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize);
    // Finds the property of that kind, or adds it (also when flags has kForceAdd).
    int32_t GetOrAddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize, uint32_t flags = 0);

    // ---- Setters: each finds or adds a single-value property.
    void SetFloat(int32_t name, float value);
    void SetVector(int32_t name, const Vector4f& value);
    void SetMatrix(int32_t name, const Matrix4x4f& value);
    void SetBuffer(int32_t name, int32_t handle);
    // Floats, vectors or matrices: count elements copied from source (zeros without one).
    // A property keeps the length it was made with; longer requests are capped with a
    // warning. Returns the property index, -1 for a count of 0.
    int32_t SetArrayProperty(int32_t name, ShaderPropertyKind kind, const void* source, int32_t count);
    // Binds a raw texture ID; a new slot gets the defaults and no companions.
    void SetTextureFromID(int32_t name, TextureID texture, int32_t dimension, int32_t secondValue);

    // ---- Getters (element 0)
    float GetFloat(int32_t index) const;
    Vector4f GetVector(int32_t index) const;
    Matrix4x4f GetMatrix(int32_t index) const;

private:
    int32_t m_KindBegin[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t, 16> m_Values;
};
