/*
 * Stores shader properties in parallel arrays: names and descriptors are grouped by kind, with
 * m_KindBegin marking where each group starts, while value bytes are appended in the order
 * properties are added. A descriptor packs the value's offset, array length and flags, so an
 * insertion shifts indices but leaves offsets alone. Setters find or add an entry and then write
 * its bytes; texture setters also maintain companion vectors that the texture's slot refers to by
 * position. Hashes are refreshed only by ComputeHash, which therefore has to run after changes and
 * before WriteFlat saves them.
 */
#include "gfx/shaderprops/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#include <string>
#include <xxhash.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "player/settings/PlayerSettings.h"

namespace
{
// Bytes per element, indexed by ShaderPropertyKind, so the order has to follow that enum.
const uint32_t kElementSizes[kShaderPropKindCount] = {4, 16, 64, sizeof(ShaderTextureSlot), 4};
// Indexed by the dimension number, with 6 the last valid entry; used only in error messages.
const char* const kTextureDimensionNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
// The layout is 1/width, 1/height, width, height, so no texture reads as one of 1 by 1.
const Vector4f kNoTexelSize(1, 1, 1, 1);
// The HDR decode values of no texture (usage 0, gamma).
const Vector4f kNoTextureHDR(1, 1, 0, 0);
const Vector4f kDefaultScaleOffset(1, 1, 0, 0);
// Both hashes start from this seed. Changing it makes new hashes differ from those already saved
// in flat blocks, which ReadFlatInPlace takes over without recomputing.
const uint32_t kHashSeed = 0x8f37154bu;

const char* TextureDimensionName(int32_t dimension)
{
    return dimension >= 0 && dimension <= 6 ? kTextureDimensionNames[dimension] : "NONE";
}

float SnapScale(float v)
{
    return std::fabs(v - 1.0f) <= 1e-6f ? 1.0f : v;
}
}

// Follows the sRGB curve up to 1 and a plain 2.2 power above it, so 0.5 gives about 0.214 and 2
// gives about 4.59. Negative input takes the linear segment and stays negative.
float ShaderGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    // Exactly 1 skips pow, so full intensity is stored without rounding error.
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

// Undoes ShaderGammaToLinear for values from zero up, to within float rounding. The exponents are
// 1/2.4 and 1/2.2, and negative input becomes 0.
float ShaderLinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666666f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// Without player settings the answer is false, so no conversion takes place. Setters ask at write
// time and getters at read time, so a gamma-flagged value comes back as it was set only while the
// color space stays the same.
bool IsShaderLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->m_ActiveColorSpace == 1;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Names(label), m_Descriptors(label), m_Values(label)
{
}

// The base is built from the label alone, so nothing of the source's ThreadSharedObject part is
// carried over. The hashes are copied as they stand, not recomputed.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : ThreadSharedObject<ShaderPropertySheet>(label)
    , m_Names(source.m_Names, label)
    , m_Descriptors(source.m_Descriptors, label)
    , m_Values(source.m_Values, label)
    , m_FullHash(source.m_FullHash)
    , m_LayoutHash(source.m_LayoutHash)
    , m_DrawFlag(source.m_DrawFlag)
{
    std::memcpy(m_KindBegin, source.m_KindBegin, sizeof(m_KindBegin));
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelId label)
{
    return TOLVA_NEW(ShaderPropertySheet, label)(label);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Assigning a sheet to itself has nothing to do, and memcpy must not be given overlapping
    // ranges.
    if (this == &source)
        return;
    std::memcpy(m_KindBegin, source.m_KindBegin, sizeof(m_KindBegin));
    m_Names = source.m_Names;
    m_Descriptors = source.m_Descriptors;
    m_Values = source.m_Values;
    m_FullHash = source.m_FullHash;
    m_LayoutHash = source.m_LayoutHash;
    m_DrawFlag = source.m_DrawFlag;
}

// Drops all properties and zeroes the hashes but leaves m_DrawFlag as it was. With keepMemory the
// arrays are only emptied, which suits a sheet that is about to be refilled.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_KindBegin, 0, sizeof(m_KindBegin));
    m_FullHash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_Values.clear_dealloc();
    }
}

// Makes room for names and descriptors only. Value bytes depend on kinds and array lengths, so
// ReserveValueBytes handles them separately.
void ShaderPropertySheet::Reserve(size_t propertyCount)
{
    m_Names.reserve(propertyCount);
    m_Descriptors.reserve(propertyCount);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    m_Values.reserve(bytes);
}

uint32_t ShaderPropertySheet::GetElementSize(ShaderPropertyKind kind)
{
    return kind >= 0 && kind < kShaderPropKindCount ? kElementSizes[kind] : 0;
}

// Walks the boundaries until the next one lies past the index, stepping over empty kinds. With
// boundaries 0, 2, 5, 5, 6, 6, index 2 is kind 1, and index 5 is kind 3 because kind 2 is empty.
// The index is not checked: one past the end yields the last kind.
ShaderPropertyKind ShaderPropertySheet::GetKindOfIndex(int32_t index) const
{
    int kind = 0;
    while (kind < kShaderPropKindCount - 1 && index >= m_KindBegin[kind + 1])
        ++kind;
    return ShaderPropertyKind(kind);
}

// Scans only the kind's own range, so one name may exist under several kinds. If a name was added
// twice with kForceAdd, the earlier entry wins, because additions go to the end of the range.
int32_t ShaderPropertySheet::FindProperty(int32_t name, ShaderPropertyKind kind) const
{
    if (kind < 0 || kind >= kShaderPropKindCount)
        return -1;
    for (int32_t i = m_KindBegin[kind]; i < m_KindBegin[kind + 1]; ++i)
    {
        if (m_Names[size_t(i)] == name)
            return i;
    }
    return -1;
}

bool ShaderPropertySheet::HasProperty(int32_t name) const
{
    for (int32_t id : m_Names)
    {
        if (id == name)
            return true;
    }
    return false;
}

namespace
{
// Returns a byte offset, which stays valid when properties are added later, whereas an index may
// shift. A missing name gives -1.
int32_t FindValueOffset(const ShaderPropertySheet& sheet, int32_t name, ShaderPropertyKind kind)
{
    const int32_t index = sheet.FindProperty(name, kind);
    return index < 0 ? -1 : int32_t(sheet.GetValueOffset(index));
}
} // namespace

int32_t ShaderPropertySheet::FindTextureOffset(int32_t name) const { return FindValueOffset(*this, name, kShaderPropTexture); }
int32_t ShaderPropertySheet::FindFloatOffset(int32_t name) const { return FindValueOffset(*this, name, kShaderPropFloat); }
int32_t ShaderPropertySheet::FindVectorOffset(int32_t name) const { return FindValueOffset(*this, name, kShaderPropVector); }

// The pointer leads into m_Values and goes stale once a new property makes that array move.
const ShaderTextureSlot* ShaderPropertySheet::FindTextureSlot(int32_t name) const
{
    const int32_t offset = FindTextureOffset(name);
    return offset < 0 ? nullptr : reinterpret_cast<const ShaderTextureSlot*>(m_Values.data() + offset);
}

ShaderTextureSlot ShaderPropertySheet::GetTextureSlot(int32_t index) const
{
    return ReadSlot(int32_t(GetValueOffset(index)));
}

// Returns a copy, so changes to it take effect only through WriteSlot.
ShaderTextureSlot ShaderPropertySheet::ReadSlot(int32_t offset) const
{
    ShaderTextureSlot slot;
    std::memcpy(&slot, m_Values.data() + offset, sizeof(slot));
    return slot;
}

void ShaderPropertySheet::WriteSlot(int32_t offset, const ShaderTextureSlot& slot)
{
    std::memcpy(m_Values.data() + offset, &slot, sizeof(slot));
}

int32_t ShaderPropertySheet::AddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize)
{
    // The descriptor holds the length in 10 bits and the offset in 20: a value past either
    // would land in the neighbouring bits and misplace every later read.
    if (arraySize < 1 || arraySize > kMaxArraySize)
    {
        ErrorStringMsg("Shader property '%s' cannot be added: array size %d is outside 1 to %d",
                       FastPropertyName::GetName(name), arraySize, kMaxArraySize);
        return -1;
    }
    // New values go at the end of the byte array, so existing offsets never change.
    const size_t offset = m_Values.size();
    if (offset > kValueOffsetMask)
    {
        ErrorStringMsg("Shader property '%s' cannot be added: the sheet's values pass %u bytes",
                       FastPropertyName::GetName(name), kValueOffsetMask + 1);
        return -1;
    }
    // The position is the end of the kind's range and must be read before the loop below moves
    // that boundary. With boundaries 0, 2, 5, 5, 6, 6, a new entry of kind 1 goes in at 5 and the
    // boundaries become 0, 2, 6, 6, 7, 7.
    const int32_t at = kind >= 0 && kind < kShaderPropKindCount ? m_KindBegin[kind + 1] : m_KindBegin[kShaderPropKindCount];
    const int firstBoundary = kind >= 0 && kind < kShaderPropKindCount ? kind + 1 : kShaderPropKindCount;
    for (int k = firstBoundary; k <= kShaderPropKindCount; ++k)
        ++m_KindBegin[k];
    // Names and descriptors are inserted at the same position to stay parallel. Entries from there
    // on move up by one, so indices that callers hold for them are out of date.
    m_Names.insert(m_Names.begin() + at, name);
    // Offset and length share one word, and the flag bits start out clear.
    m_Descriptors.insert(m_Descriptors.begin() + at, uint32_t(offset) | (uint32_t(arraySize) << kArraySizeShift));
    // The new bytes are uninitialized, so the caller has to write the value before anything reads
    // or hashes it. An array of three matrices adds 192 bytes.
    m_Values.resize_uninitialized(offset + size_t(arraySize) * GetElementSize(kind));
    return at;
}

// arraySize counts only when the entry is added; an existing property keeps its length. kForceAdd
// skips the search, which saves time but creates a duplicate if the name is already there.
int32_t ShaderPropertySheet::GetOrAddProperty(int32_t name, ShaderPropertyKind kind, int32_t arraySize, uint32_t flags)
{
    if ((flags & kForceAdd) == 0)
    {
        const int32_t index = FindProperty(name, kind);
        if (index >= 0)
            return index;
    }
    return AddProperty(name, kind, arraySize);
}

void ShaderPropertySheet::SetFloat(int32_t name, float value, uint32_t flags)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropFloat, 1);
    if (index < 0)
        return;
    // The flag stays on the property, so later calls without kGammaRequest still convert. It has
    // to be set before the test below for the first call to convert as well.
    if (flags & kGammaRequest)
        m_Descriptors[size_t(index)] |= kGammaFlag;
    if (IsGammaFlagged(index) && IsShaderLinearColorSpace())
        value = ShaderGammaToLinear(value);
    std::memcpy(GetValueData(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(int32_t name, const Vector4f& value, uint32_t flags)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropVector, 1);
    if (index < 0)
        return;
    if (flags & kGammaRequest)
        m_Descriptors[size_t(index)] |= kGammaFlag;
    // Only x, y and z are converted; w, the alpha of a color, is stored as given.
    Vector4f stored = value;
    if (IsGammaFlagged(index) && IsShaderLinearColorSpace())
    {
        stored.x = ShaderGammaToLinear(value.x);
        stored.y = ShaderGammaToLinear(value.y);
        stored.z = ShaderGammaToLinear(value.z);
    }
    StoreVector(index, stored);
}

void ShaderPropertySheet::SetVectorComponent(int32_t name, int32_t component, const Vector4f& defaultValue, float value,
                                             uint32_t flags)
{
    // The component is used as an offset from x, so anything outside 0 to 3 would write past the
    // vector.
    if (component < 0 || component > 3)
        return;
    const bool linear = IsShaderLinearColorSpace();
    Vector4f start = defaultValue;
    // An existing vector is loaded as raw bytes, not through GetVector, because its components are
    // already in stored form.
    const int32_t existing = FindProperty(name, kShaderPropVector);
    if (existing >= 0)
    {
        std::memcpy(&start, GetValueData(existing), sizeof(start));
    }
    else if (component != 3 && (flags & kGammaRequest) && linear)
    {
        start.x = ShaderGammaToLinear(start.x);
        start.y = ShaderGammaToLinear(start.y);
        start.z = ShaderGammaToLinear(start.z);
    }
    const int32_t index = existing >= 0 ? existing : AddProperty(name, kShaderPropVector, 1);
    if (index < 0)
        return;
    if (flags & kGammaRequest)
        m_Descriptors[size_t(index)] |= kGammaFlag;
    // Only the incoming component is converted. Running the others through again would darken
    // them: 0.5 is stored as about 0.214, and a second pass would make that about 0.038.
    if (component != 3 && IsGammaFlagged(index) && linear)
        value = ShaderGammaToLinear(value);
    (&start.x)[component] = value;
    StoreVector(index, start);
}

// Writes the bytes as given; any color conversion is the caller's job.
void ShaderPropertySheet::StoreVector(int32_t index, const Vector4f& value)
{
    std::memcpy(GetValueData(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(int32_t name, const Matrix4x4f& value)
{
    // If the name already holds an array, only its first matrix is replaced.
    const int32_t index = GetOrAddProperty(name, kShaderPropMatrix, 1);
    if (index >= 0)
        std::memcpy(GetValueData(index), value.m_Data, sizeof(value.m_Data));
}

void ShaderPropertySheet::SetBuffer(int32_t name, int32_t handle)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropBuffer, 1);
    if (index >= 0)
        std::memcpy(GetValueData(index), &handle, sizeof(handle));
}

int32_t ShaderPropertySheet::SetArrayProperty(int32_t name, ShaderPropertyKind kind, const void* source, int32_t count)
{
    // The range test relies on the kinds from float to matrix being adjacent in the enum; textures
    // and buffers are refused.
    if (count <= 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return -1;
    if (count > kMaxArraySize)
    {
        WarningStringMsg("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                         FastPropertyName::GetName(name), count, kMaxArraySize);
        // Capped before the lookup, because AddProperty rejects longer arrays outright.
        count = kMaxArraySize;
    }
    const int32_t index = GetOrAddProperty(name, kind, count);
    if (index < 0)
        return -1;
    // An array keeps the length it was first added with. After a first call with 4 elements, a
    // call with 10 stores the first 4 and warns, and a call with 2 replaces the first 2 and leaves
    // the others unchanged.
    const int32_t existing = GetArraySize(index);
    if (existing < count)
    {
        WarningStringMsg("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                         FastPropertyName::GetName(name), count, existing);
        count = existing;
    }
    const size_t bytes = size_t(count) * GetElementSize(kind);
    // A null source zeroes the elements, which also initializes a newly added array. Given data is
    // stored without color conversion.
    if (source != nullptr)
        std::memcpy(GetValueData(index), source, bytes);
    else
        std::memset(GetValueData(index), 0, bytes);
    return index;
}

// ---- Textures

void ShaderPropertySheet::WriteCompanion(int32_t slotOffset, int32_t ShaderTextureSlot::*member, int32_t& companionName,
                                         int32_t textureName, const char* suffix, const Vector4f& value)
{
    // The slot remembers where its companion vector sits, so the usual update needs no search by
    // name.
    ShaderTextureSlot slot = ReadSlot(slotOffset);
    const int32_t relative = slot.*member;
    // The index counts from the start of the vector range, and a negative one means no companion
    // is linked yet.
    if (relative >= 0 && relative < GetKindCount(kShaderPropVector))
    {
        StoreVector(GetKindBegin(kShaderPropVector) + relative, value);
        return;
    }
    // The name is built once, such as "_Foo_ST" for a texture "_Foo", and kept in the caller's
    // name object for later calls.
    if (companionName == -1)
    {
        const std::string text = std::string(FastPropertyName::GetName(textureName)) + suffix;
        companionName = GetPropertyID(text.c_str());
    }
    // Adding a vector moves the texture range but not the slot's bytes.
    const int32_t index = GetOrAddProperty(companionName, kShaderPropVector, 1);
    if (index < 0)
        return;
    m_Descriptors[size_t(index)] |= kCompanionFlag;
    StoreVector(index, value);
    slot = ReadSlot(slotOffset);
    // A relative position survives later additions. With vectors starting at 2, a companion at
    // index 5 is stored as 3; adding a float moves the start to 3 and the companion to 6, and 3
    // still leads to it. New vectors join at the end of the range and disturb nothing before them.
    slot.*member = index - GetKindBegin(kShaderPropVector);
    WriteSlot(slotOffset, slot);
}

void ShaderPropertySheet::WriteTextureCompanions(ShaderTexturePropertyName& name, int32_t slotOffset,
                                                 const Vector4f& texelSize, const Vector4f& hdr)
{
    WriteCompanion(slotOffset, &ShaderTextureSlot::texelSizeIndex, name.texelSize, name.name, "_TexelSize", texelSize);
    WriteCompanion(slotOffset, &ShaderTextureSlot::hdrIndex, name.hdr, name.name, "_HDR", hdr);
}

int32_t ShaderPropertySheet::AddTextureProperty(ShaderTexturePropertyName& name, const ShaderTextureDefault* declared)
{
    const int32_t index = AddProperty(name.name, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    // The offset is kept in place of the index because the companions added below push the texture
    // range along.
    const int32_t offset = int32_t(GetValueOffset(index));
    ShaderTextureSlot slot;
    if (declared != nullptr)
    {
        slot.declaredDimension = declared->dimension;
        if (declared->defaultTextureName != nullptr && declared->defaultTextureName[0] != '\0')
            slot.defaultTextureName = GetPropertyID(declared->defaultTextureName);
    }
    // AddProperty left these bytes uninitialized and WriteCompanion reads the slot back, so the
    // slot has to be written first.
    WriteSlot(offset, slot);
    WriteCompanion(offset, &ShaderTextureSlot::scaleOffsetIndex, name.scaleOffset, name.name, "_ST", kDefaultScaleOffset);
    WriteTextureCompanions(name, offset, kNoTexelSize, kNoTextureHDR);
    // Looked up again because each new companion moved the entry: a texture added at index 5 sits
    // at 8 after three new vectors.
    return FindProperty(name.name, kShaderPropTexture);
}

// Returns a byte offset, not an index, so callers can go on using it while companions are being
// added. It is -1 when the property could not be added.
int32_t ShaderPropertySheet::FindOrAddTextureSlot(ShaderTexturePropertyName& name)
{
    const int32_t offset = FindTextureOffset(name.name);
    if (offset >= 0)
        return offset;
    return AddTextureProperty(name, nullptr) < 0 ? -1 : FindTextureOffset(name.name);
}

void ShaderPropertySheet::SetTexture(ShaderTexturePropertyName& name, const ShaderTextureSource* texture)
{
    BindTexture(name, texture, nullptr, nullptr);
}

void ShaderPropertySheet::BindTexture(ShaderTexturePropertyName& name, const ShaderTextureSource* texture, const TextureID* id,
                                      const Vector4f* givenTexelSize)
{
    // A texture that cannot be sampled is handled as null, which unbinds the slot.
    if (texture != nullptr && texture->IsShaderTextureUnsampleable())
        texture = nullptr;
    const int32_t offset = FindOrAddTextureSlot(name);
    if (offset < 0)
        return;
    // Starting from the stored slot preserves the declared dimension, the default texture name and
    // the companion links.
    ShaderTextureSlot slot = ReadSlot(offset);
    Vector4f texelSize = kNoTexelSize;
    Vector4f hdr = kNoTextureHDR;
    if (texture != nullptr)
    {
        slot.textureID = id != nullptr ? id->m_ID : texture->GetShaderTextureID().m_ID;
        slot.dimension = texture->GetShaderTextureDimension();
        slot.secondValue = texture->GetShaderTextureSecondValue();
        slot.multisampled = texture->IsShaderTextureMultisampled() ? 1 : 0;
        // Declared dimension 1 accepts every texture. A mismatch is only logged and the texture is
        // stored anyway; LookupTextureForBinding later passes over one that does not fit the
        // sampler.
        if (slot.declaredDimension != 1 && slot.declaredDimension != slot.dimension &&
            (slot.textureID != 0 || slot.dimension != 0))
        {
            ErrorStringMsg("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           TextureDimensionName(slot.dimension), TextureDimensionName(slot.declaredDimension),
                           FastPropertyName::GetName(name.name));
        }
        // Size and HDR values are read from the texture now, so a later change to it shows only
        // after it is set again.
        texelSize = givenTexelSize != nullptr ? *givenTexelSize : texture->GetShaderTexelSize();
        hdr = texture->GetShaderHDRDecodeValues(IsShaderLinearColorSpace());
    }
    else
    {
        slot.textureID = 0;
        slot.dimension = 0;
        slot.secondValue = 0;
        slot.multisampled = 0;
    }
    // Written before the companions, since WriteCompanion may update links in the stored slot.
    // Writing this local copy afterwards would put the old links back.
    WriteSlot(offset, slot);
    WriteTextureCompanions(name, offset, texelSize, hdr);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(ShaderTexturePropertyName& name, const ShaderTextureSource* texture,
                                                    const Vector2f& scale, const Vector2f& offset)
{
    // The texture goes first, so the slot already exists when scale and offset are written.
    SetTexture(name, texture);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(ShaderTexturePropertyName& name, const ShaderTextureSource* texture,
                                                    TextureID guiID, int32_t guiWidth, int32_t guiHeight,
                                                    const Vector2f& scale, const Vector2f& offset)
{
    // Sizes below 1 count as 1, which keeps the divisions finite. A size of 256 by 128 gives
    // 0.00390625, 0.0078125, 256, 128.
    const float width = float(guiWidth > 0 ? guiWidth : 1);
    const float height = float(guiHeight > 0 ? guiHeight : 1);
    const Vector4f texelSize(1.0f / width, 1.0f / height, width, height);
    // The given ID and size replace the texture's own, but only when a texture is passed; with
    // null, BindTexture ignores both and unbinds.
    BindTexture(name, texture, &guiID, &texelSize);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureScaleOffset(ShaderTexturePropertyName& name, const Vector2f& scale, const Vector2f& offset)
{
    const int32_t slotOffset = FindOrAddTextureSlot(name);
    if (slotOffset < 0)
        return;
    // Scales a hair from one and offsets a hair from zero are stored exact, so materials that
    // differ only by such noise hash alike.
    Vector4f value(scale.x, scale.y, offset.x, offset.y);
    // Both scales must be near one before either is snapped, so a scale of 1.0000005 and 2 is
    // stored as given. The offsets below follow the same rule around zero.
    if (std::fabs(scale.x - 1.0f) <= 1e-6f && std::fabs(scale.y - 1.0f) <= 1e-6f)
    {
        value.x = SnapScale(scale.x);
        value.y = SnapScale(scale.y);
    }
    if (std::fabs(offset.x) <= 1e-6f && std::fabs(offset.y) <= 1e-6f)
    {
        value.z = 0.0f;
        value.w = 0.0f;
    }
    WriteCompanion(slotOffset, &ShaderTextureSlot::scaleOffsetIndex, name.scaleOffset, name.name, "_ST", value);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(ShaderTexturePropertyName& name, int32_t component, float value)
{
    // Components 0 and 1 are the scale, 2 and 3 the offset.
    if (component < 0 || component > 3)
        return;
    // Used when the texture or its companion is missing: setting component 2 to 0.5 then stores 1,
    // 1, 0.5, 0, and the call at the end adds what is needed.
    Vector4f current = kDefaultScaleOffset;
    const int32_t slotOffset = FindTextureOffset(name.name);
    if (slotOffset >= 0)
    {
        const ShaderTextureSlot slot = ReadSlot(slotOffset);
        if (slot.scaleOffsetIndex >= 0 && slot.scaleOffsetIndex < GetKindCount(kShaderPropVector))
            current = GetVector(GetKindBegin(kShaderPropVector) + slot.scaleOffsetIndex);
    }
    (&current.x)[component] = value;
    SetTextureScaleOffset(name, Vector2f(current.x, current.y), Vector2f(current.z, current.w));
}

// Changes only the ID, dimension and second value. No companion vectors are created or updated,
// and the multisampled state stays as it was.
void ShaderPropertySheet::SetTextureFromID(int32_t name, TextureID texture, int32_t dimension, int32_t secondValue)
{
    int32_t index = FindProperty(name, kShaderPropTexture);
    if (index < 0)
    {
        index = AddProperty(name, kShaderPropTexture, 1);
        if (index < 0)
            return;
        // The new entry's bytes are uninitialized, so a default slot is stored before the read
        // below.
        WriteSlot(int32_t(GetValueOffset(index)), ShaderTextureSlot());
    }
    const int32_t offset = int32_t(GetValueOffset(index));
    ShaderTextureSlot slot = ReadSlot(offset);
    slot.textureID = texture.m_ID;
    slot.dimension = dimension;
    slot.secondValue = secondValue;
    WriteSlot(offset, slot);
}

void ShaderPropertySheet::SetTexture2DFromID(ShaderTexturePropertyName& name, TextureID texture, int32_t width,
                                             int32_t height, float texelSizeX, float texelSizeY)
{
    const int32_t offset = FindOrAddTextureSlot(name);
    if (offset < 0)
        return;
    ShaderTextureSlot slot = ReadSlot(offset);
    slot.textureID = texture.m_ID;
    // ID 0 unbinds: the dimension becomes 0 and the texel size returns to that of no texture,
    // whatever sizes were passed.
    slot.dimension = texture.m_ID != 0 ? 2 : 0;
    WriteSlot(offset, slot);
    const Vector4f texelSize =
        texture.m_ID != 0 ? Vector4f(texelSizeX, texelSizeY, float(width), float(height)) : kNoTexelSize;
    WriteTextureCompanions(name, offset, texelSize, kNoTextureHDR);
}

void ShaderPropertySheet::SetTextureFromSlotData(ShaderTexturePropertyName& name, const ShaderTextureSlotData* data)
{
    const int32_t offset = FindOrAddTextureSlot(name);
    if (offset < 0)
        return;
    ShaderTextureSlot slot = ReadSlot(offset);
    // Null data and a texture ID of 0 are handled alike. Both reset the slot's texture fields and
    // its size and HDR companions, while scale and offset keep their values.
    const bool bound = data != nullptr && data->texture.m_ID != 0;
    slot.textureID = bound ? data->texture.m_ID : 0;
    slot.dimension = bound ? data->dimension : 0;
    slot.secondValue = bound ? data->secondValue : 0;
    slot.multisampled = bound ? data->multisampled : 0;
    WriteSlot(offset, slot);
    WriteTextureCompanions(name, offset, bound ? data->texelSize : kNoTexelSize, bound ? data->hdr : kNoTextureHDR);
}

// Stores the slot unchanged, companion links included, so those links must be relative to this
// sheet's own vector range.
void ShaderPropertySheet::SetTextureSlot(int32_t name, const ShaderTextureSlot& slot)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropTexture, 1);
    if (index >= 0)
        WriteSlot(int32_t(GetValueOffset(index)), slot);
}

// Unbinds the texture wherever it occurs but clears only the ID, leaving dimension and companions
// alone. A sampler lookup can then use the slot's declared default.
void ShaderPropertySheet::ClearTextureID(TextureID texture)
{
    for (int32_t i = GetKindBegin(kShaderPropTexture); i < GetKindEnd(kShaderPropTexture); ++i)
    {
        const int32_t offset = int32_t(GetValueOffset(i));
        ShaderTextureSlot slot = ReadSlot(offset);
        if (slot.textureID == texture.m_ID)
        {
            slot.textureID = 0;
            WriteSlot(offset, slot);
        }
    }
}

// ---- Getters

float ShaderPropertySheet::GetFloat(int32_t index) const
{
    float value;
    std::memcpy(&value, GetValueData(index), sizeof(value));
    // Gives back the value in gamma form. Code that reads GetValueData directly, such as the
    // property lookups for draws, gets the stored linear value.
    if (IsGammaFlagged(index) && IsShaderLinearColorSpace())
        value = ShaderLinearToGamma(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVector(int32_t index) const
{
    Vector4f value;
    std::memcpy(&value, GetValueData(index), sizeof(value));
    if (IsGammaFlagged(index) && IsShaderLinearColorSpace())
    {
        value.x = ShaderLinearToGamma(value.x);
        value.y = ShaderLinearToGamma(value.y);
        value.z = ShaderLinearToGamma(value.z);
    }
    return value;
}

Matrix4x4f ShaderPropertySheet::GetMatrix(int32_t index) const
{
    Matrix4x4f value;
    std::memcpy(value.m_Data, GetValueData(index), sizeof(value.m_Data));
    return value;
}

// ---- Copying between sheets

void ShaderPropertySheet::CopyVectorProperty(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    // Copies one vector; if the source is an array, that is its first element.
    const int32_t index = GetOrAddProperty(source.GetName(sourceIndex), kShaderPropVector, 1);
    if (index < 0)
        return;
    // The bytes are copied in stored form. Going through GetVector and SetVector would convert a
    // gamma-flagged color twice for nothing.
    std::memcpy(GetValueData(index), source.GetValueData(sourceIndex), sizeof(Vector4f));
    // Flags are only added, so one already set on the destination remains.
    m_Descriptors[size_t(index)] |= source.GetDescriptor(sourceIndex) & (kGammaFlag | kCompanionFlag);
}

void ShaderPropertySheet::CopyTextureProperty(ShaderTexturePropertyName& name, const ShaderPropertySheet& source)
{
    const int32_t sourceOffset = source.FindTextureOffset(name.name);
    if (sourceOffset < 0)
        return;
    const ShaderTextureSlot from = source.ReadSlot(sourceOffset);
    const int32_t index = GetOrAddProperty(name.name, kShaderPropTexture, 1);
    if (index < 0)
        return;
    const int32_t offset = int32_t(GetValueOffset(index));
    ShaderTextureSlot slot = from;
    // The links count from the start of the source's vector range and mean nothing in this sheet,
    // so they are cleared and rebuilt one by one below.
    slot.scaleOffsetIndex = -1;
    slot.texelSizeIndex = -1;
    slot.hdrIndex = -1;
    WriteSlot(offset, slot);
    int32_t ShaderTextureSlot::*const members[3] = {&ShaderTextureSlot::scaleOffsetIndex, &ShaderTextureSlot::texelSizeIndex,
                                                    &ShaderTextureSlot::hdrIndex};
    for (int32_t ShaderTextureSlot::*member : members)
    {
        const int32_t relative = from.*member;
        if (relative < 0 || relative >= source.GetKindCount(kShaderPropVector))
            continue;
        const int32_t sourceIndex = source.GetKindBegin(kShaderPropVector) + relative;
        CopyVectorProperty(source, sourceIndex);
        // If the vector could not be added, the lookup gives -1 and the link stays negative, which
        // counts as no companion.
        const int32_t copied = FindProperty(source.GetName(sourceIndex), kShaderPropVector);
        // The slot is found by offset, which still holds after the vector just copied has moved
        // the texture's index.
        slot = ReadSlot(offset);
        slot.*member = copied - GetKindBegin(kShaderPropVector);
        WriteSlot(offset, slot);
    }
}

// ---- Hashing and the flat form

int32_t ShaderPropertySheet::ComputeHash()
{
    if (IsEmpty())
    {
        m_FullHash = 0;
        m_LayoutHash = 0;
        return 0;
    }
    // Each hash seeds the next: names, then descriptors, then values. The layout hash therefore
    // ignores value changes, while the full hash covers everything. Descriptors contain offsets,
    // so the same properties added in another order can hash differently.
    const uint32_t names = XXH32(m_Names.data(), m_Names.size() * sizeof(int32_t), kHashSeed);
    const uint32_t layout = XXH32(m_Descriptors.data(), m_Descriptors.size() * sizeof(uint32_t), names);
    m_LayoutHash = int32_t(layout);
    m_FullHash = int32_t(XXH32(m_Values.data(), m_Values.size(), layout));
    return m_FullHash;
}

// The 32 bytes are six boundaries of 4 bytes and two hashes of 4. One float and one vector take 20
// value bytes, 16 for names and descriptors, and these 32, which makes 68.
size_t ShaderPropertySheet::GetFlatSize() const
{
    return m_Values.size() + 4 * (m_Names.size() + m_Descriptors.size()) + 32;
}

// The destination must hold GetFlatSize bytes. The order written here is the one ReadFlatInPlace
// expects, so the two have to change together.
void ShaderPropertySheet::WriteFlat(void* destination) const
{
    uint8_t* p = static_cast<uint8_t*>(destination);
    std::memcpy(p, m_KindBegin, sizeof(m_KindBegin));
    p += sizeof(m_KindBegin);
    std::memcpy(p, m_Names.data(), m_Names.size() * sizeof(int32_t));
    p += m_Names.size() * sizeof(int32_t);
    std::memcpy(p, m_Descriptors.data(), m_Descriptors.size() * sizeof(uint32_t));
    p += m_Descriptors.size() * sizeof(uint32_t);
    std::memcpy(p, m_Values.data(), m_Values.size());
    p += m_Values.size();
    // The hashes are saved as last computed; changes made since then are not reflected in them.
    std::memcpy(p, &m_FullHash, sizeof(m_FullHash));
    std::memcpy(p + 4, &m_LayoutHash, sizeof(m_LayoutHash));
}

// Takes over a block in WriteFlat's layout without copying its arrays, so the block must outlive
// the sheet's use of them. Every failure returns false and leaves the sheet empty.
bool ShaderPropertySheet::ReadFlatInPlace(const void* block, size_t size)
{
    Clear(false);
    const uint8_t* p = static_cast<const uint8_t*>(block);
    int32_t boundaries[kShaderPropKindCount + 1];
    if (block == nullptr || size < 32)
        return false;
    // Read into a local array, so m_KindBegin changes only once the boundaries have been checked.
    std::memcpy(boundaries, p, sizeof(boundaries));
    if (boundaries[0] != 0)
        return false;
    // Starting at 0 and never falling, the boundaries cannot give any kind a negative count.
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        if (boundaries[k + 1] < boundaries[k])
            return false;
    }
    // Widened to 64 bits so that the size check cannot wrap. Each property needs 4 bytes of name
    // and 4 of descriptor, so two properties need at least 48 bytes.
    const uint64_t count = uint64_t(boundaries[kShaderPropKindCount]);
    if (32 + 8 * count > size)
        return false;
    std::memcpy(m_KindBegin, boundaries, sizeof(boundaries));
    // The arrays borrow the block; the sheet never writes through them.
    int32_t* names = reinterpret_cast<int32_t*>(const_cast<uint8_t*>(p + 24));
    uint32_t* descriptors = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p + 24 + 4 * count));
    uint8_t* values = const_cast<uint8_t*>(p + 24 + 8 * count);
    // Values fill whatever lies between the descriptors and the two closing hashes. In a 68-byte
    // block with two properties, names start at 24, descriptors at 32, values at 40 and hashes at
    // 60.
    uint8_t* valuesEnd = const_cast<uint8_t*>(p + size - 8);
    m_Names.assign_external(names, names + count);
    m_Descriptors.assign_external(descriptors, descriptors + count);
    m_Values.assign_external(values, valuesEnd);
    std::memcpy(&m_FullHash, p + size - 8, sizeof(m_FullHash));
    std::memcpy(&m_LayoutHash, p + size - 4, sizeof(m_LayoutHash));
    // Every value must lie inside the block's value bytes.
    for (int32_t i = 0; i < int32_t(count); ++i)
    {
        // The sum is done in 64 bits, and the element size comes from the kind, which is why the
        // boundaries had to be stored first.
        const uint64_t end = uint64_t(GetValueOffset(i)) + uint64_t(GetArraySize(i)) * GetElementSize(GetKindOfIndex(i));
        if (end > m_Values.size())
        {
            // Lets go of the borrowed arrays, so no entry of a rejected block stays reachable.
            Clear(false);
            return false;
        }
    }
    return true;
}
