/*
 * Turns a description's JSON text into a document and provides small helpers for reading its
 * entries. Nesting is measured on the raw text first, then the reader builds the document, and a
 * recursive walk over its values looks for repeated keys and NUL characters. The first stage that
 * objects fills in the error and ends the work. Errors about values begin with a JSON path, and
 * DeepestOrigin relies on that form to trace an error back to where its part of the description
 * came from.
 */
#include "datatools/DescriptionParser.h"

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include <rapidjson/error/en.h>

namespace
{
// The deepest nesting of arrays and objects in the text, and the byte where it is first
// reached; strings (with their escapes) are skipped. Malformed text is left to the reader.
void MeasureNesting(const char* json, size_t length, int& deepest, size_t& at)
{
    deepest = 0;
    at = 0;
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = json[i];
        if (inString)
        {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string and a bracket after it is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // Strictly greater keeps the first byte of the deepest level: [[1],[2]] gives depth 2
            // at byte 1, not at byte 5.
            if (++depth > deepest)
            {
                deepest = depth;
                at = i;
            }
        }
        else if (c == ']' || c == '}')
            --depth;
    }
}

bool HoldsNul(const rapidjson::Value& text)
{
    return std::memchr(text.GetString(), '\0', text.GetStringLength()) != nullptr;
}

// The builder's paths: top-level members by name ("managers"), members below by
// "parent.name", elements by "parent[i]"; the description itself is "description".
std::string MemberPath(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "." + name;
}

// Depth is bounded by the check on the text, so recursion stays shallow.
bool CheckValue(const rapidjson::Value& value, const std::string& path, std::string& error)
{
    // The const reference keeps the conditional's temporary string alive until the function
    // returns.
    const std::string& named = path.empty() ? std::string("description") : path;
    if (value.IsString() && HoldsNul(value))
    {
        error = named + ": the text holds a NUL character (\\u0000)";
        return false;
    }
    if (value.IsArray())
    {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            if (!CheckValue(value[i], named + "[" + std::to_string(i) + "]", error))
                return false;
    }
    else if (value.IsObject())
    {
        // The views point into the document's own key text, which stays in place during the walk.
        std::set<std::string_view> seen;
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
        {
            const std::string_view key(it->name.GetString(), it->name.GetStringLength());
            const std::string keyText(key);
            const std::string at = path.empty() ? "description." + keyText : path + "." + keyText;
            if (HoldsNul(it->name))
            {
                error = named + ": a key holds a NUL character (\\u0000)";
                return false;
            }
            if (!seen.insert(key).second)
            {
                error = at + ": the key \"" + keyText + "\" is given twice";
                return false;
            }
            // For {"a":[{"b":1}]} the walk visits the paths a, a[0] and a[0].b in turn.
            if (!CheckValue(it->value, MemberPath(path, keyText), error))
                return false;
        }
    }
    return true;
}
} // namespace

bool ParseDescription(const char* json, size_t length, rapidjson::Document& document, std::string& error)
{
    int deepest = 0;
    size_t at = 0;
    MeasureNesting(json, length, deepest, at);
    if (deepest > kMaxDescriptionDepth)
    {
        error = "description: nested " + std::to_string(deepest) + " deep (reached at byte " + std::to_string(at) +
                "), more than the " + std::to_string(kMaxDescriptionDepth) + " levels allowed";
        return false;
    }
    // The iterative flag makes the reader use its own stack instead of recursing. Empty text and
    // unbalanced brackets pass the nesting check and are refused here.
    document.Parse<rapidjson::kParseIterativeFlag>(json, length);
    if (document.HasParseError())
    {
        error = std::string("description: ") + rapidjson::GetParseError_En(document.GetParseError()) + " (at byte " +
                std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    return CheckValue(document, "", error);
}

bool CheckDescriptionKeys(const rapidjson::Value& entry, std::initializer_list<const char*> allowed, const std::string& jp,
                          std::string& error)
{
    if (!entry.IsObject())
    {
        error = jp + ": expected an object";
        return false;
    }
    for (auto m = entry.MemberBegin(); m != entry.MemberEnd(); ++m)
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || std::strcmp(key, m->name.GetString()) == 0;
        if (!known)
        {
            error = jp + "." + m->name.GetString() + ": unknown key \"" + m->name.GetString() + "\"";
            return false;
        }
    }
    return true;
}

const rapidjson::Value* DescriptionMember(const rapidjson::Value& entry, const char* key)
{
    // FindMember needs an object, so the entry's type must be checked beforehand. The pointer
    // returned refers into the entry.
    const auto m = entry.FindMember(key);
    return m != entry.MemberEnd() ? &m->value : nullptr;
}

bool ReadDescriptionFloats(const rapidjson::Value& value, size_t count, float* out)
{
    // The length is compared before anything is written, so out needs room for count floats. A bad
    // element still leaves the earlier ones written: [1, "a", 3] sets out[0] and then returns
    // false.
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        if (!value[i].IsNumber())
            return false;
        out[i] = value[i].GetFloat();
    }
    return true;
}

const std::pair<std::string, std::string>* DeepestOrigin(const std::string& error, const DescriptionOrigins& origins)
{
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& origin : origins)
    {
        const std::string& p = origin.first;
        if (error.compare(0, p.size(), p) != 0 || error.size() == p.size())
            continue;
        // The path must stop at a boundary: "managers" fits an error starting "managers.x:" but
        // not one starting "managersets:". The longest fit wins, and the earlier pair on equal
        // length. The result points into origins.
        const char next = error[p.size()];
        if ((next == '.' || next == '[' || next == ':') && (best == nullptr || p.size() > best->first.size()))
            best = &origin;
    }
    return best;
}
