#pragma once
// Sets fields of an object's serialized data by name, along the class's own type tree: the
// data is rewritten node by node, and each node a description names gets the described
// value instead of its own (numbers, bools, strings, records as objects or as lists of their
// fields, arrays of any length, references by name). The object then reads the result
// back with its own transfer, so any class is described without code of its own here.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "core/hash/Hash128.h"
#include "serialize/transfer/TypeTree.h"

// A hash as descriptions give it: its 16 bytes in order as 32 hexadecimal digits, as the
// engine's messages and GI file names write it. False for any other text.
bool ParseHashDigits(const char* text, size_t length, Hash128& hash);

// Turns a described reference into an instance ID (0 for none).
class ReferenceResolver
{
public:
    virtual ~ReferenceResolver() = default;
    // referenceType: the field's type ("PPtr<Transform>"). False with an error text.
    virtual bool Resolve(const rapidjson::Value& value, const char* referenceType, int32_t& instanceID, std::string& error) = 0;
};

// source: the object's data written without file references (a reference is its instance
// ID and a path ID of 0). fields: a JSON object of field names; jsonPath names it in errors
// ("scenes[0].objects[2].transform"). A field the tree does not have, or a value that does
// not fit its field, gives an error naming it.
bool PatchSerializedFields(const TypeTree& tree, const std::vector<uint8_t>& source, const rapidjson::Value& fields,
                           const std::string& jsonPath, ReferenceResolver& resolver, std::vector<uint8_t>& out,
                           std::string& error);
