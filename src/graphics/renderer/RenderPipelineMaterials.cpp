/*
 * Finds a default material by turning the requested kind into a method name, resolving the stored
 * asset ID to an object and calling that method on it through the installed managed calls. The
 * asset ID and the calls pointer are process-wide state without locking. A step that yields
 * nothing ends the lookup with null, so the caller keeps its own default.
 */
#include "graphics/renderer/RenderPipelineMaterials.h"

#include "objects/base/Object.h"
#include "shaders/material/Material.h"

namespace
{
int32_t gCurrentPipelineAsset = 0;
NullRenderPipelineManagedCalls gNullCalls;
// Never null, because the setter replaces null with gNullCalls; the getter can therefore
// dereference it unchecked. The installed object is not owned here and must outlive its use.
RenderPipelineManagedCalls* gCalls = &gNullCalls;

// Indexed by DefaultMaterialKind, so the order must follow the enum: kind 4 gives
// GetDefaultUIMaterial. Kinds -1 and 8 fall outside and give null.
constexpr const char* kMethodNames[] = {"GetDefaultMaterial",           "GetDefaultParticleMaterial",
                                        "GetDefaultLineMaterial",       "GetDefaultTerrainMaterial",
                                        "GetDefaultUIMaterial",         "GetDefaultUIOverdrawMaterial",
                                        "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
} // namespace

const char* GetDefaultMaterialMethodName(int32_t kind)
{
    return kind >= 0 && kind < int32_t(sizeof(kMethodNames) / sizeof(kMethodNames[0])) ? kMethodNames[kind] : nullptr;
}

void SetCurrentRenderPipelineAsset(int32_t instanceID) { gCurrentPipelineAsset = instanceID; }
int32_t GetCurrentRenderPipelineAsset() { return gCurrentPipelineAsset; }

RenderPipelineManagedCalls& GetRenderPipelineManagedCalls() { return *gCalls; }
void SetRenderPipelineManagedCalls(RenderPipelineManagedCalls* calls) { gCalls = calls != nullptr ? calls : &gNullCalls; }

Material* GetDefaultMaterialFromRenderPipeline(int32_t kind)
{
    const char* methodName = GetDefaultMaterialMethodName(kind);
    if (methodName == nullptr)
        return nullptr;
    const int32_t assetID = GetCurrentRenderPipelineAsset();
    // Resolved from the ID on every call, so no object pointer is held between calls.
    Object* asset = assetID != 0 ? PPtrToObject(assetID) : nullptr;
    if (asset == nullptr)
        return nullptr;
    Object* result = GetRenderPipelineManagedCalls().CallObjectMethod(*asset, methodName);
    // Used as a material: anything else counts as no answer.
    return result != nullptr && result->Is<Material>() ? static_cast<Material*>(result) : nullptr;
}
