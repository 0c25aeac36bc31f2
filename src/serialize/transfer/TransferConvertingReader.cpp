/*
 * Reads data by the type tree it was written with, while the caller asks for fields by their
 * current names and types. SetOldBaseType indexes the tree and SetDataRange places the data; both
 * come before the first BeginTransfer. Each field found pushes an entry with its file node and
 * data position, nested requests search the children of the top entry, and EndTransfer pops it.
 * Arrays add a second stack that counts elements. Positions that overflow or follow corrupt counts
 * turn into one invalid value, which is passed on through later steps.
 */
#include "serialize/transfer/TransferConvertingReader.h"

#include <array>
#include <cstring>
#include <string>

#include "core/logging/Log.h"

namespace
{
// A position that lies past any data: reads there fail the cursor's bounds check.
constexpr uint64_t kInvalidPosition = ~uint64_t(0);

// Saturates instead of wrapping, so a huge size from the file cannot bring a position back into
// the data.
inline uint64_t AddPosition(uint64_t p, uint64_t n)
{
    if (p == kInvalidPosition || n >= kInvalidPosition - p)
        return kInvalidPosition;
    return p + n;
}

// When true, the bytes a node takes depend on its content or position, so elements must be walked
// one by one instead of being found by multiplication.
inline bool IsVariableOrAligned(const TypeTreeNode& node)
{
    return node.m_ByteSize == -1 || (node.m_MetaFlag & (kMetaAlignAfter | kMetaAnyChildAligns)) != 0;
}

// strcmp(a, b) == 0, with the first letters compared inline: most names a search passes
// differ there, and the library call is the dear part of a search step.
inline bool SameName(const char* a, const char* b)
{
    return a[0] == b[0] && strcmp(a, b) == 0;
}
} // namespace

TransferConvertingReader::TransferConvertingReader(uint32_t flags, MemLabelId label) : TransferBase(flags), m_MemLabel(label)
{
    m_Positions.reserve(64);
    m_Arrays.reserve(64);
}

void TransferConvertingReader::SetOldBaseType(const TypeTreeIterator& root)
{
    // Every node the reader holds lies in this tree: a read in progress ends here.
    m_OldBaseType = root;
    m_Positions.clear();
    m_Arrays.clear();
    m_NodeFacts.clear();
    if (root.IsNull())
        return;
    // One pass over the flattened nodes with the chain of nodes still open, shallowest
    // first: a node closes the deeper ones and is the sibling of an open one at its level.
    // The chain's levels rise strictly, so it holds at most one node per level.
    const TypeTree& tree = *root.GetTree();
    const auto& nodes = tree.m_Nodes;
    const size_t count = nodes.size();
    m_NodeFacts.resize(count);
    std::array<uint32_t, 256> open;
    size_t openCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const int level = nodes[i].m_Level;
        NodeFacts& facts = m_NodeFacts[i];
        facts.nextSibling = kNoNode;
        // Nodes are stored depth first, so a first child can only be the very next node.
        facts.firstChild = i + 1 < count && nodes[i + 1].m_Level == level + 1 ? uint32_t(i + 1) : kNoNode;
        facts.name = tree.GetString(nodes[i].m_NameStrOffset);
        facts.type = tree.GetString(nodes[i].m_TypeStrOffset);
        // With levels 0, 1, 2, 2, 1, node 3 becomes the sibling of node 2; node 4 then closes node
        // 3 and becomes the sibling of node 1.
        while (openCount != 0 && nodes[open[openCount - 1]].m_Level > level)
            --openCount;
        if (openCount != 0 && nodes[open[openCount - 1]].m_Level == level)
            m_NodeFacts[open[--openCount]].nextSibling = uint32_t(i);
        open[openCount++] = uint32_t(i);
    }
}

TypeTreeIterator TransferConvertingReader::NextSibling(const TypeTreeIterator& node) const
{
    return FileNode(m_NodeFacts[node.GetIndex()].nextSibling);
}

TypeTreeIterator TransferConvertingReader::FirstChild(const TypeTreeIterator& node) const
{
    return FileNode(m_NodeFacts[node.GetIndex()].firstChild);
}

void TransferConvertingReader::SetDataRange(uint64_t start, uint64_t size)
{
    m_DataStart = start;
    m_DataSize = size;
}

// Returns the position just past the node's data, reading no more than the array counts on the
// way.
uint64_t TransferConvertingReader::SkipNode(const TypeTreeIterator& node, uint64_t p)
{
    if (p == kInvalidPosition)
        return p;
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize != -1 && !(n.m_MetaFlag & kMetaAnyChildAligns))
    {
        // The cast through uint32_t turns a negative size other than -1 into a large step forward,
        // never a step back.
        p = AddPosition(p, uint64_t(uint32_t(n.m_ByteSize)));
    }
    else if (n.IsArray())
    {
        int32_t count = 0;
        ReadValueAt(count, p);
        p = AddPosition(p, 4);
        TypeTreeIterator sizeNode = FirstChild(node);
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : NextSibling(sizeNode);
        if (count < 0 || p == kInvalidPosition || p > DataEnd())
            return kInvalidPosition;
        if (count != 0 && element.IsNull())
            return kInvalidPosition;
        if (count != 0)
        {
            const TypeTreeNode& e = element.GetNode();
            if (!IsVariableOrAligned(e))
            {
                // The product cannot overflow: the count is below 2^31 and the size below 2^32.
                p = AddPosition(p, uint64_t(count) * uint64_t(uint32_t(e.m_ByteSize)));
            }
            else
            {
                // Each element of a variable layout takes at least one byte of data, so a
                // count beyond what is left is corrupt (and would only loop).
                if (uint64_t(count) > DataEnd() - p)
                    return kInvalidPosition;
                for (int32_t i = 0; i < count && p != kInvalidPosition; ++i)
                    p = SkipNode(element, p);
            }
        }
    }
    else
    {
        for (TypeTreeIterator c = FirstChild(node); !c.IsNull() && p != kInvalidPosition; c = NextSibling(c))
            p = SkipNode(c, p);
    }
    // Rounds the absolute position up to a multiple of 4, so 13 becomes 16 and 16 stays.
    if ((n.m_MetaFlag & kMetaAlignAfter) && p != kInvalidPosition)
        p = AddPosition(p, 3) & ~uint64_t(3);
    return p;
}

// Returns 0 when the field is not found and nothing was pushed. Any other result leaves an entry
// that needs EndTransfer: 2 for a fixed layout, 1 for a variable or aligned one, and -1 for a type
// mismatch, where the conversion may still be null.
int TransferConvertingReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction** conversion, bool allowMismatch)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastTransfer = false;

    if (m_OldBaseType.IsNull())
        return 0;

    if (m_Positions.empty())
    {
        // A different root name is only logged; the root is entered all the same.
        if (strcmp(name, m_OldBaseType.GetName()) != 0)
            LogMessage("name != m_OldBaseType.Name()", 0, "", __LINE__, kLogError);
        m_Positions.push_back(PositionEntry{m_OldBaseType, typeName, m_DataStart, 1, m_DataStart, FirstChild(m_OldBaseType)});
        return 1;
    }

    // This reference points into the vector, so it must not be used after the push_back further
    // down, which may reallocate.
    PositionEntry& parent = m_Positions.back();
    const NodeFacts* facts = m_NodeFacts.data();

    // Resumed search: fields are usually requested in file order. The names are matched
    // first and the data skipped only up to a field found, so that a field the file does
    // not hold costs no walk over the data.
    uint32_t found = kNoNode;
    uint32_t from = NodeIndex(parent.resumeCursor);
    uint64_t p = parent.resumePosition;
    for (uint32_t c = from; c != kNoNode; c = facts[c].nextSibling)
    {
        if (SameName(facts[c].name, name))
        {
            found = c;
            break;
        }
    }

    // Full search from the first child, accepting the old names of the field.
    const uint32_t first = facts[parent.type.GetIndex()].firstChild;
    if (found == kNoNode)
    {
        const TransferConversionRegistry::NameSet* oldNames =
            TransferConversionRegistry::FindConversion(GetTransferConversionRegistry(), parent.requestedType, name);
        for (uint32_t c = first; c != kNoNode; c = facts[c].nextSibling)
        {
            const char* childName = facts[c].name;
            if (SameName(childName, name) || (oldNames != nullptr && oldNames->count(std::string_view(childName)) != 0))
            {
                found = c;
                break;
            }
        }
        if (found == kNoNode)
            return 0;
        // The field may lie before the resume point, so the skipping starts again at the first
        // child.
        from = first;
        p = parent.position;
    }
    for (uint32_t c = from; c != found; c = facts[c].nextSibling)
        p = SkipNode(FileNode(c), p);

    const TypeTreeIterator foundNode = FileNode(found);
    // The cursor stays on the found node, not after it, so repeated requests for an array's
    // element find the same node, with p at the first element.
    parent.resumeCursor = foundNode;
    parent.resumePosition = p;

    const TypeTreeNode& node = foundNode.GetNode();
    // The first child of an array node is its count, which must not be numbered as an element.
    if (found != first && parent.type.GetNode().IsArray() && !m_Arrays.empty())
    {
        // An element: located through the array entry.
        ArrayEntry& array = m_Arrays.back();
        if (IsVariableOrAligned(node))
        {
            // The 0x7FFFFFFF set by BeginArrayTransfer sends the first element here, which places
            // the cache at element 0. Reading in order then skips just one element per request.
            if (array.cachedIndex > array.nextIndex)
            {
                array.cachedIndex = 0;
                array.cachedPosition = p;
            }
            uint64_t q = array.cachedPosition;
            for (int32_t i = array.cachedIndex; i < array.nextIndex && q != kInvalidPosition; ++i)
                q = SkipNode(foundNode, q);
            array.cachedIndex = array.nextIndex;
            array.cachedPosition = q;
            p = q;
        }
        else
        {
            // With the first element at 104 and a size of 12, index 3 lies at 140.
            p = AddPosition(p, uint64_t(array.nextIndex) * uint64_t(uint32_t(node.m_ByteSize)));
        }
        array.nextIndex++;
    }

    m_Positions.push_back(PositionEntry{foundNode, typeName, p, 1, p, FileNode(facts[found].firstChild)});

    const char* fileType = facts[found].type;
    if (allowMismatch || TypeTreeString::Equals(fileType, typeName))
        return IsVariableOrAligned(node) ? 1 : 2;
    if (conversion != nullptr)
        *conversion = FindConversion(fileType, typeName);
    return -1;
}

void TransferConvertingReader::EndTransfer()
{
    if (!m_Positions.empty())
        m_Positions.pop_back();
    m_DidReadLastTransfer = true;
}

int TransferConvertingReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    // A type mismatch (-1) is accepted here, so an array whose type name differs is still opened.
    if (BeginTransfer(name, typeName, nullptr, false) == 0)
        return 0;
    ConversionFunction* conversion = nullptr;
    const int result = BeginTransfer("size", "int", &conversion, false);
    if (result != 0)
    {
        m_LastArrayCountPosition = m_Positions.back().position;
        if (result > 0)
            ReadCurrentValue(size);
        else if (conversion != nullptr)
            conversion(&size, *this);
        EndTransfer();
    }
    else
    {
        m_LastArrayCountPosition = m_Positions.back().position;
    }
    // Pushed only now, because when this array is itself an element, opening it must advance the
    // enclosing array's entry.
    m_Arrays.push_back(ArrayEntry{0, kInvalidPosition, 0x7FFFFFFF});
    return 1;
}

void TransferConvertingReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// Moves the open entry to other data of the same file node and restarts its field search there, so
// a loop over elements can reuse one entry. The innermost array counts one more element.
void TransferConvertingReader::SetCurrentEntryPosition(uint64_t position)
{
    if (m_Positions.empty())
        return;
    PositionEntry& entry = m_Positions.back();
    entry.position = entry.resumePosition = position;
    entry.resumeCursor = FirstChild(entry.type);
    if (!m_Arrays.empty())
        m_Arrays.back().nextIndex++;
}

// Uses the last count position, which a nested array overwrites, so ask before transferring
// elements.
uint64_t TransferConvertingReader::GetArrayBytesLeft() const
{
    const uint64_t dataPosition = AddPosition(m_LastArrayCountPosition, 4);
    return dataPosition <= DataEnd() ? DataEnd() - dataPosition : 0;
}

// Zero means that no fixed positive element size is known.
uint64_t TransferConvertingReader::GetArrayFileElementSize() const
{
    if (m_Positions.empty())
        return 0;
    TypeTreeIterator sizeNode = FirstChild(m_Positions.back().type);
    TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : NextSibling(sizeNode);
    if (!element.IsNull() && element.GetNode().m_ByteSize > 0)
        return uint64_t(element.GetNode().m_ByteSize);
    return 0;
}

bool TransferConvertingReader::CheckArrayCount(int32_t count, const char* fieldName)
{
    if (m_Positions.empty())
        return false;
    // The elements follow the count; each takes at least one byte, or exactly its fixed
    // size when the file's element node has one.
    const uint64_t left = GetArrayBytesLeft();
    uint64_t minSize = GetArrayFileElementSize();
    if (minSize == 0)
        minSize = 1;
    // With 40 bytes left and 4-byte elements, a count of 10 passes and 11 fails. A negative count
    // fails before the cast could make it huge.
    if (count >= 0 && uint64_t(count) * minSize <= left)
        return true;
    if (fieldName != nullptr)
        ErrorStringMsg("Serialized data is corrupted: a count of %d for the field '%s' does not fit into the %llu bytes left.", count,
                       fieldName, (unsigned long long)left);
    else
        ErrorStringMsg("Serialized data is corrupted: a count of %d does not fit into the %llu bytes left.", count,
                       (unsigned long long)left);
    return false;
}

void TransferConvertingReader::SetVersion(int version)
{
    if (!m_Positions.empty())
        m_Positions.back().version = version;
}

bool TransferConvertingReader::IsCurrentVersion() const
{
    // With no entry open this is true and the two older-version tests are false, so a class
    // routine takes its current branch.
    if (m_Positions.empty())
        return true;
    const PositionEntry& e = m_Positions.back();
    return e.type.GetNode().m_Version == e.version;
}

bool TransferConvertingReader::IsOldVersion(int version) const
{
    return !m_Positions.empty() && m_Positions.back().type.GetNode().m_Version == version;
}

bool TransferConvertingReader::IsVersionSmallerOrEqual(int version) const
{
    return !m_Positions.empty() && m_Positions.back().type.GetNode().m_Version <= version;
}

// The name set here is the type under which old names of the entry's fields are looked up.
void TransferConvertingReader::SetCurrentConversionData(const char* name)
{
    if (!m_Positions.empty())
        m_Positions.back().requestedType = name;
}

void TransferConvertingReader::TransferTypelessSize(int32_t& size, const char* name, uint32_t)
{
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count) == 0)
    {
        size = 0;
        return;
    }
    // Kept in a member because the array entry is closed before the bytes are read.
    m_TypelessDataPosition = AddPosition(m_LastArrayCountPosition, 4);
    const uint64_t left = m_TypelessDataPosition <= DataEnd() ? DataEnd() - m_TypelessDataPosition : 0;
    if (count < 0 || uint64_t(count) > left)
    {
        ErrorStringMsg("Serialized data is corrupted: a count of %d does not fit into the %llu bytes left.", count, (unsigned long long)left);
        count = 0;
    }
    size = count;
    EndArrayTransfer();
}

// Reads at the place the last TransferTypelessSize left, so no other one may come between. The
// place does not advance: a second call reads the same bytes again.
void TransferConvertingReader::TransferTypelessBytes(int32_t size, void* buffer)
{
    if (size <= 0 || buffer == nullptr)
        return;
    m_Cache.SetPosition(m_TypelessDataPosition);
    m_Cache.ReadSpan(buffer, size_t(size));
}
