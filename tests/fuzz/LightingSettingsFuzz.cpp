// Fuzz target: the render settings and the lightmap settings (with their GI scene mapping)
// read from arbitrary bytes by the stream reader and by the converting reader with the class's
// own tree. The first byte picks the class. Read settings are checked, rebuilt and looked up
// the way the engine uses them after a load.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

namespace
{
int SilentHook(int, const char*, va_list) { return 0; }

void CheckRenderSettings(RenderSettings& settings)
{
    settings.CheckConsistency();
    const int32_t resolution = settings.GetDefaultReflectionResolution();
    if (resolution < 16 || resolution > 2048 || (resolution & (resolution - 1)) != 0 || settings.GetReflectionBounces() < 1 ||
        settings.GetReflectionBounces() > 5 || !(settings.GetFogDensity() >= 0.0f && settings.GetFogDensity() <= 1.0f))
        abort();
    settings.UpdateEffectiveAmbientProbe();
    settings.UpdateIndirectSpecularColor();
}

void CheckLightmapSettings(LightmapSettings& settings)
{
    settings.AwakeAfterLoad(kDidLoadFromDisk);
    if (settings.GetSharedData().m_Baked.size() != settings.GetLightmaps().size())
        abort();
    settings.GetLightmapDecodeValues();
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& renderer : mapping.m_Renderers)
        if (mapping.FindRendererInformation(renderer.renderer) == nullptr)
            abort();
    for (size_t i = 0; i < mapping.m_Systems.size(); ++i)
    {
        mapping.GetSystemRenderers(int32_t(i));
        mapping.FindSystemAtlas(mapping.m_Systems[i].inputSystemHash);
    }
    // Stored indices must not take the scene cut out of its tables.
    settings.AssignSingleSceneRanges(1);
    if (mapping.FindSceneRange(1) >= 0)
        mapping.RemoveScene(0);
    settings.RemoveSceneLightmaps(1);
}

template<class T, class Check>
void ReadBoth(const std::vector<uint8_t>& bytes, Check check)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (ReadObjectBytesExactly(*object, bytes))
        check(*object);
    DestroySingleObject(object);
    object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    GenerateObjectTypeTree(*object, tree, 0);
    if (ReadObjectConverting(*object, tree, bytes))
        check(*object);
    DestroySingleObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterLightingClasses(); });
        started = true;
    }
    if (size == 0)
        return 0;
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        ReadBoth<LightmapSettings>(bytes, &CheckLightmapSettings);
    else
        ReadBoth<RenderSettings>(bytes, &CheckRenderSettings);
    SetConsoleOutputHook(nullptr);
    return 0;
}
