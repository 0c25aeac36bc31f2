// Fuzz target for stored type trees (blob and nested forms) and for the converting reader
// that walks object data by such a tree.
#include <cstdint>
#include <cstring>
#include <vector>

#include "TypeTreeFuzz.h"
#include "core/logging/Log.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TransferUtility.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The player fills the value conversion table when its persistent manager starts: the
    // converting reader reads a field stored as another primitive type only through it.
    static const bool kConversionsRegistered = [] {
        RegisterTypeConversions();
        return true;
    }();
    (void)kConversionsRegistered;
    if (size < 1)
        return 0;
    SetConsoleOutputHook(SilentHook);
    const int version = data[0] & 0x1F;
    const bool swap = (data[0] & 0x20) != 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;

    TypeTree tree;
    if (!ReadTypeTree(tree, p, end, version, swap))
    {
        SetConsoleOutputHook(nullptr);
        return 0;
    }
    TypeTreeIterator root = RootOf(tree);
    WalkTree(root, 0);
    (void)root.FindChildByPath("m_Curve.m_Curve.Array.data");
    (void)IsTypeTreeEqual(root, root);

    std::vector<uint8_t> object(p, end);
    FuzzRecord record;
    ReadFromBytesConverting(record, tree, object, swap ? uint32_t(kTransferSwapBytes) : 0u);
    SetConsoleOutputHook(nullptr);
    return 0;
}
