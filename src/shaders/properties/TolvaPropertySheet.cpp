/*
 * Moves a material's saved property values between files, the three in-memory maps keyed by name
 * ID, and the run-time ShaderPropertySheet. Transfer sends each map through TransferSavedMap,
 * which picks its path at compile time: remapping visits the values in place, writing turns IDs
 * into name texts in name order, reading interns the texts back to IDs, and the type tree gets an
 * empty list. ApplyTo copies saved values out to a sheet. The two AddMissing functions go the
 * other way and only fill gaps, so a value already saved wins.
 */
#include "shaders/properties/TolvaPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/shaderprops/ShaderTextureSource.h"
#include "objects/base/Object.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"

namespace
{
// An entry's key as files hold it: the property's name text. A key the file does not give
// keeps the text that interns to -1.
struct SavedPropertyKey
{
    core::string text{"<noninit>", kMemTempAlloc};
};

// The key of version 2 and older files: a record with the name.
struct SavedPropertyKeyRecord
{
    SavedPropertyKey name;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

}

template<>
struct SerializeTraits<SavedPropertyKey> : SerializeTraitsContainer<SavedPropertyKey, char>
{
    static constexpr bool kAllowTypeMismatch = false;
    // Reports the plain string's type name, so the wrapper does not appear in the data as a type
    // of its own.
    static const char* GetTypeString() { return SerializeTraits<core::string>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(SavedPropertyKey& key, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(key.text, true, 1);
    }
};

namespace
{
// One overload per key type lets ReadSavedMap get the name the same way from both file layouts.
// The pointer belongs to the key's string and is valid only while that key lives unchanged.
const char* KeyText(const SavedPropertyKey& key)
{
    return key.text.c_str();
}
const char* KeyText(const SavedPropertyKeyRecord& key)
{
    return key.name.text.c_str();
}

template<class Value>
void SortByName(std::vector<std::pair<int32_t, Value>>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const std::pair<int32_t, Value>& a, const std::pair<int32_t, Value>& b) {
        // Compares the names byte by byte, not the IDs, so the order is the same in each run. With
        // ID 3 for "_MainTex" and ID 7 for "_Color", ID 7 comes first, although the map itself
        // lists 3 before 7.
        return std::strcmp(FastPropertyName::GetName(a.first), FastPropertyName::GetName(b.first)) < 0;
    });
}

template<class Map>
void SortedEntries(const Map& map, std::vector<std::pair<int32_t, typename Map::mapped_type>>& out)
{
    out.clear();
    out.reserve(map.size());
    for (const typename Map::value_type& entry : map)
        out.push_back(std::make_pair(entry.first, entry.second));
    SortByName(out);
}

// Reads one map's entries with keys of type Key; fills the map when the file has the map
// (an absent map leaves it as it was). Keys intern here; a repeated key keeps its first
// entry.
template<class Key, class TransferFunction, class Map>
void ReadSavedMap(TransferFunction& transfer, Map& map, const char* name)
{
    // The entries are read into a list first because the file's keys are texts while the map needs
    // IDs. The list also keeps the file's order, which decides which of two equal keys wins.
    std::vector<std::pair<Key, typename Map::mapped_type>> entries;
    TransferAsMap(transfer, entries, name);
    // This return has to stay ahead of the clear below, or an absent map would wipe the values
    // already held. A map that is present but empty does clear them.
    if (TransferFunction::kIsConverting && !transfer.DidReadLastTransfer())
        return;
    // insert does nothing for a key that is already there: "_Gloss" with 0.2 and then "_Gloss"
    // with 0.7 leaves 0.2.
    map.clear();
    for (std::pair<Key, typename Map::mapped_type>& entry : entries)
        map.insert(std::make_pair(GetPropertyID(KeyText(entry.first)), entry.second));
}

template<class TransferFunction, class Map>
void TransferSavedMap(TransferFunction& transfer, Map& map, const char* name)
{
    typedef typename Map::mapped_type Value;
    if constexpr (TransferFunction::kIsRemapping)
    {
        // Only the texture references are visited, in map order.
        for (typename Map::value_type& entry : map)
            transfer.Transfer(entry.second, "second");
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        std::vector<std::pair<int32_t, Value>> sorted;
        SortedEntries(map, sorted);
        // Made at full size up front; the loop then replaces the default text of each key, so none
        // of it reaches the file.
        std::vector<std::pair<SavedPropertyKey, Value>> entries(sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            entries[i].first.text = FastPropertyName::GetName(sorted[i].first);
            entries[i].second = sorted[i].second;
        }
        TransferAsMap(transfer, entries, name);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // Only a converting reader asks for the version. The plain stream reader skips the test
        // and always expects string keys, the version 3 layout.
        if (TransferFunction::kIsConverting && transfer.IsVersionSmallerOrEqual(2))
            ReadSavedMap<SavedPropertyKeyRecord>(transfer, map, name);
        else
            ReadSavedMap<SavedPropertyKey>(transfer, map, name);
    }
    else
    {
        // The type tree: one sample entry describes the element.
        std::vector<std::pair<SavedPropertyKey, Value>> entries;
        TransferAsMap(transfer, entries, name);
    }
}
}

template<class TransferFunction>
void TolvaPropertySheet::Transfer(TransferFunction& transfer)
{
    // Version 3 stands for plain string keys. The test for version 2 or older in TransferSavedMap
    // belongs to this number, so a further change of the key layout has to touch both.
    transfer.SetVersion(3);
    TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferSavedMap(transfer, m_Floats, "m_Floats");
    TransferSavedMap(transfer, m_Colors, "m_Colors");
}

// The template's body is visible only in this source file, so each transfer type used elsewhere
// needs its own instantiation here; without one the program does not link.
template void TolvaPropertySheet::Transfer(TransferStreamWriter&);
template void TolvaPropertySheet::Transfer(TransferStreamReader&);
template void TolvaPropertySheet::Transfer(TransferPPtrRemapper&);
template void TolvaPropertySheet::Transfer(TransferTypeTreeBuilder&);
template void TolvaPropertySheet::Transfer(TransferConvertingReader&);

void TolvaPropertySheet::ApplyTo(ShaderPropertySheet& sheet) const
{
    for (const FloatMap::value_type& entry : m_Floats)
    {
        // The property must exist under the same kind as well as the same name. A float saved for
        // a name that the sheet now holds as a vector is skipped, and its entry stays in the map.
        if (sheet.FindProperty(entry.first, kShaderPropFloat) >= 0)
            sheet.SetFloat(entry.first, entry.second, 0);
    }
    for (const ColorMap::value_type& entry : m_Colors)
    {
        // The components are copied as they are, r to x through a to w, with no colour conversion
        // here; AddMissingFromSheet does the exact reverse.
        if (sheet.FindProperty(entry.first, kShaderPropVector) >= 0)
            sheet.SetVector(entry.first, Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a), 0);
    }
    for (const TexEnvMap::value_type& entry : m_TexEnvs)
    {
        if (sheet.FindProperty(entry.first, kShaderPropTexture) < 0)
            continue;
        // Loads the texture when it is not in memory; anything but a texture binds none.
        const int32_t textureID = entry.second.m_Texture.GetInstanceID();
        // ID 0 means no reference, so no lookup is made. A null texture is still passed on below,
        // so the scale and offset are set even without a texture.
        const ShaderTextureSource* texture =
            textureID != 0 ? dynamic_cast<const ShaderTextureSource*>(PPtrToObject(textureID)) : nullptr;
        ShaderTexturePropertyName name(entry.first);
        sheet.SetTextureWithScaleOffset(name, texture, entry.second.m_Scale, entry.second.m_Offset);
    }
}

bool TolvaPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& sheet)
{
    bool added = false;
    // insert reports true only when the name was not saved yet, and it leaves an existing value
    // alone. Rewriting this as a short-circuiting "added || insert" would stop inserting after the
    // first addition.
    for (int32_t i = sheet.GetKindBegin(kShaderPropFloat); i < sheet.GetKindEnd(kShaderPropFloat); ++i)
        added |= m_Floats.insert(std::make_pair(sheet.GetName(i), sheet.GetFloat(i))).second;
    for (int32_t i = sheet.GetKindBegin(kShaderPropVector); i < sheet.GetKindEnd(kShaderPropVector); ++i)
    {
        // A texture's companion vectors are saved with the texture entry, not as colours.
        if (sheet.IsCompanion(i) || m_Colors.count(sheet.GetName(i)) != 0)
            continue;
        const Vector4f v = sheet.GetVector(i);
        m_Colors.insert(std::make_pair(sheet.GetName(i), ColorRGBAf{v.x, v.y, v.z, v.w}));
        added = true;
    }
    for (int32_t i = sheet.GetKindBegin(kShaderPropTexture); i < sheet.GetKindEnd(kShaderPropTexture); ++i)
    {
        if (m_TexEnvs.count(sheet.GetName(i)) != 0)
            continue;
        TolvaTexEnv env;
        const ShaderTextureSlot slot = sheet.GetTextureSlot(i);
        // The index counts from the first vector, not from the first property: with vectors
        // beginning at 5, index 2 reads property 7. An index outside the vectors leaves the
        // entry's defaults, scale (1, 1) and offset (0, 0).
        if (slot.scaleOffsetIndex >= 0 && slot.scaleOffsetIndex < sheet.GetKindCount(kShaderPropVector))
        {
            const Vector4f st = sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + slot.scaleOffsetIndex);
            // The vector packs scale in x and y and offset in z and w: (2, 2, 0.5, 0) becomes
            // scale (2, 2) and offset (0.5, 0).
            env.m_Scale = Vector2f(st.x, st.y);
            env.m_Offset = Vector2f(st.z, st.w);
        }
        m_TexEnvs.insert(std::make_pair(sheet.GetName(i), env));
        added = true;
    }
    return added;
}

void TolvaPropertySheet::AddMissingFrom(const TolvaPropertySheet& other)
{
    // A range insert skips keys already present. A texture entry is kept or taken as a whole, so
    // one material's texture is never mixed with another's scale and offset.
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

void TolvaPropertySheet::SortedFloats(std::vector<std::pair<int32_t, float>>& out) const
{
    SortedEntries(m_Floats, out);
}

void TolvaPropertySheet::SortedColors(std::vector<std::pair<int32_t, ColorRGBAf>>& out) const
{
    SortedEntries(m_Colors, out);
}

void TolvaPropertySheet::SortedTexEnvs(std::vector<std::pair<int32_t, TolvaTexEnv>>& out) const
{
    SortedEntries(m_TexEnvs, out);
}
