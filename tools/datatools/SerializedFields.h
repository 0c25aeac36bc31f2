#pragma once
// Serialized object data read along a type tree, leaf by leaf: what the inspector prints and
// what the builder patches. Every count and size is checked against the data, so any bytes
// with any tree give either the fields or an error, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serialize/transfer/TypeTree.h"

// One leaf value. Strings (arrays of "char") and references ("PPtr<...>") are leaves too.
struct FieldValue
{
    enum Kind
    {
        kSigned,
        kUnsigned,
        kReal,
        kBool,
        kString,
        kReference,
    };
    Kind kind = kSigned;
    int64_t integer = 0;   // kSigned; the file ID of a reference
    uint64_t unsignedInteger = 0;
    double real = 0.0;
    bool boolean = false;
    std::string text;
    int64_t pathID = 0;    // kReference
    bool singlePrecision = false;
};

struct FieldEntry
{
    std::string path;  // "m_LocalPosition.x", "m_Children[1]"
    std::string type;  // the node's type name
    FieldValue value;
};

// The primitive type names of serialized data and what their bytes hold.
struct PrimitiveType
{
    FieldValue::Kind kind;
    int32_t size;
};
bool FindPrimitiveType(const char* typeName, int32_t byteSize, PrimitiveType& out);

// True for the nodes read as one value: primitives, strings and references.
bool IsStringNode(const TypeTreeIterator& node);
bool IsReferenceNode(const TypeTreeIterator& node);
// The array node under a container node ("vector", "string", "fixed_bitset"), or null.
TypeTreeIterator FindArrayChild(const TypeTreeIterator& node);

// Every leaf of the data, in tree order. False with an error when the data does not fit
// the tree (too short, a bad count, or more fields than any object holds).
bool ListSerializedFields(const TypeTree& tree, const uint8_t* data, size_t size, std::vector<FieldEntry>& out,
                          std::string& error);

// "12", "0.5", "true", "\"text\"" (escaped), "(file 0, path 3)".
std::string FormatFieldValue(const FieldValue& value);
// The same value as JSON text.
std::string FieldValueToJson(const FieldValue& value);
std::string QuoteJsonString(const std::string& text);
