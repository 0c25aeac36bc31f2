// The bundled sample's description, for tests that build edited copies of it in their own folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Needs TOLVA_SAMPLE_DESCRIPTION (the description's path) from the target's compile definitions.
// Resource files are named from the description's own folder; here they are given by absolute
// path, so a copy written anywhere else still finds them.
inline std::string ReadSampleDescription()
{
    std::ifstream in(TOLVA_SAMPLE_DESCRIPTION, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string description = text.str();
    const std::string key = "\"file\": \"";
    const std::string folder = std::filesystem::path(TOLVA_SAMPLE_DESCRIPTION).parent_path().string() + "/";
    for (size_t at = description.find(key); at != std::string::npos; at = description.find(key, at + key.size()))
        if (description.compare(at + key.size(), 1, "/") != 0)
            description.insert(at + key.size(), folder);
    return description;
}

// The sample with the engine splash turned off: its first scene loads before the first frame, for
// tests of the scene rather than of the start-up behind the splash. Unchanged (and so failing
// those tests visibly) if the sample's player settings are no longer described as they were.
inline std::string ReadSampleDescriptionWithoutSplash()
{
    std::string description = ReadSampleDescription();
    const std::string settings = "{\"class\": \"PlayerSettings\"}";
    const size_t at = description.find(settings);
    if (at != std::string::npos)
        description.replace(at, settings.size(), "{\"class\": \"PlayerSettings\", \"fields\": {\"m_ShowTolvaSplashScreen\": false}}");
    return description;
}
