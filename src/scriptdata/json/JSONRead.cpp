#include "scriptdata/json/JSONRead.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <rapidjson/error/en.h>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "scriptdata/json/JSONDocument.h"
#include "serialize/transfer/TransferConversions.h"

struct JSONRead::Document
{
    JSONValueAllocator pool;
    JSONDocumentValue document;
    Document() : pool(), document(&pool, kJSONParseStackCapacity) {}
};

namespace
{
// Nodes are document values behind an opaque type.
const JSONValue* AsValue(const JSONRead::Node* node) { return reinterpret_cast<const JSONValue*>(node); }
const JSONRead::Node* AsNode(const JSONValue* value) { return reinterpret_cast<const JSONRead::Node*>(value); }

// A double as an unsigned 32-bit integer: the fraction dropped, negative values and NaN 0,
// values from 2^32 on 4294967295.
uint32_t DoubleToU32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 4294967295u;
    return uint32_t(value);
}


// The value of a signed field from a node: a signed 32-bit integer as is, another number
// through U32 of its double value, a string through StringToInt, anything else 0.
int32_t SignedFromNode(const JSONValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return int32_t(DoubleToU32(node.GetDouble()));
    if (node.IsString())
        return StringToInt(node.GetString());
    return 0;
}

uint32_t UnsignedFromNode(const JSONValue& node)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return DoubleToU32(node.GetDouble());
    if (node.IsString())
        return uint32_t(StringToInt(node.GetString()));
    return 0;
}

double DoubleFromNode(const JSONValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return double(StringToFloat(node.GetString(), nullptr));
    return 0.0;
}

template<class String>
void StringFromNode(const JSONValue& node, String& value)
{
    char text[512];
    if (node.IsString())
    {
        value.assign(node.GetString(), node.GetStringLength());
        return;
    }
    if (node.IsInt())
        snprintf(text, sizeof(text), "%i", node.GetInt());
    else if (node.IsUint())
        snprintf(text, sizeof(text), "%u", node.GetUint());
    else if (node.IsInt64())
        snprintf(text, sizeof(text), "%" PRIi64, node.GetInt64());
    else if (node.IsUint64())
        snprintf(text, sizeof(text), "%" PRIu64, node.GetUint64());
    else if (node.IsNumber())
        snprintf(text, sizeof(text), "%f", node.GetDouble());
    else if (node.IsBool())
        snprintf(text, sizeof(text), "%s", node.GetBool() ? "true" : "false");
    else
        text[0] = '\0';
    value.assign(text);
}

// A 64-bit field: an integer as is; with the hex meta flag, a string of 16 hex digits holding
// the value's bytes in memory order. Anything else gives 0.
template<class T>
T Int64FromNode(const JSONValue& node, uint32_t metaFlags)
{
    if constexpr (std::is_signed_v<T>)
    {
        if (node.IsInt64())
            return node.GetInt64();
    }
    else if (node.IsUint64())
        return node.GetUint64();
    T value = 0;
    if (node.IsString() && (metaFlags & kJSONMetaHex64) != 0 && !HexStringToBytes(node.GetString(), sizeof(T), &value))
        value = 0;
    return value;
}
} // namespace

JSONRead::JSONRead(const char* text, uint32_t flags, int creatorValue)
    : TransferBase(flags), m_CreatorValue(creatorValue)
{
    Parse(const_cast<char*>(text), false);
}

JSONRead::JSONRead(char* text, uint32_t flags, int creatorValue, bool inSitu)
    : TransferBase(flags), m_CreatorValue(creatorValue)
{
    Parse(text, inSitu);
}

JSONRead::~JSONRead() = default;

void JSONRead::Parse(char* text, bool inSitu)
{
    m_NodeInfo.reserve(64);
    m_NodeInfo.push_back(NodeInfo{-1, 0});
    m_Cursors.reserve(64);
    m_Cursors.push_back(0);
    m_Document = std::make_unique<Document>();
    JSONDocumentValue& document = m_Document->document;
    if (text == nullptr)
        document.Parse<kJSONParseFlags>("");
    else if (inSitu)
        document.ParseInsitu<kJSONParseFlags>(text);
    else
        document.Parse<kJSONParseFlags>(text);
    if (document.HasParseError())
    {
        ErrorStringMsg("JSON parse error: %s (at offset %zu).", rapidjson::GetParseError_En(document.GetParseError()),
                       document.GetErrorOffset());
        m_Node = nullptr;
        return;
    }
    m_Parsed = true;
    m_Node = AsNode(&document);
}

const JSONRead::Node* JSONRead::FindMember(const Node* at, const char* name)
{
    const JSONValue* node = AsValue(at);
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        const size_t length = strlen(name);
        for (auto member = node->MemberBegin(); member != node->MemberEnd(); ++member)
            if (member->name.GetStringLength() == length && memcmp(member->name.GetString(), name, length) == 0)
                return AsNode(&member->value);
        return nullptr;
    }
    if (node->IsArray())
    {
        uint32_t& cursor = m_Cursors.back();
        if (cursor >= node->Size())
            return nullptr;
        return AsNode(&(*node)[cursor++]);
    }
    return nullptr;
}

const JSONRead::Node* JSONRead::FindMemberInCurrentNode(const char* name)
{
    return FindMember(m_Node, name);
}

const JSONRead::Node* JSONRead::FindMemberOrRenamed(const Node* node, const char* name)
{
    const Node* member = FindMember(node, name);
    if (member != nullptr || name == nullptr || m_TypeName == nullptr)
        return member;
    // Old names of the member, the reader's own first.
    const TransferConversionRegistry* registries[2] = {m_Renames, GetTransferConversionRegistry()};
    for (const TransferConversionRegistry* registry : registries)
    {
        const TransferConversionRegistry::NameSet* oldNames = TransferConversionRegistry::FindConversion(registry, m_TypeName, name);
        if (oldNames == nullptr)
            continue;
        for (std::string_view oldName : *oldNames)
            if ((member = FindMember(node, std::string(oldName).c_str())) != nullptr)
                return member;
    }
    return nullptr;
}

bool JSONRead::EnterMember(const char* name, uint32_t metaFlags, const char* typeName, Saved& saved)
{
    if ((metaFlags & kJSONMetaSkippable) != 0 && (m_Flags & kJSONTransferSkipMarkedFields) != 0)
        return false;
    const JSONValue* node = AsValue(m_Node);
    if (name != nullptr && (node == nullptr || !node->IsObject()))
        return false;
    const Node* member = FindMemberOrRenamed(m_Node, name);
    if (member == nullptr)
        return false;
    saved = Saved{m_Node, m_TypeName};
    m_Node = member;
    m_TypeName = typeName;
    m_NodeInfo.push_back(NodeInfo{-1, metaFlags | TopMetaFlags()});
    m_Cursors.push_back(0);
    return true;
}

void JSONRead::LeaveMember(const Saved& saved)
{
    m_Cursors.pop_back();
    m_NodeInfo.pop_back();
    m_Node = saved.node;
    m_TypeName = saved.typeName;
}

int64_t JSONRead::CurrentArrayCount() const
{
    const JSONValue* node = AsValue(m_Node);
    if (node == nullptr || node->IsNull())
        return -1;
    if (!node->IsArray())
    {
        ErrorString("Unexpected node type.");
        return -2;
    }
    return int64_t(node->Size());
}

void JSONRead::EnterElement(size_t index, const char* typeName, Saved& saved)
{
    saved = Saved{m_Node, m_TypeName};
    m_Node = AsNode(&(*AsValue(m_Node))[rapidjson::SizeType(index)]);
    m_TypeName = typeName;
    m_Cursors.push_back(0);
}

void JSONRead::LeaveElement(const Saved& saved)
{
    m_Cursors.pop_back();
    m_Node = saved.node;
    m_TypeName = saved.typeName;
}

int JSONRead::GetDataVersion()
{
    NodeInfo& info = m_NodeInfo.back();
    if (info.cachedVersion != -1)
        return info.cachedVersion;
    int version = 1;
    const JSONValue* node = AsValue(m_Node);
    if (node != nullptr && node->IsObject())
        if (const Node* member = FindMemberInCurrentNode("serializedVersion"))
            version = SignedFromNode(*AsValue(member));
    info.cachedVersion = version;
    return version;
}

void JSONRead::ReadScalar(bool& value)
{
    const JSONValue& node = *AsValue(m_Node);
    if (node.IsNumber())
        value = node.GetDouble() != 0.0;
    else if (node.IsString())
        value = node.GetStringLength() == 4 && memcmp(node.GetString(), "true", 4) == 0;
    else if (node.IsBool())
        value = node.GetBool();
    else
        value = false;
}

void JSONRead::ReadScalar(uint8_t& value)
{
    const JSONValue& node = *AsValue(m_Node);
    if (node.IsBool())
        value = (TopMetaFlags() & kJSONMetaBoolAsUInt8) != 0 && node.GetBool() ? 1 : 0;
    else
        value = uint8_t(UnsignedFromNode(node));
}

void JSONRead::ReadScalar(int8_t& value) { value = int8_t(SignedFromNode(*AsValue(m_Node))); }
void JSONRead::ReadScalar(char& value) { value = char(SignedFromNode(*AsValue(m_Node))); }
void JSONRead::ReadScalar(int16_t& value) { value = int16_t(SignedFromNode(*AsValue(m_Node))); }
void JSONRead::ReadScalar(uint16_t& value) { value = uint16_t(UnsignedFromNode(*AsValue(m_Node))); }
void JSONRead::ReadScalar(int32_t& value) { value = SignedFromNode(*AsValue(m_Node)); }
void JSONRead::ReadScalar(uint32_t& value) { value = UnsignedFromNode(*AsValue(m_Node)); }
void JSONRead::ReadScalar(int64_t& value) { value = Int64FromNode<int64_t>(*AsValue(m_Node), TopMetaFlags()); }
void JSONRead::ReadScalar(uint64_t& value) { value = Int64FromNode<uint64_t>(*AsValue(m_Node), TopMetaFlags()); }
void JSONRead::ReadScalar(float& value) { value = float(DoubleFromNode(*AsValue(m_Node))); }
void JSONRead::ReadScalar(double& value) { value = DoubleFromNode(*AsValue(m_Node)); }
void JSONRead::ReadScalar(core::string& value) { StringFromNode(*AsValue(m_Node), value); }
void JSONRead::ReadScalar(std::string& value) { StringFromNode(*AsValue(m_Node), value); }
