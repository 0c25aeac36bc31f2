#pragma once
// The faces one font has opened, by (family name, style bits), each owned by the table and
// closed with it. The own face is opened over a copy of the font data that the table keeps,
// so the face never reads bytes a later load has replaced. Faces belong to the library that
// opened them: after the font system restarts, the table's faces are gone with the old one.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "text/fonts/FontSystem.h"

namespace TextRendering
{
struct FontFaceTable
{
    typedef std::pair<std::string, uint32_t> Key;
    std::map<Key, void*> faces;
    dynamic_array<char> ownData{kMemFont};
    uint32_t generation = GetFontSystemGeneration();

    FontFaceTable() = default;
    FontFaceTable(const FontFaceTable&) = delete;
    FontFaceTable& operator=(const FontFaceTable&) = delete;
    ~FontFaceTable()
    {
        if (generation == GetFontSystemGeneration())
            for (auto& entry : faces)
                CloseFace(entry.second);
    }
    // Forgets faces a closed library took with it.
    void DropStaleFaces()
    {
        if (generation == GetFontSystemGeneration())
            return;
        faces.clear();
        ownData.clear();
        generation = GetFontSystemGeneration();
    }
    void* Find(const std::string& name, uint32_t style) const
    {
        if (generation != GetFontSystemGeneration())
            return nullptr;
        auto it = faces.find(Key(name, style));
        return it != faces.end() ? it->second : nullptr;
    }
    // Takes the face; a key already taken keeps its face and the new one is closed.
    void Enter(const std::string& name, uint32_t style, void* face)
    {
        DropStaleFaces();
        if (!faces.emplace(Key(name, style), face).second)
            CloseFace(face);
    }
};
} // namespace TextRendering
