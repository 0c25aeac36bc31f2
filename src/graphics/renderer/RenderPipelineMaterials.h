#pragma once
// Default materials chosen by the custom render pipeline asset of the graphics settings.
// Every place that needs a built-in default first asks the asset through a parameterless
// script method of a fixed name, and keeps its own default only when the asset gives none.
// The answer is never cached: the asset may change it at any time.
#include <cstdint>

class Material;
class Object;

enum DefaultMaterialKind : int32_t
{
    kDefaultMaterial = 0,
    kDefaultParticleMaterial = 1,
    kDefaultLineMaterial = 2,
    kDefaultTerrainMaterial = 3,
    kDefaultUIMaterial = 4,
    kDefaultUIOverdrawMaterial = 5,
    kDefaultUIETC1SupportedMaterial = 6,
    kDefault2DMaterial = 7,
};

// The script method asked for a kind; null for any other kind.
const char* GetDefaultMaterialMethodName(int32_t kind);

// The instance ID of the graphics settings' custom render pipeline asset (0: none). The
// graphics settings set it whenever their pipeline reference is loaded or changed.
void SetCurrentRenderPipelineAsset(int32_t instanceID);
int32_t GetCurrentRenderPipelineAsset();

// The script call on the asset, installed by the scripting layer.
class RenderPipelineManagedCalls
{
public:
    virtual ~RenderPipelineManagedCalls() = default;
    // The engine object the asset's parameterless method of that name returns; null when the
    // asset has no live managed object, lacks the method, raises (logged) or returns null or
    // a managed object without its engine object.
    virtual Object* CallObjectMethod(Object& asset, const char* methodName) = 0;
};

class NullRenderPipelineManagedCalls : public RenderPipelineManagedCalls
{
public:
    Object* CallObjectMethod(Object&, const char*) override { return nullptr; }
};

RenderPipelineManagedCalls& GetRenderPipelineManagedCalls();
// Null restores the Null calls.
void SetRenderPipelineManagedCalls(RenderPipelineManagedCalls* calls);

// The asset's material of that kind, or null (no pipeline, no method, no material).
Material* GetDefaultMaterialFromRenderPipeline(int32_t kind);
