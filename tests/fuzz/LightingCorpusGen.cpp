// Writes the seed corpus of the lighting settings fuzz target: render settings with linear
// fog, and lightmap settings with lightmaps and a GI scene mapping of two systems, each in its
// stream form after the class-selecting byte.
// Usage: lighting_corpus_gen <output folder>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

namespace
{
// Builds each settings object in memory with Make, fills it through its own setters and hands it
// to WriteSeed, which turns it into bytes and puts the selector in front. The object model has to
// be initialised, with the lighting classes registered, before the first Make. main owns both
// objects and destroys them after the writes, whether or not these succeeded; a failed first write
// skips the second, and either failure gives exit code 1.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

bool WriteSeed(const std::string& path, uint8_t selector, Object& object)
{
    std::vector<uint8_t> bytes;
    if (!WriteObjectToMemory(object, bytes, 0))
        return false;
    // The fuzz target tests bit 0 of this byte, 1 for lightmap settings and 0 for render settings,
    // and reads the object from the byte after it.
    bytes.insert(bytes.begin(), selector);
    return WriteCorpusFile(path, bytes);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterLightingClasses(); });
    RenderSettings* render = Make<RenderSettings>();
    render->SetFog(true, kFogLinear, 5.0f, 40.0f, 0.02f);
    render->SetAmbientMode(kAmbientTrilight);
    LightmapSettings* lightmaps = Make<LightmapSettings>();
    lightmaps->SetLightmaps(dynamic_array<LightmapData>(3, kMemDefault));
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    for (int32_t s = 0; s < 2; ++s)
    {
        EnlightenSystemInformation system;
        // System s covers two entries of m_Renderers from s * 2, so system 1 starts at 2. This
        // holds because the inner loop appends exactly two renderers per system, in system order.
        system.rendererIndex = s * 2;
        system.rendererSize = 2;
        system.atlasIndex = s;
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.firstSystemId = s;
        mapping.m_SystemAtlases.push_back(atlas);
        for (int32_t r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation renderer;
            // Gives the distinct ids 10, 11, 12 and 13.
            renderer.renderer = 10 + s * 2 + r;
            renderer.systemId = s;
            mapping.m_Renderers.push_back(renderer);
        }
    }
    mapping.m_Probesets.resize_initialized(1);
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = chunks.numChunksInY = 1;
    mapping.m_TerrainChunks.push_back(chunks);
    const std::string folder = argv[1];
    const bool ok = WriteSeed(folder + "/render_settings.bin", 0, *render) && WriteSeed(folder + "/lightmap_settings.bin", 1, *lightmaps);
    DestroySingleObject(render);
    DestroySingleObject(lightmaps);
    return ok ? 0 : 1;
}
