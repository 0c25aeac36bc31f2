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
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"
#include "core/memory/SharedObject.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/shaderprops/ShaderTextureSource.h"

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

// A texture property's name with the names of its companion vectors N + "_ST",
// N + "_TexelSize" and N + "_HDR"; a companion left -1 is made from the property's name text
// when first needed.
struct ShaderTexturePropertyName
{
    int32_t name = -1;
    int32_t scaleOffset = -1;
    int32_t texelSize = -1;
    int32_t hdr = -1;

    ShaderTexturePropertyName() = default;
    explicit ShaderTexturePropertyName(int32_t name_) : name(name_) {}
};

// A shader's declared default for a texture property: its dimension and the name of its
// default texture ("white", "bump", ...; null or empty for none).
struct ShaderTextureDefault
{
    int32_t dimension = 1;
    const char* defaultTextureName = nullptr;
};

// A binding prepared elsewhere (ID, dimension, companions' values) for a texture property.
struct ShaderTextureSlotData
{
    TextureID texture;
    int32_t dimension = 0;
    int32_t secondValue = 0;
    int32_t multisampled = 0;
    Vector4f texelSize{1, 1, 1, 1};
    Vector4f hdr{1, 1, 0, 0};
};

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFFu;
    static constexpr uint32_t kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FFu;
    static constexpr int32_t kMaxArraySize = 1023;
    static constexpr uint32_t kGammaFlag = 1u << 30;
    static constexpr uint32_t kCompanionFlag = 1u << 31;
    // Setter and GetOrAddProperty flags: the value is a colour given in gamma space (stored
    // linear in linear colour space); add even when a property of that name and kind exists.
    static constexpr uint32_t kGammaRequest = 1;
    static constexpr uint32_t kForceAdd = 2;

    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    virtual ~ShaderPropertySheet();
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    // Shared ownership: a sheet is made with one reference; the last Release of a sheet made
    // with Create destroys it with its label.
    static ShaderPropertySheet* Create(MemLabelId label);

    // Whether the sheet carries per-draw extra data (a render loop's derived sheet may).
    virtual bool HasPerDrawExtraData() const { return false; }

    void CopyFrom(const ShaderPropertySheet& source);
    // Boundaries and hashes to 0; keepMemory empties the arrays and keeps their storage.
    void Clear(bool keepMemory);
    void Reserve(size_t propertyCount);
    void ReserveValueBytes(size_t bytes);

    // A flag render loops raise around some draws; 1 when made, copied with the sheet.
    uint8_t GetDrawFlag() const { return m_DrawFlag; }
    void SetDrawFlag(uint8_t flag) { m_DrawFlag = flag; }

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
    bool IsGammaFlagged(int32_t index) const { return (GetDescriptor(index) & kGammaFlag) != 0; }
    bool IsCompanion(int32_t index) const { return (GetDescriptor(index) & kCompanionFlag) != 0; }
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
    // The float, respectively vector, property of that name (material getters and animated
    // renderer properties read through these).
    int32_t FindFloat(int32_t name) const { return FindProperty(name, kShaderPropFloat); }
    int32_t FindVector(int32_t name) const { return FindProperty(name, kShaderPropVector); }
    bool HasProperty(int32_t name) const;
    // Byte offset of a texture property's slot, of a float's or of a vector's value; -1 when
    // absent.
    int32_t FindTextureOffset(int32_t name) const;
    int32_t FindFloatOffset(int32_t name) const;
    int32_t FindVectorOffset(int32_t name) const;
    const ShaderTextureSlot* FindTextureSlot(int32_t name) const;
    // The slot of a texture property by absolute index.
    ShaderTextureSlot GetTextureSlot(int32_t index) const;

    // Adds the property (name, kind, array length) after the last of its kind; its value bytes
    // are appended and left uninitialised. -1 (with a logged error) when the length is outside
    // 1..1023 or the value buffer has outgrown the 20-bit offsets.
    int32_t AddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize);
    // Finds the property of that kind, or adds it (also when flags has kForceAdd).
    int32_t GetOrAddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize, uint32_t flags = 0);

    // ---- Setters: each finds or adds a single-value property. kGammaRequest in flags marks
    // the property as a gamma colour for good.
    void SetFloat(int32_t name, float value, uint32_t flags = 0);
    void SetVector(int32_t name, const Vector4f& value, uint32_t flags = 0);
    // One component (0-3); a vector made by this starts from defaultValue.
    void SetVectorComponent(int32_t name, int32_t component, const Vector4f& defaultValue, float value, uint32_t flags = 0);
    void SetMatrix(int32_t name, const Matrix4x4f& value);
    void SetBuffer(int32_t name, int32_t handle);
    // Floats, vectors or matrices: count elements copied from source (zeros without one).
    // A property keeps the length it was made with; longer requests are capped with a
    // warning. Returns the property index, -1 for a count of 0.
    int32_t SetArrayProperty(int32_t name, ShaderPropertyKind kind, const void* source, int32_t count);

    // ---- Textures
    // Binds a texture (null for none) with its ID, dimension, texel size and HDR values.
    void SetTexture(ShaderTexturePropertyName& name, const ShaderTextureSource* texture);
    void SetTextureWithScaleOffset(ShaderTexturePropertyName& name, const ShaderTextureSource* texture,
                                   const Vector2f& scale, const Vector2f& offset);
    // The legacy GUI's form: the ID, width and height the texture reports for GUI drawing
    // stand in for its own ID and device size.
    void SetTextureWithScaleOffset(ShaderTexturePropertyName& name, const ShaderTextureSource* texture, TextureID guiID,
                                   int32_t guiWidth, int32_t guiHeight, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffset(ShaderTexturePropertyName& name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(ShaderTexturePropertyName& name, int32_t component, float value);
    // Binds a raw texture ID; a new slot gets the defaults and no companions.
    void SetTextureFromID(int32_t name, TextureID texture, int32_t dimension, int32_t secondValue);
    // A 2D texture known by ID and sizes (no texture object).
    void SetTexture2DFromID(ShaderTexturePropertyName& name, TextureID texture, int32_t width, int32_t height,
                            float texelSizeX, float texelSizeY);
    // A prepared binding; null (or texture ID 0) clears the slot as with no texture.
    void SetTextureFromSlotData(ShaderTexturePropertyName& name, const ShaderTextureSlotData* data);
    // Copies a whole slot into the found-or-added texture property.
    void SetTextureSlot(int32_t name, const ShaderTextureSlot& slot);
    // Adds a texture property with its companions, optionally with a shader's declared default.
    int32_t AddTextureProperty(ShaderTexturePropertyName& name, const ShaderTextureDefault* declared);
    // Every slot holding this texture gets ID 0 (the texture is being destroyed).
    void ClearTextureID(TextureID texture);

    // ---- Getters (element 0): gamma-flagged values are given back in gamma space.
    float GetFloat(int32_t index) const;
    Vector4f GetVector(int32_t index) const;
    Matrix4x4f GetMatrix(int32_t index) const;

    // ---- Copying between sheets
    // The vector as stored, with the source's gamma and companion flags.
    void CopyVectorProperty(const ShaderPropertySheet& source, int32_t sourceIndex);
    // The source's slot words 0-5 and its companions' vectors.
    void CopyTextureProperty(ShaderTexturePropertyName& name, const ShaderPropertySheet& source);

    // ---- Hashing and the flat form (the block a sheet travels to the render thread in)
    int32_t ComputeHash();
    int32_t GetFullHash() const { return m_FullHash; }
    int32_t GetLayoutHash() const { return m_LayoutHash; }
    size_t GetFlatSize() const;
    void WriteFlat(void* destination) const;
    // Makes this sheet borrow the block's arrays (the block must outlive the sheet's use of
    // them). False, with the sheet left empty, for a block that is not a flat sheet.
    bool ReadFlatInPlace(const void* block, size_t size);

private:
    // Writes a companion vector through its stored index, adding it (flagged) when absent.
    void WriteCompanion(int32_t slotOffset, int32_t ShaderTextureSlot::*index, int32_t& companionName,
                        int32_t textureName, const char* suffix, const Vector4f& value);
    void WriteTextureCompanions(ShaderTexturePropertyName& name, int32_t slotOffset, const Vector4f& texelSize,
                                const Vector4f& hdr);
    int32_t FindOrAddTextureSlot(ShaderTexturePropertyName& name);
    // SetTexture with the ID and texel size given (the texture's own when null).
    void BindTexture(ShaderTexturePropertyName& name, const ShaderTextureSource* texture, const TextureID* id,
                     const Vector4f* texelSize);
    ShaderTextureSlot ReadSlot(int32_t offset) const;
    void WriteSlot(int32_t offset, const ShaderTextureSlot& slot);
    void StoreVector(int32_t index, const Vector4f& value);

    int32_t m_KindBegin[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t, 16> m_Values;
    int32_t m_FullHash = 0;
    int32_t m_LayoutHash = 0;
    uint8_t m_DrawFlag = 1;
};

// Gamma-space colour values to linear and back, as the sheets store gamma-flagged values.
float ShaderGammaToLinear(float value);
float ShaderLinearToGamma(float value);
// Whether the project renders in linear colour space (player settings' active colour space 1).
bool IsShaderLinearColorSpace();
