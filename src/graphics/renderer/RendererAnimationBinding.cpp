/*
 * Binds animation curves to a renderer's material slots, shader properties and receive-shadows
 * switch. GenerateBinding packs an attribute path into a 32-bit word, BindValue copies or
 * translates that word into the bound curve's customBindingIndex, and the getters and setters
 * decode it on each call. Material property reads try the renderer's own sheet and then its
 * materials, while writes go to the sheet alone. InitializeRendererAnimationBindings makes the
 * shared binding objects and registers them with the animation module, so it has to run before a
 * curve can be bound through them.
 */
#include "graphics/renderer/RendererAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/Renderer.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/properties/GenericPropertyBinding.h"
#include "shaders/material/Material.h"

namespace
{
// Doubles as the mark that all three bindings were made: InitializeRendererAnimationBindings
// returns early while it is set.
RendererAnimationBinding* gSlotBinding = nullptr;
RendererMaterialAnimationBinding* gPropertyBinding = nullptr;
GenericPropertyBinding* gGenericBinding = nullptr;
FastPropertyName gEmissionColor;

// Null for a curve with no target or with a target that is not a renderer; the getters then answer
// zero and the setters do nothing.
Renderer* TargetOf(const BoundCurve& bind)
{
    return bind.targetObject != nullptr && bind.targetObject->Is<Renderer>() ? static_cast<Renderer*>(bind.targetObject) : nullptr;
}

// Unsigned on purpose: a float property sets bit 31, so the stored index is negative, and a signed
// right shift would smear the sign into the kind.
uint32_t AttributeOf(const BoundCurve& bind) { return uint32_t(bind.customBindingIndex); }

float GetReceiveShadows(Object* target)
{
    const Renderer* renderer = target != nullptr && target->Is<Renderer>() ? static_cast<Renderer*>(target) : nullptr;
    return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object* target, float value)
{
    // Curve values are floats, so anything within 0.001 of zero counts as off: 0.0005 switches
    // shadows off, while 0.5 and -1 switch them on.
    if (target != nullptr && target->Is<Renderer>())
        static_cast<Renderer*>(target)->SetReceiveShadows(value < -0.001f || value > 0.001f);
}

// The channel of a letter: r/x 0, g/y 1, b/z 2, a/w 3; kind colour for rgba, vector for xyzw;
// false for any other letter.
bool ChannelOfLetter(char c, uint32_t& channel, uint32_t& kind)
{
    const char* colour = "rgba";
    const char* vector = "xyzw";
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (c == colour[i])
        {
            channel = i;
            kind = kMaterialPropertyColor;
            return true;
        }
        if (c == vector[i])
        {
            channel = i;
            kind = kMaterialPropertyVector;
            return true;
        }
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Material slots.
void RendererAnimationBinding::SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const
{
    Renderer* renderer = TargetOf(bind);
    // BindValue does not check the slot against the renderer, so the range is tested on each
    // access; the material count can differ from one call to the next.
    const int32_t slot = int32_t(AttributeOf(bind));
    if (renderer != nullptr && slot >= 0 && slot < renderer->GetMaterialCount())
        renderer->SetMaterialAt(slot, instanceID);
}

int32_t RendererAnimationBinding::GetObjectReferenceValue(const BoundCurve& bind) const
{
    const Renderer* renderer = TargetOf(bind);
    const int32_t slot = int32_t(AttributeOf(bind));
    // Answers instance ID 0 when there is no renderer or the slot is out of range.
    return renderer != nullptr && slot >= 0 && slot < renderer->GetMaterialCount() ? renderer->GetMaterial(slot) : 0;
}

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const
{
    const char* text = attribute.c_str();
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(text, ']');
    if (open == nullptr || close == nullptr)
        return false;
    if (std::strncmp(text, kMaterialSlotPathPrefix, sizeof(kMaterialSlotPathPrefix) - 1) != 0)
        return false;
    // atol stops at the first character that is not a digit, so the closing bracket need not be
    // cut off: "m_Materials.Array.data[2]" gives slot 2.
    const long index = std::atol(open + 1);
    // Slots hold object references, so a float curve on the same path is refused. The output
    // binding is written only on success.
    if (!isPPtrCurve || index == -1)
        return false;
    outputBinding.attribute = uint32_t(index);
    return true;
}

// The slot number passes through unchanged. The returned type tells the caller that the curve's
// values are materials.
const RuntimeTypeInfo* RendererAnimationBinding::BindValue(Object&, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    bound.customBindingIndex = int32_t(inputBinding.attribute);
    return TypeOf<Material>();
}

// ---------------------------------------------------------------------------------------
// Material properties.
bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve,
                                                       GenericBinding& outputBinding) const
{
    if (isPPtrCurve)
        return false;
    const char* text = attribute.c_str();
    const size_t prefix = sizeof(kMaterialPropertyPathPrefix) - 1;
    if (std::strncmp(text, kMaterialPropertyPathPrefix, prefix) != 0)
        return false;
    const char* rest = text + prefix;
    // Example: "material._Color.g" leaves "_Color.g", 8 characters with the dot at 6. The name is
    // 6 long, 6 + 2 equals 8, and g gives channel 1 of kind colour, so the top four bits are
    // 0x50000000. Without a dot the kind is float and the channel 0, which gives 0x80000000.
    const size_t restLength = std::strlen(rest);
    const char* dot = std::strchr(rest, '.');
    uint32_t kind = kMaterialPropertyFloat;
    uint32_t channel = 0;
    size_t nameLength = restLength;
    if (dot != nullptr)
    {
        // Only one channel letter after the dot.
        nameLength = size_t(dot - rest);
        // The name, the dot and one letter must fill the rest exactly. "_Color.rg" and "_Color."
        // fail here, and so does a name with a second dot, because strchr stops at the first.
        if (nameLength + 2 != restLength || !ChannelOfLetter(rest[restLength - 1], channel, kind))
            return false;
    }
    const core::string name(rest, rest + nameLength, kMemString);
    FastPropertyName property;
    property.Init(name.c_str());
    // The name's hash loses its top four bits to make room for channel and kind, so BindValue has
    // to search with the same 28-bit mask.
    outputBinding.attribute = (ComputePropertyNameHash(name.c_str()) & kMaterialPropertyNameMask) |
                              (channel << kMaterialPropertyChannelShift) | (kind << kMaterialPropertyKindShift);
    return true;
}

const RuntimeTypeInfo* RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    // Hashes are turned into property IDs here, once per binding, so that reading and writing a
    // curve need no name search. Channel and kind keep their places in the top four bits.
    const int32_t id = FindPropertyIDByNameHash(inputBinding.attribute & kMaterialPropertyNameMask);
    const uint32_t name = id >= 0 ? uint32_t(id) & kMaterialPropertyNameMask : kMaterialPropertyNameMask;
    bound.customBindingIndex = int32_t((inputBinding.attribute & ~kMaterialPropertyNameMask) | name);
    return TypeOf<float>();
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Renderer* renderer = TargetOf(bind);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t word = AttributeOf(bind);
    const int32_t name = int32_t(word & kMaterialPropertyNameMask);
    // Two bits hold the channel, so it lies in 0 to 3 and can index a four-component vector
    // directly.
    const int32_t channel = int32_t((word >> kMaterialPropertyChannelShift) & 3u);
    const uint32_t kind = word >> kMaterialPropertyKindShift;
    // Two bits can also hold kind 3, which has no meaning here; vector, colour and float are 0, 1
    // and 2.
    if (kind > kMaterialPropertyFloat)
        return 0.0f;
    // The renderer's own value first.
    if (const ShaderPropertySheet* sheet = renderer->GetPropertyBlock())
    {
        // Floats and vectors are looked up separately in the sheet. Colour and vector properties
        // share the vector lookup, and the channel picks one component.
        const int32_t index = kind == kMaterialPropertyFloat ? sheet->FindFloat(name) : sheet->FindVector(name);
        if (index >= 0)
            return kind == kMaterialPropertyFloat ? sheet->GetFloat(index) : sheet->GetVector(index)[channel];
    }
    // Then the first material that has the property.
    for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Material* material = dynamic_instanceID_cast<Material>(renderer->GetMaterial(slot));
        // Empty slots and materials without the property are passed over. If no material has it
        // either, the value is 0.
        if (material == nullptr || !material->HasProperty(name))
            continue;
        return kind == kMaterialPropertyFloat ? material->GetFloat(name) : material->GetColor(name)[channel];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Renderer* renderer = TargetOf(bind);
    if (renderer == nullptr)
        return;
    const uint32_t word = AttributeOf(bind);
    const int32_t name = int32_t(word & kMaterialPropertyNameMask);
    const int32_t channel = int32_t((word >> kMaterialPropertyChannelShift) & 3u);
    const uint32_t kind = word >> kMaterialPropertyKindShift;
    if (kind > kMaterialPropertyFloat)
        return;
    // Writing to the renderer's own sheet leaves the materials as they are, so other renderers
    // that share them do not change.
    ShaderPropertySheet& sheet = renderer->GetUniquePropertySheet();
    if (kind == kMaterialPropertyFloat)
        sheet.SetFloat(name, value, 0);
    else
        sheet.SetVectorComponent(name, channel, Vector4f(0, 0, 0, 0), value,
                                 kind == kMaterialPropertyColor ? ShaderPropertySheet::kGammaRequest : 0);
    // Comes after the write, so that the hash is taken with the new value in place.
    sheet.ComputeHash();

    // A new emission colour is the global illumination's business.
    if (channel != 2 || name != gEmissionColor.index || renderer->GetRealtimeLightmapIndex() > 0xFFFD)
        return;
    IEnlighten* enlighten = GetIEnlighten();
    const int32_t index = sheet.FindVector(name);
    if (enlighten != nullptr && index >= 0)
    {
        // The curve carries one component, so the whole colour is read back from the sheet before
        // it is handed on.
        const Vector4f colour = sheet.GetVector(index);
        enlighten->SetEmissive(renderer, ColorRGBAf(colour.x, colour.y, colour.z, colour.w));
    }
}

// ---------------------------------------------------------------------------------------
void InitializeRendererAnimationBindings()
{
    // Done before the early return below, so the name is set up even when there is no animation
    // module.
    if (!gEmissionColor.IsValid())
        gEmissionColor.Init("_EmissionColor");
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || gSlotBinding != nullptr)
        return;
    gSlotBinding = TOLVA_NEW_ALIGNED(RendererAnimationBinding, kMemAnimation, 16)();
    gPropertyBinding = TOLVA_NEW_ALIGNED(RendererMaterialAnimationBinding, kMemAnimation, 16)();
    gGenericBinding = TOLVA_NEW_ALIGNED(GenericPropertyBinding, kMemAnimation, 16)();
    // The generic binding gets its property before the animation module learns of the binding, so
    // it is complete once registered.
    gGenericBinding->Register("m_ReceiveShadows", TypeOf<bool>(), &GetReceiveShadows, &SetReceiveShadows);
    animation->RegisterAnimationBinding(TypeOf<Renderer>(), kRendererMaterialSlotBindingKind, gSlotBinding);
    animation->RegisterAnimationBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBindingKind, gPropertyBinding);
    animation->RegisterAnimationBinding(TypeOf<Renderer>(), kRendererGenericPropertyBindingKind, gGenericBinding);
}

void CleanupRendererAnimationBindings()
{
    TOLVA_DELETE(gSlotBinding, kMemAnimation);
    TOLVA_DELETE(gPropertyBinding, kMemAnimation);
    TOLVA_DELETE(gGenericBinding, kMemAnimation);
}

IAnimationBinding* GetRendererAnimationBinding(int32_t kind)
{
    switch (kind)
    {
    case kRendererMaterialSlotBindingKind:
        return gSlotBinding;
    case kRendererMaterialPropertyBindingKind:
        return gPropertyBinding;
    case kRendererGenericPropertyBindingKind:
        return gGenericBinding;
    default:
        return nullptr;
    }
}
