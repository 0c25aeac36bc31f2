// Fuzz target for stored type trees (blob and nested forms): the tree is read, walked,
// written back in its own form (which must read back equal) and in the other form, and
// the object data after it is read by it into the fuzz records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TypeTreeFuzz.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

void WalkTree(const TypeTreeIterator& node, int depth)
{
    volatile size_t sink = strlen(node.GetName()) + strlen(node.GetType());
    (void)sink;
    (void)node.GetByteOffset();
    (void)node.Parent();
    if (depth > 300)
        return;
    for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        WalkTree(c, depth + 1);
}

// The dotted path of the tree's first leaf, looked up again from the root.
void FindFirstLeaf(const TypeTreeIterator& root)
{
    std::string path;
    TypeTreeIterator node = root;
    for (TypeTreeIterator c = node.Children(); !c.IsNull() && path.size() < 256; c = c.Children())
    {
        if (!path.empty())
            path += '.';
        path += c.GetName();
        node = c;
    }
    (void)node.Last();
    if (!path.empty())
        (void)root.FindChildByPath(path.c_str());
}

bool ReadWhole(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap)
{
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    return ReadTypeTree(tree, p, end, version, swap) && p == end;
}

// A tree written in the form it was read from reads back equal; written in the other form
// it may not (the nested form keeps no meta flags in version 3 and at most 50 levels).
void WriteBack(const TypeTree& tree, int version, bool swap)
{
    std::vector<uint8_t> bytes;
    WriteTypeTree(tree, bytes, version, swap);
    TypeTree back;
    if (!ReadWhole(back, bytes, version, swap) || !IsTypeTreeEqual(RootOf(tree), RootOf(back)))
    {
        fprintf(stderr, "a type tree written in file version %d does not read back equal\n", version);
        abort();
    }

    const int other = IsTypeTreeBlobFormat(version) ? 9 : 17;
    bytes.clear();
    WriteTypeTree(tree, bytes, other, !swap);
    TypeTree converted;
    if (ReadWhole(converted, bytes, other, !swap))
        (void)IsTypeTreeEqual(RootOf(tree), RootOf(converted));
}
} // namespace

// The player's start-up on the main thread, before any input: the full allocator set,
// whose heap takes every block from the system (so the address sanitizer sees each one),
// instead of the fallback pool heap, which would set up and release a whole pool around
// every input; and the common-string table the readers resolve type names with.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    SetUpFuzzRecords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetConsoleOutputHook(SilentHook);
    const int version = data[0] & 0x1F;
    const bool swap = (data[0] & 0x20) != 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;

    TypeTree tree;
    if (ReadTypeTree(tree, p, end, version, swap))
    {
        const TypeTreeIterator root = RootOf(tree);
        WalkTree(root, 0);
        FindFirstLeaf(root);
        (void)root.FindChildByPath("m_Curve.m_Curve.Array.data");
        WriteBack(tree, version, swap);
        ReadFuzzRecords(tree, std::vector<uint8_t>(p, end), swap);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
