#pragma once
// A small table that makes plain value properties of one class animatable without a
// dedicated binding class: each entry holds the CRC-32 of the serialized property name, a
// getter, a setter and the value's type. The renderer module registers one for renderers
// ("m_ReceiveShadows") as its custom binding for the Renderer class.
#include <cstdint>

#include "objects/properties/AnimationBinding.h"

class GenericPropertyBinding : public IAnimationBinding
{
public:
    typedef float (*GetFloatFunction)(Object* target);
    typedef void (*SetFloatFunction)(Object* target, float value);
    static constexpr uint32_t kMaxEntries = 16;

    // Adds an entry. A full table reports the property and keeps its 16 entries.
    void Register(const char* propertyName, const RuntimeTypeInfo* valueType, GetFloatFunction getter, SetFloatFunction setter);

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetNameHash(uint32_t i) const { return m_NameHashes[i]; }

private:
    // The entry of a name hash, or -1.
    int32_t Find(uint32_t hash) const;
    // A bound entry index, checked against the table.
    bool IsValidIndex(int32_t index) const { return index >= 0 && uint32_t(index) < m_Count; }

    uint32_t m_NameHashes[kMaxEntries] = {};
    GetFloatFunction m_Getters[kMaxEntries] = {};
    SetFloatFunction m_Setters[kMaxEntries] = {};
    const RuntimeTypeInfo* m_ValueTypes[kMaxEntries] = {};
    uint32_t m_Count = 0;
};

// A property name from a script to a shader property identifier: -1 for a null string,
// otherwise the identifier the shader property name table gives. The shader module installs
// the table's lookup (FastPropertyName::Init); without it every name gives -1.
typedef int32_t (*ShaderPropertyNameToIDFunction)(const char* name);
void SetShaderPropertyNameToIDFunction(ShaderPropertyNameToIDFunction function);
int32_t ShaderPropertyIDFromScriptString(const char* utf8Name);
