#pragma once
// The engine's version: its constant text and the parsed, comparable form.
#include <cstdint>

struct EngineVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,      // 'a'
        kBeta = 1,       // 'b'
        kFinal = 2,      // 'f'
        kPatch = 3,      // 'p'
        kExperimental = 4 // 'x'
    };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t releaseType = 0;
    int32_t revision = 0;

    // Parses text such as "2017.3.1f1". Returns the position after the parsed text (at an
    // 'x' release type, the 'x' itself), or null after logging an error; the fields parsed
    // so far are kept.
    const char* Parse(const char* text);

    bool operator<(const EngineVersion& other) const;
    bool operator==(const EngineVersion& other) const = default;
};

// "2017.3.1f1 (fc1d3344e6ea)"
const char* GetEngineVersionText();
// The version this engine is, parsed once from "2017.3.1f1".
const EngineVersion& GetCurrentEngineVersion();
