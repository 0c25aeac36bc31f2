#pragma once
// A description too large for one file is split into several: an element of any array that is
// {"include": "<path>"} stands for the contents of that file, read like the description itself
// (its own includes too): an array's elements in its place, or a single object.
//
//   "scenes": [{"include": "scenes/title.json"}, {"include": "scenes/hub.json"}]
//   "objects": [{"name": "Ground"}, {"include": "shared/level_hud.json"}]
//
// An include may also stand for one part of a file, named by a JSON pointer after "#", and may
// be any member's value, so that a value written once in a table is used in many places:
//
//   "timeLeft": {"include": "levels.json#/Level5/timeLimit"}
//
// Paths are relative to the description's folder and stay inside it (no absolute path, no ".."
// segment). The builder names faults by their path in the whole description; WhereFrom turns
// such a path into the file and the path inside it, for errors people read.
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "datatools/DescriptionParser.h"

class DescriptionIncludes
{
public:
    // Replaces every include in `document` (whose values use its allocator) by the file it names.
    // False with an error naming the include's JSON path and the fault.
    bool Expand(rapidjson::Document& document, const std::string& baseFolder, std::string& error);

    // An error text that begins with a path inside an included file, rewritten to begin with
    // that file's name and the path inside it; other texts are returned as they are.
    std::string WhereFrom(const std::string& error) const;

private:
    // Where a value goes in the whole description, and where it was written: its file (empty for
    // the description itself) and its path inside that file.
    struct Place
    {
        std::string path;
        std::string file;
        std::string inFile;
    };
    bool ExpandValue(rapidjson::Value& value, const Place& at, rapidjson::Document& document, std::string& error);
    // Puts `element` (written at `inFile` of `file`) at the end of `expanded`, the array at
    // `array`; for an include, the elements of its file instead.
    bool Append(rapidjson::Value& element, const Place& array, const std::string& file, const std::string& inFile,
                rapidjson::Value& expanded, rapidjson::Document& document, std::string& error);
    // Replaces a member's value that is an include by what it names.
    bool IncludeValue(rapidjson::Value& value, const std::string& path, rapidjson::Document& document, std::string& error);
    bool ReadIncluded(const rapidjson::Value& entry, const std::string& path, rapidjson::Document& into, std::string& error);

    std::string m_BaseFolder;
    std::vector<std::string> m_Chain; // the files being expanded, to refuse a file that includes itself
    // Each placed element's path in the whole description, and where it was written.
    DescriptionOrigins m_Origins;
};
