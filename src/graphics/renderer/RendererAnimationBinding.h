#pragma once
// The animation bindings of renderers. Animation clips address what they animate by an
// attribute path; three kinds of path are bound for renderers:
//   - object-reference curves that swap a material slot ("m_Materials.Array.data[" index "]",
//     binding kind 21);
//   - float curves that animate a shader property for one renderer without touching the
//     shared material ("material." name, optionally a dot and one channel letter, kind 22):
//     writes go to the renderer's own property sheet;
//   - a float curve that switches "m_ReceiveShadows" (a generic property, kind 26).
// The binding objects exist from the Renderer class's initialisation to its clean-up, and
// only when the animation module interface exists. They keep no per-renderer state: a bound
// curve carries its attribute word (in customBindingIndex) and its target renderer.
#include <cstdint>

#include "objects/properties/AnimationBinding.h"

inline constexpr int32_t kRendererMaterialSlotBindingKind = 21;
inline constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
inline constexpr int32_t kRendererGenericPropertyBindingKind = 26;

inline constexpr char kMaterialSlotPathPrefix[] = "m_Materials.Array.data[";
inline constexpr char kMaterialPropertyPathPrefix[] = "material.";

// The material property attribute word: bits 0-27 the property (the low 28 bits of the
// name's CRC-32 after binding, the property name ID after the type query, 0x0FFFFFFF when no
// name has that CRC), bits 28-29 the channel, bits 30-31 the kind.
enum MaterialPropertyAttribute : uint32_t
{
    kMaterialPropertyNameMask = 0x0FFFFFFFu,
    kMaterialPropertyChannelShift = 28,
    kMaterialPropertyKindShift = 30,
    kMaterialPropertyVector = 0u,
    kMaterialPropertyColor = 1u,
    kMaterialPropertyFloat = 2u,
};

class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const override;
    int32_t GetObjectReferenceValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
};

// Made and registered with the animation module when it exists (class initialisation);
// freed at class clean-up.
void InitializeRendererAnimationBindings();
void CleanupRendererAnimationBindings();
// The binding objects (null when not made); for tests and diagnostics.
IAnimationBinding* GetRendererAnimationBinding(int32_t kind);
