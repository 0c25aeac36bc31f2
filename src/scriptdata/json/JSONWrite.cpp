// The library's pretty writer only takes its writer's default flags, so NaN and the
// infinities are made the default for this source (the only one that prints JSON).
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag

#include "scriptdata/json/JSONWrite.h"

#include <cstdio>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "scriptdata/json/JSONDocument.h"

// The root and the values still being written below it, innermost last.
struct JSONWrite::Document
{
    // Declared first so that it is destroyed last: the values below keep their members and copied
    // strings in its memory.
    JSONValueAllocator pool;
    JSONDocumentValue document;
    std::vector<JSONValue> open;
    Document() : pool(), document(&pool, kJSONParseStackCapacity) {}
    // The reference lasts only until open next grows or shrinks, so it is fetched again for each
    // use.
    JSONValue& Current() { return open.empty() ? document : open.back(); }
};

namespace
{
// Moves value into parent: a new last member under name, or a new last element.
void AppendValue(JSONValue& parent, const char* name, JSONValue& value, JSONValueAllocator& pool)
{
    if (parent.IsObject())
    {
        // The key is copied into the pool, so name need not outlive the call. Adding the member
        // moves value and leaves the caller's one null.
        JSONValue key(name != nullptr ? name : "", pool);
        parent.AddMember(key, value, pool);
    }
    else if (parent.IsArray())
        parent.PushBack(value, pool);
    else
        ErrorString("Unexpected node type.");
}

template<class Writer>
void Print(const JSONValue& root, Writer& writer)
{
    root.Accept(writer);
}
} // namespace

JSONWrite::JSONWrite(uint32_t flags, const char* name)
    : TransferBase(flags), m_Name(name != nullptr ? name : "", kMemTempAlloc), m_Document(std::make_unique<Document>())
{
    m_MetaFlags.reserve(64);
    // The bottom entry stands for the root, so TopMetaFlags has something to read before the first
    // BeginValue.
    m_MetaFlags.push_back(0);
    m_Document->open.reserve(64);
    m_Document->document.SetObject();
}

JSONWrite::~JSONWrite() = default;

static_assert(rapidjson::kWriteDefaultFlags == rapidjson::kWriteNanAndInfFlag, "NaN and infinities must print");

// Prints the root only: a value between BeginValue and EndValue is not yet part of it and does not
// show. The previous contents of text are replaced.
void JSONWrite::OutputToString(core::string& text, bool pretty) const
{
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JSONEngineAllocator> Buffer;
    Buffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONEngineAllocator> writer(buffer);
        writer.SetIndent(' ', 4);
        Print(m_Document->document, writer);
    }
    else
    {
        rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONEngineAllocator> writer(buffer);
        Print(m_Document->document, writer);
    }
    text.assign(buffer.GetString(), buffer.GetSize());
}

void JSONWrite::SetVersion(int version)
{
    // The longest result, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough for every int.
    char digits[16];
    const int length = snprintf(digits, sizeof(digits), "%d", version);
    JSONValue value(digits, rapidjson::SizeType(length), m_Document->pool);
    AppendValue(m_Document->Current(), "serializedVersion", value, m_Document->pool);
}

void JSONWrite::SetStringValue(const char* text)
{
    if (text == nullptr)
        text = "";
    WriteText(text, strlen(text));
}

void JSONWrite::BeginValue(uint32_t metaFlags)
{
    // Flags are inherited by OR: 0x1 outside and 0x4 here give 0x5. Array elements are transferred
    // with flags 0 and so still take the form chosen for their array.
    m_MetaFlags.push_back(metaFlags | TopMetaFlags());
    m_Document->open.emplace_back(rapidjson::kObjectType);
}

void JSONWrite::EndValue(const char* name)
{
    Document& document = *m_Document;
    // Moved out and popped before Current is called, so that Current gives the parent. For a root
    // member a with value 5, open goes from one value to none and the root becomes {"a":5}.
    JSONValue value(std::move(document.open.back()));
    document.open.pop_back();
    AppendValue(document.Current(), name, value, document.pool);
    m_MetaFlags.pop_back();
}

// Throws away what the value held, so it has to come before the first element.
void JSONWrite::MakeCurrentArray() { m_Document->Current().SetArray(); }

void JSONWrite::WriteText(const char* text, size_t length)
{
    m_Document->Current().SetString(text, rapidjson::SizeType(length), m_Document->pool);
}

void JSONWrite::WriteScalar(bool value) { m_Document->Current().SetBool(value); }

void JSONWrite::WriteScalar(uint8_t value)
{
    // With the flag, 0 prints as false and any other byte as true, so a 2 loses its number.
    if ((TopMetaFlags() & kJSONMetaBoolAsUInt8) != 0)
        m_Document->Current().SetBool(value != 0);
    else
        m_Document->Current().SetUint(value);
}

void JSONWrite::WriteScalar(int8_t value) { m_Document->Current().SetInt(value); }
void JSONWrite::WriteScalar(char value) { m_Document->Current().SetInt(value); }
void JSONWrite::WriteScalar(int16_t value) { m_Document->Current().SetInt(value); }
void JSONWrite::WriteScalar(uint16_t value) { m_Document->Current().SetUint(value); }
void JSONWrite::WriteScalar(int32_t value) { m_Document->Current().SetInt(value); }
void JSONWrite::WriteScalar(uint32_t value) { m_Document->Current().SetUint(value); }

void JSONWrite::WriteScalar(int64_t value)
{
    if ((TopMetaFlags() & kJSONMetaHex64) != 0)
    {
        // The value becomes a JSON string here, made from its eight bytes.
        const TextString hex = BytesToHexString(&value, sizeof(value));
        WriteText(hex.c_str(), hex.size());
    }
    else
        m_Document->Current().SetInt64(value);
}

void JSONWrite::WriteScalar(uint64_t value)
{
    if ((TopMetaFlags() & kJSONMetaHex64) != 0)
    {
        const TextString hex = BytesToHexString(&value, sizeof(value));
        WriteText(hex.c_str(), hex.size());
    }
    else
        m_Document->Current().SetUint64(value);
}

// Widening is exact, so the text is that of the double: 0.1f prints as 0.10000000149011612.
void JSONWrite::WriteScalar(float value) { m_Document->Current().SetDouble(double(value)); }
void JSONWrite::WriteScalar(double value) { m_Document->Current().SetDouble(value); }
