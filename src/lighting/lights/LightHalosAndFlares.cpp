// The registered lights' entries in the halo list and the lens flare list.
#include <algorithm>

#include "camera/flares/FlareManager.h"
#include "camera/halos/HaloManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/gameobject/GameObject.h"

namespace
{
// Layers 1 and 2, which the flare's visibility ray passes through.
constexpr uint32_t kFlareIgnoreLayers = 6;

// The game object of the light's owner: the owner itself or the one it is a component of.
const GameObject* FindOwnerGameObject(const SharedLightData& light)
{
    Object* owner = dynamic_instanceID_cast<Object>(light.ownerInstanceID);
    if (owner == nullptr)
        return nullptr;
    if (const GameObject* gameObject = dynamic_cast<const GameObject*>(owner))
        return gameObject;
    const Tolva::Component* component = dynamic_cast<const Tolva::Component*>(owner);
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

// A light without an owner is one code keeps registered by itself; an owned light lives while
// its game object is active and, for a component, while the component is enabled. An owner
// that is gone takes the light's glow with it.
bool IsLightActiveAndEnabled(const SharedLightData& light)
{
    if (light.ownerInstanceID == 0)
        return true;
    const GameObject* gameObject = FindOwnerGameObject(light);
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    const Tolva::Component* component = dynamic_instanceID_cast<Tolva::Component>(light.ownerInstanceID);
    return component == nullptr || component->GetEnabled();
}

uint32_t OwnerLayerBit(const SharedLightData& light)
{
    const GameObject* gameObject = FindOwnerGameObject(light);
    return gameObject != nullptr ? gameObject->GetLayerMask() : 1u;
}

// The light's colour as set, its RGB taken to linear in linear colour space.
ColorRGBAf LightColorInColorSpace(const SharedLightData& light)
{
    const ColorRGBAf& c = light.color;
    if (!IsShaderLinearColorSpace())
        return c;
    return ColorRGBAf(ShaderGammaToLinear(c.r), ShaderGammaToLinear(c.g), ShaderGammaToLinear(c.b), c.a);
}

// Where a flare sits: the forward direction of a directional light, else its position.
Vector3f FlarePosition(const SharedLightData& light)
{
    return light.type == kLightDirectional ? light.GetForward() : light.GetPosition();
}

// The light's flare entry while its handle still names the slot it was given: not after the
// slot was given up (by another record holding the same handle) and handed out again, nor
// after the manager was made again.
FlareEntry* FindFlareEntry(const SharedLightData& light)
{
    return light.flareHandle >= 0 ? FlareManager::Get().FindFlare(light.flareHandle, light.flareGeneration) : nullptr;
}

Halo* FindHaloEntry(const SharedLightData& light)
{
    HaloManager* halos = GetHaloManager();
    return halos != nullptr && light.haloHandle != 0 ? halos->FindHalo(light.haloHandle, light.haloGeneration) : nullptr;
}
} // namespace

void LightRegistry::UpdateHalo(Entry& entry)
{
    SharedLightData& light = *entry.light;
    HaloManager* halos = GetHaloManager();
    if (halos == nullptr || !light.drawHalo || !IsLightActiveAndEnabled(light))
    {
        ReleaseHaloAndFlare(light, true, false);
        return;
    }
    Halo* halo = FindHaloEntry(light);
    if (halo == nullptr)
    {
        light.haloHandle = halos->AddHalo();
        halo = halos->FindHalo(light.haloHandle);
        light.haloGeneration = halo->generation;
    }
    const RenderSettings* settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.0f;
    const float encoded = ShaderLinearToGamma(strength);
    const ColorRGBAf color = LightColorInColorSpace(light);
    halo->color = ColorRGBA32::FromColorRGBAf(ColorRGBAf(color.r * encoded, color.g * encoded, color.b * encoded, color.a * encoded));
    halo->size = strength * (light.type == kLightArea ? std::max(light.areaSize.x, light.areaSize.y) : light.range);
    halo->layerMask = int32_t(OwnerLayerBit(light));
    halo->transform = nullptr;
    halo->worldPosition = light.GetPosition();
}

void LightRegistry::UpdateFlare(Entry& entry)
{
    if (FindFlareAsset(entry.light->flare) == nullptr || !IsLightActiveAndEnabled(*entry.light))
    {
        ReleaseHaloAndFlare(*entry.light, false, true);
        return;
    }
    // The refresh may replace the entry's record (copy on write), so it is read after.
    ApplyPendingTransformChange(*entry.light);
    SharedLightData& light = *entry.light;
    FlareEntry* flare = FindFlareEntry(light);
    if (flare == nullptr)
    {
        light.flareHandle = FlareManager::Get().AddFlare();
        flare = &FlareManager::Get().GetFlare(light.flareHandle);
        light.flareGeneration = flare->generation;
    }
    const RenderSettings* settings = GetRenderSettings();
    flare->used = true;
    flare->transform = nullptr;
    flare->position = FlarePosition(light);
    flare->flare = light.flare;
    flare->directional = light.type == kLightDirectional;
    flare->color = LightColorInColorSpace(light);
    if (settings != nullptr)
    {
        flare->brightness = settings->GetFlareStrength();
        flare->fadeSpeed = settings->GetFlareFadeSpeed();
    }
    flare->layerMask = OwnerLayerBit(light);
    flare->ignoreLayers = kFlareIgnoreLayers;
}

void LightRegistry::PlaceHaloAndFlare(const SharedLightData& light)
{
    if (Halo* halo = FindHaloEntry(light))
        halo->worldPosition = light.GetPosition();
    if (FlareEntry* flare = FindFlareEntry(light))
        flare->position = FlarePosition(light);
}

void LightRegistry::ReleaseHaloAndFlare(SharedLightData& light, bool halo, bool flare)
{
    if (halo && light.haloHandle != 0)
    {
        // A stale handle (another hand-out of it holds the halo now) deletes nothing.
        if (FindHaloEntry(light) != nullptr)
            GetHaloManager()->DeleteHalo(light.haloHandle);
        light.haloHandle = 0;
    }
    if (flare && light.flareHandle >= 0)
    {
        if (FlareEntry* entry = FindFlareEntry(light))
            entry->used = false;
        light.flareHandle = -1;
    }
}
