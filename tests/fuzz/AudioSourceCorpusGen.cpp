// Writes the audio source fuzz target's seeds: a version byte, then the object's bytes (the
// current layout for versions 2 to 4, the oldest layout for version 1).
#include <cstdio>
#include <string>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/sources/AudioSource.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

namespace
{
void WriteSeed(const std::string& path, uint8_t version, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fputc(version - 1, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    InitializeObjectModel([] { RegisterAudioClasses(); });
    AudioSource* source =
        static_cast<AudioSource*>(Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault));
    source->Reset();
    source->SetMaxDistance(100.0f);
    source->GetPanLevelCurve().AddKey(Keyframe(50.0f, 1.0f, 0.5f, 0.5f));
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*source, bytes, 0);
    for (uint8_t version = 2; version <= 4; ++version)
        WriteSeed(folder + "/audio_source_v" + std::to_string(version) + ".bin", version, bytes);
    // Version 1: the behaviour's fields (game object reference, enabled, aligned), the clip
    // reference, play-on-awake (aligned), five floats and the loop flag (aligned).
    std::vector<uint8_t> legacy(12, 0);
    legacy.insert(legacy.end(), {1, 0, 0, 0});
    legacy.insert(legacy.end(), 12, 0);
    legacy.insert(legacy.end(), {1, 0, 0, 0});
    for (float v : {1.0f, 1.0f, 0.0f, 1.0f, 1.0f})
        PutFloat(legacy, v);
    legacy.insert(legacy.end(), {1, 0, 0, 0});
    WriteSeed(folder + "/audio_source_v1.bin", 1, legacy);
    DestroySingleObject(source);
    CleanupObjectModel();
    return 0;
}
