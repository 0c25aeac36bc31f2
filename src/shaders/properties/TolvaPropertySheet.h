#pragma once
// The property values a user set on a material, as the material saves them: three maps keyed
// by property name ID (textures with scale and offset, floats, colours), each ordered by ID.
// Files hold the keys as name texts; written files list each map by name, so they do not
// depend on the IDs a run hands out. The material turns these into its run-time sheet
// (ApplyTo), fills them from its shader's defaults (AddMissingFromSheet) and merges another
// material's (AddMissingFrom).
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializeTraits.h"

class ShaderPropertySheet;

// A saved texture reference: an instance ID in memory, "PPtr<Texture>" in files.
struct SavedTextureReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Texture>"; }
};

// A texture property's saved texture, scale and offset.
struct TolvaTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    SavedTextureReference m_Texture;

    static const char* GetTypeString() { return "TolvaTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

class TolvaPropertySheet
{
public:
    typedef std::map<int32_t, TolvaTexEnv> TexEnvMap;
    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBAf> ColorMap;

    static const char* GetTypeString() { return "TolvaPropertySheet"; }
    // Class version 3; files of version 2 and older key their entries with a
    // "FastPropertyName" record holding the name.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Writes the saved values of the properties the sheet already holds (floats, vectors and
    // textures with their scale and offset); other saved entries stay unused.
    void ApplyTo(ShaderPropertySheet& sheet) const;
    // Saves the sheet's floats, vectors and textures that the maps lack (textures without a
    // texture, with the scale and offset of their "_ST" vector). True when anything was added.
    bool AddMissingFromSheet(const ShaderPropertySheet& sheet);
    // Adds the other sheet's entries that this one lacks.
    void AddMissingFrom(const TolvaPropertySheet& other);

    // One map's entries sorted by the property names (byte order).
    void SortedFloats(std::vector<std::pair<int32_t, float>>& out) const;
    void SortedColors(std::vector<std::pair<int32_t, ColorRGBAf>>& out) const;
    void SortedTexEnvs(std::vector<std::pair<int32_t, TolvaTexEnv>>& out) const;
};

// A list of strings as the material stores its disabled passes: a "vector" of "string",
// aligned to four bytes after the list.
template<class TransferFunction, class StringList>
void TransferStringList(TransferFunction& transfer, StringList& list, const char* name)
{
    TransferAlignedArray(transfer, list, name);
}
