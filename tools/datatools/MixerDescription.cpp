/*
 * Reads the JSON of a mixer into an AudioMixerConstantDescription, checking the type of each value
 * on the way. ReadMixerDescription goes through the sections one after another and builds every
 * entry with the small readers above it, which share one contract: return false with the JSON path
 * in error, or true. For an absent optional member they return true and leave the target alone, so
 * defaults come from whatever the target held before. The first failure ends the reading and
 * leaves the description partly filled.
 */
#include "datatools/MixerDescription.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "datatools/DescriptionParser.h"

namespace
{
// An optional array member; null when absent.
bool ArrayOf(const rapidjson::Value& entry, const char* key, const std::string& jp, const rapidjson::Value*& out,
             std::string& error)
{
    // Assigned on every call, even to null, so a caller can reuse one pointer for several sections
    // without seeing the previous section's array.
    out = DescriptionMember(entry, key);
    if (out != nullptr && !out->IsArray())
    {
        error = jp + "." + key + ": expected an array";
        return false;
    }
    return true;
}

// The one reader here for a required member: a missing text and a value of another type get the
// same error.
bool Text(const rapidjson::Value& entry, const char* key, const std::string& jp, std::string& out, std::string& error)
{
    const rapidjson::Value* v = DescriptionMember(entry, key);
    if (v == nullptr || !v->IsString())
    {
        error = jp + "." + key + ": expected a text";
        return false;
    }
    out = v->GetString();
    return true;
}

// The type of the target decides what the JSON may hold. A float takes any number, a uint32_t only
// a whole number from 0 up, and every other type goes through the signed branch: -2 passes there
// but is refused as an index. Changing a member's type in the description struct therefore changes
// the accepted input. A value written as 3.0 is a floating-point number to RapidJSON and fails
// both whole-number branches.
template<typename T>
bool Number(const rapidjson::Value& entry, const char* key, const std::string& jp, T& out, std::string& error)
{
    const rapidjson::Value* v = DescriptionMember(entry, key);
    if (v == nullptr)
        return true;
    if constexpr (std::is_same_v<T, float>)
    {
        if (!v->IsNumber())
        {
            error = jp + "." + key + ": expected a number";
            return false;
        }
        out = v->GetFloat();
    }
    else if constexpr (std::is_same_v<T, uint32_t>)
    {
        if (!v->IsUint())
        {
            error = jp + "." + key + ": expected an index";
            return false;
        }
        out = v->GetUint();
    }
    else
    {
        if (!v->IsInt())
        {
            error = jp + "." + key + ": expected a whole number";
            return false;
        }
        out = v->GetInt();
    }
    return true;
}

bool Flag(const rapidjson::Value& entry, const char* key, const std::string& jp, bool& out, std::string& error)
{
    const rapidjson::Value* v = DescriptionMember(entry, key);
    if (v == nullptr)
        return true;
    // Numbers do not stand in for flags: 1 is refused, not read as true.
    if (!v->IsBool())
    {
        error = jp + "." + key + ": expected true or false";
        return false;
    }
    out = v->GetBool();
    return true;
}

// The key is fixed to "guid". [1, 0, 0, 0] puts 1 into data[0] and zeros into the rest. Each part
// must fit an unsigned 32-bit number, and parts before a bad one are already written when this
// fails.
bool Guid(const rapidjson::Value& entry, const std::string& jp, GUID& out, std::string& error)
{
    const rapidjson::Value* v = DescriptionMember(entry, "guid");
    if (v == nullptr)
        return true;
    if (!v->IsArray() || v->Size() != 4)
    {
        error = jp + ".guid: expected four numbers";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!(*v)[i].IsUint())
        {
            error = jp + ".guid: expected four numbers";
            return false;
        }
        out.data[i] = (*v)[i].GetUint();
    }
    return true;
}

// Appends to out, and an absent list adds nothing. Any T other than float is read as unsigned:
// "parameters": [4, -1] stores 4, then fails with a path ending in ".parameters[1]".
template<typename T>
bool Numbers(const rapidjson::Value& entry, const char* key, const std::string& jp, std::vector<T>& out,
             std::string& error)
{
    const rapidjson::Value* list = nullptr;
    if (!ArrayOf(entry, key, jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const rapidjson::Value& v = (*list)[i];
        const bool ok = std::is_same_v<T, float> ? v.IsNumber() : v.IsUint();
        if (!ok)
        {
            error = jp + "." + key + "[" + std::to_string(i) + "]: expected " +
                    (std::is_same_v<T, float> ? "a number" : "an index");
            return false;
        }
        if constexpr (std::is_same_v<T, float>)
            out.push_back(v.GetFloat());
        else
            out.push_back(v.GetUint());
    }
    return true;
}
} // namespace

bool ReadMixerDescription(const rapidjson::Value& value, const std::string& jp, AudioMixerConstantDescription& out,
                          std::string& error)
{
    // The optional readers treat a missing member as a default, so a misspelled key would slip
    // past them. The keys named here and in the checks below must match the members that are read;
    // a new member needs adding in both places.
    if (!CheckDescriptionKeys(value, {"groups", "effects", "snapshots", "pluginEffectNames", "exposed", "numSideChainBuffers"}, jp, error))
        return false;
    const rapidjson::Value* list = nullptr;
    if (!ArrayOf(value, "groups", jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string p = jp + ".groups[" + std::to_string(i) + "]";
        const rapidjson::Value& e = (*list)[i];
        // A fresh entry per round, so members left out get the struct's defaults and not the
        // previous group's values.
        AudioMixerConstantDescription::Group g;
        if (!CheckDescriptionKeys(e, {"name", "parent", "volume", "pitch", "mute", "solo", "bypassEffects", "guid"}, p, error) ||
            !Text(e, "name", p, g.name, error) || !Number(e, "parent", p, g.parent, error) ||
            !Number(e, "volume", p, g.volumeIndex, error) || !Number(e, "pitch", p, g.pitchIndex, error) ||
            !Flag(e, "mute", p, g.mute, error) || !Flag(e, "solo", p, g.solo, error) ||
            !Flag(e, "bypassEffects", p, g.bypassEffects, error) || !Guid(e, p, g.guid, error))
            return false;
        // Appended only once every member has been read, so the list never holds a half-read
        // group. The order of the JSON array is kept, which makes an entry's place in it its
        // index.
        out.groups.push_back(g);
    }
    if (!ArrayOf(value, "effects", jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string p = jp + ".effects[" + std::to_string(i) + "]";
        const rapidjson::Value& e = (*list)[i];
        AudioMixerConstantDescription::Effect effect;
        // The || chain stops at the first reader that fails, so error keeps the message of that
        // one.
        if (!CheckDescriptionKeys(e, {"type", "group", "sendTarget", "wetMixLevel", "prevEffect", "bypass", "parameters", "guid"}, p,
                  error) ||
            !Number(e, "type", p, effect.type, error) || !Number(e, "group", p, effect.group, error) ||
            !Number(e, "sendTarget", p, effect.sendTarget, error) ||
            !Number(e, "wetMixLevel", p, effect.wetMixLevel, error) ||
            !Number(e, "prevEffect", p, effect.prevEffect, error) || !Flag(e, "bypass", p, effect.bypass, error) ||
            !Numbers(e, "parameters", p, effect.parameterIndices, error) || !Guid(e, p, effect.guid, error))
            return false;
        out.effects.push_back(effect);
    }
    if (!ArrayOf(value, "snapshots", jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string p = jp + ".snapshots[" + std::to_string(i) + "]";
        const rapidjson::Value& e = (*list)[i];
        AudioMixerConstantDescription::Snapshot snapshot;
        if (!CheckDescriptionKeys(e, {"name", "values", "transitions", "guid"}, p, error) || !Text(e, "name", p, snapshot.name, error) ||
            !Numbers(e, "values", p, snapshot.values, error) || !Guid(e, p, snapshot.guid, error))
            return false;
        // Needs a pointer of its own: list still drives the loop over the snapshots.
        const rapidjson::Value* transitions = nullptr;
        if (!ArrayOf(e, "transitions", p, transitions, error))
            return false;
        for (rapidjson::SizeType t = 0; transitions != nullptr && t < transitions->Size(); ++t)
        {
            const std::string tp = p + ".transitions[" + std::to_string(t) + "]";
            // Given starting values because Number does not write to them when the member is
            // absent.
            uint32_t type = 0;
            uint32_t parameter = 0;
            if (!CheckDescriptionKeys((*transitions)[t], {"type", "parameter"}, tp, error) ||
                !Number((*transitions)[t], "type", tp, type, error) ||
                !Number((*transitions)[t], "parameter", tp, parameter, error))
                return false;
            // The two vectors grow together, so a transition's type and parameter share one
            // position. {"type": 1, "parameter": 2} as the first transition puts 1 and 2 at
            // position 0 of each.
            snapshot.transitionTypes.push_back(type);
            snapshot.transitionIndices.push_back(parameter);
        }
        out.snapshots.push_back(snapshot);
    }
    if (!ArrayOf(value, "pluginEffectNames", jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        // These entries are bare texts, not objects with keys, so Text cannot read them.
        if (!(*list)[i].IsString())
        {
            error = jp + ".pluginEffectNames[" + std::to_string(i) + "]: expected a text";
            return false;
        }
        out.pluginEffectNames.push_back((*list)[i].GetString());
    }
    if (!ArrayOf(value, "exposed", jp, list, error))
        return false;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string p = jp + ".exposed[" + std::to_string(i) + "]";
        AudioMixerConstantDescription::Exposed exposed;
        // The name is required, while the parameter may be left out and then keeps the struct's
        // default.
        if (!CheckDescriptionKeys((*list)[i], {"name", "parameter"}, p, error) || !Text((*list)[i], "name", p, exposed.name, error) ||
            !Number((*list)[i], "parameter", p, exposed.parameterIndex, error))
            return false;
        out.exposed.push_back(exposed);
    }
    // The last member's result is the result of the whole reading; when it is absent, that is true
    // and the count stays as it was.
    return Number(value, "numSideChainBuffers", jp, out.numSideChainBuffers, error);
}
