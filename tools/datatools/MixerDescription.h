#pragma once
// The "mixer" member of an AudioMixer asset in a data description: the mixer's groups,
// effects, snapshots, plug-in names and exposed parameters as plain JSON, which the builder
// lays out as the mixer's constant (names hashed with CRC-32).
//
//   "mixer": {
//     "groups": [{"name": "Master", "volume": 0, "pitch": 1, "guid": [1, 0, 0, 0]},
//                {"name": "Music", "parent": 0, "volume": 2, "pitch": 1, "solo": true}],
//     "effects": [{"type": -2, "group": 1, "wetMixLevel": 3, "parameters": [4]}],
//     "snapshots": [{"name": "Snapshot", "values": [0, 1, -6, 0, 0],
//                    "transitions": [{"type": 1, "parameter": 2}]}],
//     "pluginEffectNames": ["Gate"],
//     "exposed": [{"name": "MusicVolume", "parameter": 2}],
//     "numSideChainBuffers": 0
//   }
//
// Indices left out are "none"; flags default to false; GUIDs default to zero.
#include <string>

#include <rapidjson/document.h>

struct AudioMixerConstantDescription;

bool ReadMixerDescription(const rapidjson::Value& value, const std::string& jp, AudioMixerConstantDescription& out,
                          std::string& error);
