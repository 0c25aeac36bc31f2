#pragma once
// The conformance harness every serializable class joins:
//   - the type tree's fixed byte size equals what the stream writer writes (and a walk of
//     the written bytes by the tree ends exactly at their end);
//   - write then stream-read round-trips (each of these two also on its own);
//   - write then converting-read with the class's own tree equals the stream read;
//   - the remapper visits every reference the written bytes hold, in order, and with
//     store-back its results are what a second write holds.
// Usage: ExpectTransferConformance(sampleValue) inside a test; values whose records build
// storage through the back end's user data (blobs) pass it as userData.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "serialize/transfer/TransferUtility.h"

namespace conformance
{
// Walks data by a tree the way the format lays it out, collecting the instance IDs of
// references (written without file references: m_FileID holds the ID). Returns the end
// position, or ~0 when the data does not fit.
inline uint64_t Walk(const TypeTreeIterator& node, const std::vector<uint8_t>& data, uint64_t p, std::vector<int32_t>* ids, bool swap = false)
{
    auto readInt = [&](uint64_t at) -> int32_t {
        int32_t v = 0;
        if (at + 4 <= data.size())
            memcpy(&v, data.data() + at, 4);
        if (swap)
            v = int32_t(__builtin_bswap32(uint32_t(v)));
        return v;
    };
    if (p == ~uint64_t(0) || p > data.size())
        return ~uint64_t(0);
    const TypeTreeNode& n = node.GetNode();
    if (strncmp(node.GetType(), "PPtr<", 5) == 0)
    {
        if (ids != nullptr)
            ids->push_back(readInt(p));
        p += 12;
    }
    else if (n.IsArray())
    {
        const int32_t count = readInt(p);
        p += 4;
        TypeTreeIterator element = node.Children().Next();
        if (count < 0 || uint64_t(count) > data.size())
            return ~uint64_t(0);
        for (int32_t i = 0; i < count && p != ~uint64_t(0); ++i)
            p = Walk(element, data, p, ids, swap);
    }
    else if (!node.Children().IsNull())
    {
        for (TypeTreeIterator c = node.Children(); !c.IsNull() && p != ~uint64_t(0); c = c.Next())
            p = Walk(c, data, p, ids, swap);
    }
    else
    {
        p += uint64_t(n.m_ByteSize);
    }
    if (p != ~uint64_t(0) && (n.m_MetaFlag & kMetaAlignAfter))
        p = (p + 3) & ~uint64_t(3);
    return p;
}

class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        m_IDs.push_back(instanceID);
        m_MetaFlags.push_back(metaFlags);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<int32_t> m_IDs;
    std::vector<uint32_t> m_MetaFlags;
};
} // namespace conformance

// The type tree's fixed size agrees with the written bytes and a walk of the bytes by the
// tree ends exactly at their end. Gives the tree, the bytes and the references they hold.
template<typename T>
void ExpectTypeTreeDescribesStream(T& sample, uint32_t flags, TypeTree& tree, std::vector<uint8_t>& written,
                                   std::vector<int32_t>& writtenIDs, void* userData = nullptr)
{
    GenerateTypeTree(sample, tree, flags);
    ASSERT_FALSE(tree.m_Nodes.empty());
    ASSERT_TRUE(WriteToBytes(sample, written, flags, userData));
    const int32_t rootSize = tree.m_Nodes[0].m_ByteSize;
    // A fixed size without alignment marks is the exact stream length; with marks the
    // filler bytes come on top (the converting reader treats such nodes as variable).
    if (rootSize != -1 && (tree.m_Nodes[0].m_MetaFlag & (kMetaAlignAfter | kMetaAnyChildAligns)) == 0)
    {
        EXPECT_EQ(uint64_t(rootSize), written.size()) << "fixed-size tree and stream form disagree";
    }
    else if (rootSize != -1)
    {
        EXPECT_GE(written.size(), uint64_t(rootSize));
    }
    EXPECT_EQ(written.size(), conformance::Walk(RootOf(tree), written, 0, &writtenIDs)) << "the tree does not describe the bytes";
}

// Write, stream-read into a fresh T, write again: the same bytes.
template<typename T>
void ExpectStreamRoundTrip(const std::vector<uint8_t>& written, T& streamRead, uint32_t flags, std::vector<uint8_t>& rewritten,
                           void* userData = nullptr)
{
    ASSERT_TRUE(ReadFromBytes(streamRead, written, flags, kMemDefault, userData));
    ASSERT_TRUE(WriteToBytes(streamRead, rewritten, flags, userData));
    EXPECT_EQ(written, rewritten) << "stream read does not round-trip";
}

template<typename T>
void ExpectTransferConformance(T& sample, uint32_t flags = 0, void* userData = nullptr)
{
    SCOPED_TRACE(SerializeTraits<T>::GetTypeString());
    TypeTree tree;
    std::vector<uint8_t> written;
    std::vector<int32_t> writtenIDs;
    ExpectTypeTreeDescribesStream(sample, flags, tree, written, writtenIDs, userData);
    if (testing::Test::HasFatalFailure())
        return;

    T streamRead{};
    std::vector<uint8_t> rewritten;
    ExpectStreamRoundTrip(written, streamRead, flags, rewritten, userData);
    if (testing::Test::HasFatalFailure())
        return;

    T converted{};
    ASSERT_TRUE(ReadFromBytesConverting(converted, tree, written, flags, kMemDefault, userData));
    std::vector<uint8_t> convertedBytes;
    ASSERT_TRUE(WriteToBytes(converted, convertedBytes, flags, userData));
    EXPECT_EQ(rewritten, convertedBytes) << "converting read with the own tree differs from the stream read";

    // The remapper sees every reference; the walk reads IDs only from instance-ID form.
    if ((flags & kTransferFileReferences) == 0)
    {
        conformance::RecordingFunctor visit;
        RemapReferences(streamRead, visit, false, flags);
        EXPECT_EQ(writtenIDs, visit.m_IDs) << "the remapper missed or invented references";

        conformance::RecordingFunctor remap;
        RemapReferences(streamRead, remap, true, flags);
        std::vector<uint8_t> remapped;
        ASSERT_TRUE(WriteToBytes(streamRead, remapped, flags, userData));
        std::vector<int32_t> remappedIDs;
        conformance::Walk(RootOf(tree), remapped, 0, &remappedIDs);
        ASSERT_EQ(writtenIDs.size(), remappedIDs.size());
        for (size_t i = 0; i < writtenIDs.size(); ++i)
            EXPECT_EQ(writtenIDs[i] == 0 ? 0 : writtenIDs[i] + 1000, remappedIDs[i]);
    }
}
