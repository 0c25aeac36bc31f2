/*
 * Replaces include entries in a parsed JSON description by the contents of other files and records
 * where the pieces were written. Expand resets the state and walks the tree with ExpandValue,
 * which passes array elements to Append and include members to IncludeValue; both load through
 * ReadIncluded. The chain of open files grows while an included file's own content is walked and
 * shrinks afterwards, which is how cycles and depth are caught. Included values are parsed with
 * the description's allocator, so they can be moved into it. WhereFrom depends on the origins
 * gathered by the latest Expand.
 */
#include "datatools/DescriptionIncludes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datatools/DescriptionParser.h"

#include <rapidjson/pointer.h>

namespace
{
// Includes nest no deeper than this; a deeper chain is a mistake, not a layout.
constexpr size_t kMaxIncludeDepth = 8;

// Exactly one member is required: an object that has "include" beside other keys is kept as
// ordinary data.
bool IsIncludeEntry(const rapidjson::Value& value)
{
    return value.IsObject() && value.MemberCount() == 1 && value.MemberBegin()->name == "include";
}

// Relative, inside the description's folder: no root, no "." or ".." segment, no empty segment.
bool IsSafeIncludePath(const std::string& path)
{
    // The segment loop cannot catch two of these cases: an empty path yields no segments at all,
    // and getline reports no empty last segment for "a/".
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    // Refusing "." and empty segments also keeps "a/./b.json" from passing as a different file
    // than "a/b.json" when the chain is compared by text.
    std::stringstream segments(path);
    for (std::string segment; std::getline(segments, segment, '/');)
        if (segment.empty() || segment == "." || segment == "..")
            return false;
    return true;
}
} // namespace

// A failure leaves the document half expanded: array elements already moved to a new array are
// null in the old one.
bool DescriptionIncludes::Expand(rapidjson::Document& document, const std::string& baseFolder, std::string& error)
{
    m_BaseFolder = baseFolder;
    m_Chain.clear();
    m_Origins.clear();
    return ExpandValue(document, {"", "", ""}, document, error);
}

bool DescriptionIncludes::ExpandValue(rapidjson::Value& value, const Place& at, rapidjson::Document& document, std::string& error)
{
    if (value.IsObject())
    {
        // Values are replaced in place and no member is added or removed, so the iterator stays
        // valid through the recursion.
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
        {
            const std::string key = m->name.GetString();
            const Place member = {at.path.empty() ? key : at.path + "." + key, at.file,
                                  at.inFile.empty() ? key : at.inFile + "." + key};
            if (!IsIncludeEntry(m->value))
            {
                if (!ExpandValue(m->value, member, document, error))
                    return false;
                continue;
            }
            // The name is read first because IncludeValue overwrites the entry. A name that is no
            // string becomes empty here, and ReadIncluded reports it.
            const std::string name = m->value["include"].IsString() ? m->value["include"].GetString() : "";
            if (!IncludeValue(m->value, member.path, document, error))
                return false;
            m_Chain.push_back(name.substr(0, name.find('#')));
            // The path in the whole description continues, while the path inside the file starts
            // again from empty.
            const bool ok = ExpandValue(m->value, {member.path, name, ""}, document, error);
            m_Chain.pop_back();
            if (!ok)
                return false;
        }
        return true;
    }
    if (!value.IsArray())
        return true;
    // An include may yield no, one or many elements, so the array is rebuilt instead of edited
    // while it is walked.
    rapidjson::Value expanded(rapidjson::kArrayType);
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        if (!Append(value[i], at, at.file, at.inFile + "[" + std::to_string(i) + "]", expanded, document, error))
            return false;
    value = expanded;
    return true;
}

bool DescriptionIncludes::Append(rapidjson::Value& element, const Place& array, const std::string& file, const std::string& inFile,
                                 rapidjson::Value& expanded, rapidjson::Document& document, std::string& error)
{
    // The index comes from what has been placed so far. If element 1 of three is an include of two
    // elements, the last one is written at [2] but placed at [3].
    const Place placed = {array.path + "[" + std::to_string(expanded.Size()) + "]", file, inFile};
    if (!IsIncludeEntry(element))
    {
        // Elements of included files, and those an include moved along, are named where written.
        if (!file.empty() || placed.path != inFile)
            m_Origins.emplace_back(placed.path, file.empty() ? inFile : inFile.empty() ? file : file + " " + inFile);
        if (!ExpandValue(element, placed, document, error))
            return false;
        expanded.PushBack(element, document.GetAllocator());
        return true;
    }
    // Sharing the allocator lets the parsed elements outlive this local document once they are
    // moved into the array.
    rapidjson::Document included(&document.GetAllocator());
    if (!ReadIncluded(element, placed.path, included, error))
        return false;
    const std::string name = element["include"].GetString();
    m_Chain.push_back(name.substr(0, name.find('#')));
    bool ok = true;
    if (included.IsArray())
        for (rapidjson::SizeType j = 0; ok && j < included.Size(); ++j)
            ok = Append(included[j], array, name, "[" + std::to_string(j) + "]", expanded, document, error);
    else
        ok = Append(included, array, name, "", expanded, document, error);
    m_Chain.pop_back();
    return ok;
}

bool DescriptionIncludes::IncludeValue(rapidjson::Value& value, const std::string& path, rapidjson::Document& document,
                                       std::string& error)
{
    rapidjson::Document included(&document.GetAllocator());
    if (!ReadIncluded(value, path, included, error))
        return false;
    // Faults inside the value are named by the file (and the part of it) it came from.
    m_Origins.emplace_back(path, value["include"].GetString());
    value.Swap(included);
    return true;
}

bool DescriptionIncludes::ReadIncluded(const rapidjson::Value& entry, const std::string& path, rapidjson::Document& into,
                                       std::string& error)
{
    const rapidjson::Value& name = entry["include"];
    const std::string at = path + ".include";
    // "<file>#<pointer>": the part of the file the JSON pointer names.
    const std::string named = name.IsString() ? name.GetString() : std::string();
    // "levels.json#/Level5/timeLimit" splits into "levels.json" and "/Level5/timeLimit". Without a
    // "#", find gives npos and substr keeps the whole name.
    const size_t hash = named.find('#');
    const std::string file = named.substr(0, hash);
    const std::string pointer = hash == std::string::npos ? std::string() : named.substr(hash + 1);
    if (!name.IsString() || !IsSafeIncludePath(file))
    {
        error = at + ": expected a relative path inside the description's folder";
        return false;
    }
    const rapidjson::Pointer part(pointer.c_str(), pointer.size());
    if (hash != std::string::npos && (pointer.empty() || !part.IsValid()))
    {
        error = at + ": expected a JSON pointer after \"#\" (\"" + file + "#/key/0\")";
        return false;
    }
    // The chain holds file names without their pointers, so a part of a file cannot include
    // another part of the same file. Includes side by side may repeat a file, since each is popped
    // when done.
    if (std::find(m_Chain.begin(), m_Chain.end(), file) != m_Chain.end())
    {
        error = at + ": \"" + file + "\" includes itself";
        return false;
    }
    if (m_Chain.size() >= kMaxIncludeDepth)
    {
        error = at + ": includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep";
        return false;
    }
    // A description given as text alone (no folder) has nothing to include from.
    if (m_BaseFolder.empty())
    {
        error = at + ": a description read without its folder cannot include files";
        return false;
    }
    const std::filesystem::path full = std::filesystem::path(m_BaseFolder) / file;
    std::ifstream in(full, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Opening a folder as a stream can succeed on some platforms, so the stream's state alone does
    // not prove that a file was read.
    if (!in || !std::filesystem::is_regular_file(full))
    {
        error = at + ": cannot read " + full.string();
        return false;
    }
    const std::string json = text.str();
    std::string fault;
    if (!ParseDescription(json.data(), json.size(), into, fault))
    {
        // The parser names its faults from "description"; here that is the included file.
        if (fault.rfind("description", 0) == 0)
            fault.erase(0, std::string("description").size());
        error = at + ": " + file + fault;
        return false;
    }
    if (hash != std::string::npos)
    {
        // The pointer is looked up before the file's own includes are expanded, so it cannot lead
        // through one of them.
        const rapidjson::Value* selected = part.Get(into);
        if (selected == nullptr)
        {
            error = at + ": " + file + " has nothing at " + pointer;
            return false;
        }
        // The selected value lies inside the document it is about to replace, so it is copied
        // first. It may be a plain number or string; the check for an array or object below
        // applies to whole files.
        rapidjson::Value copy(*selected, into.GetAllocator());
        static_cast<rapidjson::Value&>(into).Swap(copy);
        return true;
    }
    if (!into.IsArray() && !into.IsObject())
    {
        error = at + ": " + file + " holds neither an array nor an object";
        return false;
    }
    return true;
}

std::string DescriptionIncludes::WhereFrom(const std::string& error) const
{
    // The deepest placed element whose path begins the error says where it was written.
    const std::pair<std::string, std::string>* best = DeepestOrigin(error, m_Origins);
    if (best == nullptr)
        return error;
    std::string rest = error.substr(best->first.size());
    // A file's own root object: "scenes/title.json objects[3]".
    const std::string& where = best->second;
    // With "scenes[0]" coming from "scenes/title.json", the fault "scenes[0].name: ..." becomes
    // "scenes/title.json name: ...". An origin that ends in a path or pointer keeps the dot, as in
    // "scenes/title.json objects[3].name".
    if (!rest.empty() && rest.front() == '.' && where.size() > 5 && where.compare(where.size() - 5, 5, ".json") == 0)
        rest.front() = ' ';
    return where + rest;
}
