#pragma once
// Helpers of the script field tests: a script component's own script fields as a record
// (so the transfer helpers and the conformance harness apply), node lookups in type trees,
// and a capture of log entries with their mode, line and context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptFieldTestClasses.h"
#include "ScriptFieldWorld.h"
#include "core/logging/Log.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeListing.h"

// Only the script fields of a component: what the component's transfer hands to the script
// field serialization after its own fields.
struct ScriptFields
{
    static const char* GetTypeString() { return "ScriptFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferScriptFields(transfer, behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache());
    }
    MonoBehaviour* behaviour;
};

inline std::vector<uint8_t> WriteScriptFields(MonoBehaviour& behaviour, uint32_t flags = 0)
{
    ScriptFields fields{&behaviour};
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(fields, bytes, flags));
    return bytes;
}

inline bool ReadScriptFields(MonoBehaviour& behaviour, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    ScriptFields fields{&behaviour};
    return ReadFromBytes(fields, bytes, flags);
}

inline TypeTree ScriptFieldTree(MonoBehaviour& behaviour)
{
    ScriptFields fields{&behaviour};
    TypeTree tree;
    GenerateTypeTree(fields, tree);
    return tree;
}

// The index of the first node named name at level (-1 when none).
inline int FindNode(const TypeTree& tree, const char* name, int level = 1)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        if (tree.m_Nodes[i].m_Level == level && std::string(tree.GetString(tree.m_Nodes[i].m_NameStrOffset)) == name)
            return int(i);
    return -1;
}

// The node at index and its descendants, as "level type name" lines relative to it.
inline std::vector<std::string> Subtree(const TypeTree& tree, int index, bool withName = true)
{
    std::vector<std::string> out;
    if (index < 0)
        return out;
    const int base = tree.m_Nodes[size_t(index)].m_Level;
    for (size_t i = size_t(index); i < tree.m_Nodes.size(); ++i)
    {
        const TypeTreeNode& n = tree.m_Nodes[i];
        if (i != size_t(index) && n.m_Level <= base)
            break;
        const bool named = withName || i != size_t(index);
        out.push_back(std::to_string(n.m_Level - base) + " " + tree.GetString(n.m_TypeStrOffset) +
                      (named ? " " + std::string(tree.GetString(n.m_NameStrOffset)) : std::string()) +
                      ((n.m_MetaFlag & kMetaAlignAfter) != 0 ? " A" : ""));
    }
    return out;
}

inline std::vector<std::string> TopLevelNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (const TypeTreeNode& n : tree.m_Nodes)
        if (n.m_Level == 1)
            names.push_back(tree.GetString(n.m_NameStrOffset));
    return names;
}

// Log entries with what the console output does not show.
class LogEntries
{
public:
    struct Entry
    {
        std::string message;
        int32_t line;
        int32_t mode;
        int32_t instanceID;
    };
    LogEntries();
    ~LogEntries();
    LogEntries(const LogEntries&) = delete;
    LogEntries& operator=(const LogEntries&) = delete;
    const std::vector<Entry>& Get() const { return m_Entries; }
    size_t Count(const std::string& part) const;

private:
    static void Record(const void* self, const LogEntry& entry, LogType type, bool mainThread);
    std::vector<Entry> m_Entries;
};

// A little-endian int32 as bytes.
inline std::vector<uint8_t> Le32(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    memcpy(bytes.data(), &value, 4);
    return bytes;
}
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads the script fields of a component converting from source's layout (its own type tree
// and stream form), as a file written by another version of the class is read.
template<class Source>
bool ConvertScriptFields(MonoBehaviour& behaviour, Source& source, uint32_t flags = 0,
                         std::vector<uint8_t>* patchedBytes = nullptr)
{
    TypeTree tree;
    GenerateTypeTree(source, tree);
    std::vector<uint8_t> bytes;
    if (patchedBytes != nullptr)
        bytes = *patchedBytes;
    else
        EXPECT_TRUE(WriteToBytes(source, bytes));
    ScriptFields fields{&behaviour};
    return ReadFromBytesConverting(fields, tree, bytes, flags);
}

// Runs the reference remapper over a component's script fields.
inline void RemapScriptFields(MonoBehaviour& behaviour, GenerateIDFunctor& functor, bool storeBack, uint32_t flags = 0)
{
    ScriptFields fields{&behaviour};
    RemapReferences(fields, functor, storeBack, flags);
}

// Records every ID with its meta flags; answers through map (the ID itself by default).
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t (*map)(int32_t) = nullptr;
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        return map != nullptr ? map(instanceID) : instanceID;
    }
};
