/*
 * Holds the constant buffer of built-in strings and a hash table that maps an equal text to its
 * address in that buffer. InitializeCommonStringTable walks the buffer string by string and files
 * each address with its hash in a bucket behind gTable. FindCommonString hashes its argument the
 * same way, searches one bucket and returns the buffer's own pointer. The entries point into the
 * buffer and copy nothing, so the buffer can be used at any time, but a lookup by text needs the
 * table built first.
 */
#include "core/strings/CommonStrings.h"

#include <cstring>

#include "core/containers/dynamic_array.h"
#include "core/hash/FNV.h"

// 104 strings, each with its NUL, then the final empty string (the literal's own NUL).
extern const char kCommonStringBuffer[kCommonStringBufferSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0"
    "Type*\0"
    "int2_storage\0"
    "int3_storage\0"
    "BoundsInt\0";

// The array takes its length from the constant, so this pins the constant itself: BoundsInt starts
// at 1083, takes 10 bytes with its NUL, and the final empty string adds 1, giving 1094.
static_assert(sizeof(kCommonStringBuffer) == 1094, "the common string buffer is a format constant");

namespace
{
// 105 entries (104 strings and the empty one) over 20 buckets leave about five to search in each.
constexpr uint32_t kBucketCount = 20;

struct CommonStringEntry
{
    // The full hash is kept, not just the bucket number, so strcmp runs only when all 32 bits
    // agree.
    uint32_t hash;
    const char* text;
};

struct CommonStringTable
{
    CommonStringTable()
    {
        // The label is set while the buckets are still empty, so that their later allocations are
        // made under it.
        for (auto& bucket : buckets)
            bucket.set_memory_label(kMemString);
    }
    dynamic_array<CommonStringEntry> buckets[kBucketCount];
};

CommonStringTable* gTable = nullptr;
}

uint32_t CommonStringHash(const char* text) { return FNV1a32(text); }

void InitializeCommonStringTable()
{
    // A repeated call keeps the table that is already there; filling it again would add every
    // string twice.
    if (gTable)
        return;
    gTable = TOLVA_NEW(CommonStringTable, kMemString)();
    const char* p = kCommonStringBuffer;
    const char* end = kCommonStringBuffer + kCommonStringBufferSize;
    while (p < end)
    {
        uint32_t hash = CommonStringHash(p);
        gTable->buckets[hash % kBucketCount].push_back(CommonStringEntry{hash, p});
        // Steps over the text and its NUL: from AABB at 0, 4 + 1 leads to AnimationClip at 5. The
        // final empty string at 1093 is entered too, then 0 + 1 gives 1094, which is the end.
        p += std::strlen(p) + 1;
    }
    for (auto& bucket : gTable->buckets)
        bucket.shrink_to_fit();
}

void CleanupCommonStringTable()
{
    TOLVA_DELETE(gTable, kMemString);
}

bool IsCommonStringTableInitialized() { return gTable != nullptr; }

const char* FindCommonString(const char* text)
{
    // The range test accepts the whole buffer, so a pointer into the middle of a string also comes
    // back as it is.
    if (text == nullptr || IsCommonString(text))
        return text;
    // Without the table a common text looks like an unknown one, and SharedConstString::Assign
    // then makes a counted copy of it.
    if (gTable == nullptr)
        return nullptr;
    uint32_t hash = CommonStringHash(text);
    const auto& bucket = gTable->buckets[hash % kBucketCount];
    for (const CommonStringEntry& e : bucket)
        if (e.hash == hash && std::strcmp(e.text, text) == 0)
            return e.text;
    return nullptr;
}
