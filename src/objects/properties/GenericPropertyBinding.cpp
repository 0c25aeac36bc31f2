/*
 * Resolves a serialized property name to a slot in parallel arrays and reaches the value through
 * that slot's function pointers. Register fills the slots, GenerateBinding turns a curve's
 * attribute name into its CRC-32, BindValue turns that hash into a slot index kept in the
 * BoundCurve, and the float accessors then use the index without searching again. The script-name
 * lookup at the end is separate and goes through an installed function pointer.
 */
#include "objects/properties/GenericPropertyBinding.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "core/logging/Log.h"

namespace
{
ShaderPropertyNameToIDFunction gShaderPropertyNameToID = nullptr;
}

void GenericPropertyBinding::Register(const char* propertyName, const RuntimeTypeInfo* valueType, GetFloatFunction getter,
                                      SetFloatFunction setter)
{
    if (m_Count >= kMaxEntries)
    {
        ErrorStringMsg("GenericPropertyBinding: no room for property %s; the table holds %u entries", propertyName,
                       unsigned(kMaxEntries));
        return;
    }
    m_NameHashes[m_Count] = ComputeCRC32(propertyName, std::strlen(propertyName));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_ValueTypes[m_Count] = valueType;
    ++m_Count;
}

// Linear search that returns the first match, so with two entries of the same hash the earlier
// registration is the one used.
int32_t GenericPropertyBinding::Find(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_NameHashes[i] == hash)
            return int32_t(i);
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    // An index outside the filled slots, or an entry registered without a getter, reads as 0.
    if (!IsValidIndex(bind.customBindingIndex) || m_Getters[bind.customBindingIndex] == nullptr)
        return 0.0f;
    return m_Getters[bind.customBindingIndex](bind.targetObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    if (!IsValidIndex(bind.customBindingIndex) || m_Setters[bind.customBindingIndex] == nullptr)
        return;
    m_Setters[bind.customBindingIndex](bind.targetObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const
{
    const uint32_t hash = ComputeCRC32(attribute.c_str(), attribute.size());
    if (isPPtrCurve)
        return false;
    if (Find(hash) < 0)
        return false;
    outputBinding.attribute = hash;
    return true;
}

const RuntimeTypeInfo* GenericPropertyBinding::BindValue(Object&, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    const int32_t index = Find(inputBinding.attribute);
    // Entries hold float accessors, so object reference curves are refused here as in
    // GenerateBinding.
    if (index < 0 || inputBinding.isPPtrCurve)
        return nullptr;
    // GetFloatValue and SetFloatValue depend on this index.
    bound.customBindingIndex = index;
    return m_ValueTypes[index];
}

void SetShaderPropertyNameToIDFunction(ShaderPropertyNameToIDFunction function)
{
    gShaderPropertyNameToID = function;
}

int32_t ShaderPropertyIDFromScriptString(const char* utf8Name)
{
    if (utf8Name == nullptr || gShaderPropertyNameToID == nullptr)
        return -1;
    const core::string name(utf8Name);
    return gShaderPropertyNameToID(name.c_str());
}
