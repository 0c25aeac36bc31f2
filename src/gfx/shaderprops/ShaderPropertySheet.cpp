#include "gfx/shaderprops/ShaderPropertySheet.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
const uint32_t kElementSizes[kShaderPropKindCount] = {4, 16, 64, sizeof(ShaderTextureSlot), 4};
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label) : m_Names(label), m_Descriptors(label), m_Values(label) {}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source)
    : m_Names(source.m_Names, label), m_Descriptors(source.m_Descriptors, label), m_Values(source.m_Values, label)
{
    std::memcpy(m_KindBegin, source.m_KindBegin, sizeof(m_KindBegin));
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    if (this == &source)
        return;
    std::memcpy(m_KindBegin, source.m_KindBegin, sizeof(m_KindBegin));
    m_Names = source.m_Names;
    m_Descriptors = source.m_Descriptors;
    m_Values = source.m_Values;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_KindBegin, 0, sizeof(m_KindBegin));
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

ShaderPropertyKind ShaderPropertySheet::GetKindOfIndex(int32_t index) const
{
    int kind = 0;
    while (kind < kShaderPropKindCount - 1 && index >= m_KindBegin[kind + 1])
        ++kind;
    return ShaderPropertyKind(kind);
}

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

int32_t ShaderPropertySheet::FindTextureOffset(int32_t name) const
{
    const int32_t index = FindProperty(name, kShaderPropTexture);
    return index < 0 ? -1 : int32_t(GetValueOffset(index));
}

const ShaderTextureSlot* ShaderPropertySheet::FindTextureSlot(int32_t name) const
{
    const int32_t offset = FindTextureOffset(name);
    return offset < 0 ? nullptr : reinterpret_cast<const ShaderTextureSlot*>(m_Values.data() + offset);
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
    const size_t offset = m_Values.size();
    if (offset > kValueOffsetMask)
    {
        ErrorStringMsg("Shader property '%s' cannot be added: the sheet's values pass %u bytes",
                       FastPropertyName::GetName(name), kValueOffsetMask + 1);
        return -1;
    }
    const int32_t at = kind >= 0 && kind < kShaderPropKindCount ? m_KindBegin[kind + 1] : m_KindBegin[kShaderPropKindCount];
    const int firstBoundary = kind >= 0 && kind < kShaderPropKindCount ? kind + 1 : kShaderPropKindCount;
    for (int k = firstBoundary; k <= kShaderPropKindCount; ++k)
        ++m_KindBegin[k];
    m_Names.insert(m_Names.begin() + at, name);
    m_Descriptors.insert(m_Descriptors.begin() + at, uint32_t(offset) | (uint32_t(arraySize) << kArraySizeShift));
    m_Values.resize_uninitialized(offset + size_t(arraySize) * GetElementSize(kind));
    return at;
}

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

void ShaderPropertySheet::SetFloat(int32_t name, float value)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropFloat, 1);
    if (index >= 0)
        std::memcpy(GetValueData(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(int32_t name, const Vector4f& value)
{
    const int32_t index = GetOrAddProperty(name, kShaderPropVector, 1);
    if (index >= 0)
        std::memcpy(GetValueData(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(int32_t name, const Matrix4x4f& value)
{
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
    if (count <= 0 || kind < kShaderPropFloat || kind > kShaderPropMatrix)
        return -1;
    if (count > kMaxArraySize)
    {
        WarningStringMsg("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                         FastPropertyName::GetName(name), count, kMaxArraySize);
        count = kMaxArraySize;
    }
    const int32_t index = GetOrAddProperty(name, kind, count);
    if (index < 0)
        return -1;
    const int32_t existing = GetArraySize(index);
    if (existing < count)
    {
        WarningStringMsg("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                         FastPropertyName::GetName(name), count, existing);
        count = existing;
    }
    const size_t bytes = size_t(count) * GetElementSize(kind);
    if (source != nullptr)
        std::memcpy(GetValueData(index), source, bytes);
    else
        std::memset(GetValueData(index), 0, bytes);
    return index;
}

void ShaderPropertySheet::SetTextureFromID(int32_t name, TextureID texture, int32_t dimension, int32_t secondValue)
{
    int32_t index = FindProperty(name, kShaderPropTexture);
    if (index < 0)
    {
        index = AddProperty(name, kShaderPropTexture, 1);
        if (index < 0)
            return;
        const ShaderTextureSlot fresh;
        std::memcpy(GetValueData(index), &fresh, sizeof(fresh));
    }
    ShaderTextureSlot slot;
    std::memcpy(&slot, GetValueData(index), sizeof(slot));
    slot.textureID = texture.m_ID;
    slot.dimension = dimension;
    slot.secondValue = secondValue;
    std::memcpy(GetValueData(index), &slot, sizeof(slot));
}

float ShaderPropertySheet::GetFloat(int32_t index) const
{
    float value;
    std::memcpy(&value, GetValueData(index), sizeof(value));
    return value;
}

Vector4f ShaderPropertySheet::GetVector(int32_t index) const
{
    Vector4f value;
    std::memcpy(&value, GetValueData(index), sizeof(value));
    return value;
}

Matrix4x4f ShaderPropertySheet::GetMatrix(int32_t index) const
{
    Matrix4x4f value;
    std::memcpy(value.m_Data, GetValueData(index), sizeof(value.m_Data));
    return value;
}
