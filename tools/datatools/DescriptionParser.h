#pragma once
// Reads a description's JSON text into a document, refusing what the builder must not take
// on trust: nesting deeper than kMaxDescriptionDepth (checked on the text, before anything
// recurses into it), a key given twice in one object (the reader would silently keep the
// first), and text holding a NUL character (the builder's names and strings end there).
// Each refusal is one line naming the JSON path, or the byte, of the fault.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

inline constexpr int kMaxDescriptionDepth = 64;

bool ParseDescription(const char* json, size_t length, rapidjson::Document& document, std::string& error);

// The entry is an object whose keys are all allowed; else an error naming the entry (jp) or
// its unknown key.
bool CheckDescriptionKeys(const rapidjson::Value& entry, std::initializer_list<const char*> allowed, const std::string& jp,
                          std::string& error);
// The member of an object, or null.
const rapidjson::Value* DescriptionMember(const rapidjson::Value& entry, const char* key);
// An array of exactly `count` numbers.
bool ReadDescriptionFloats(const rapidjson::Value& value, size_t count, float* out);

// Of pairs (a path in the whole description, where it came from), the one with the deepest path
// that begins `error` (followed by '.', '[' or ':'), or null.
using DescriptionOrigins = std::vector<std::pair<std::string, std::string>>;
const std::pair<std::string, std::string>* DeepestOrigin(const std::string& error, const DescriptionOrigins& origins);
