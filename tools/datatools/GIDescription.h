#pragma once
// What a scene's "gi" entry adds: the real-time GI systems, their atlases and the GI probe
// sets, written as the scene's lightmap settings' "m_EnlightenSceneMapping" and as the GI
// data files (datatools/GIDataWriter.h) in the scene's GI folder.
//
//   "gi": {"atlases":   [{"size": 8, "hash": "<32 hexadecimal digits>"}],
//          "systems":   [{"hash": "<32 digits>", "atlas": 0, "offset": [4, 0], "output": [4, 2],
//                         "samplePoints": [{"position": [x, y, z], "normal": [x, y, z]}, ...],
//                         "renderers": [{"renderer": "Wall", "scaleOffset": [1, 1, 0, 0]}]}],
//          "probeSets": [{"hash": "<32 digits>", "positions": [[x, y, z], ...]}]}
//
// Hashes are the 16 bytes in order, as the engine's messages and the GI file names write
// them; a system's one hash keys both its input and its radiosity data. A system lies at
// "offset" (default [0, 0]) in its atlas (of at most 1024 × 1024) with an "output" of
// width × height texels, inside the atlas; each atlas holds at least one system and starts
// at the first that names it. A system's renderers (a game object's name standing for its
// renderer) follow each other in the mapping, each with its scale and offset inside the
// system's output (default [1, 1, 0, 0]). The renderers' own lightmap fields
// ("m_LightmapIndexDynamic", "m_LightmapTilingOffsetDynamic") are described with the
// renderer. The files go to the GI folder of the scene's path in the build settings'
// "scenes", inside the Data folder.
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datatools/GIDataWriter.h"

class ReferenceResolver;

// The GI data files of one scene, below the Data folder.
struct SceneGIFiles
{
    std::string folder; // relative to the Data folder
    std::vector<gidata::System> systems;
    std::vector<gidata::ProbeSet> probeSets;
};

// Reads the entry at jp: `mapping` receives the "m_EnlightenSceneMapping" value (renderer
// references as instance IDs, through `renderers`) in its allocator, and `files` the systems
// and probe sets. False with an error naming the entry's JSON path.
bool ReadGIDescription(const rapidjson::Value& gi, const std::string& jp, ReferenceResolver& renderers,
                       rapidjson::Document& mapping, SceneGIFiles& files, std::string& error);

// The scene's GI folder (relative, inside the Data folder) from its path in the build
// settings; false with an error for a path whose folder would lie outside.
bool MakeSceneGIFolder(const std::string& scenePath, const std::string& jp, std::string& folder, std::string& error);

// Writes the files below dataFolder.
bool WriteSceneGIFiles(const std::string& dataFolder, const SceneGIFiles& files, std::string& error);
