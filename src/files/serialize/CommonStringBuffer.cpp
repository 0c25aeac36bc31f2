// INTERIM private copy of the built-in common string buffer (see CommonStringBuffer.h).
#include "files/serialize/CommonStringBuffer.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
// The buffer is a constant of the file format: strings and offsets never change. The
// string literal adds the final empty string's NUL.
const char kBuffer[kSerializeCommonStringBufferSize] =
    "AABB\0" // 0
    "AnimationClip\0" // 5
    "AnimationCurve\0" // 19
    "AnimationState\0" // 34
    "Array\0" // 49
    "Base\0" // 55
    "BitField\0" // 60
    "bitset\0" // 69
    "bool\0" // 76
    "char\0" // 81
    "ColorRGBA\0" // 86
    "Component\0" // 96
    "data\0" // 106
    "deque\0" // 111
    "double\0" // 117
    "dynamic_array\0" // 124
    "FastPropertyName\0" // 138
    "first\0" // 155
    "float\0" // 161
    "Font\0" // 167
    "GameObject\0" // 172
    "Generic Mono\0" // 183
    "GradientNEW\0" // 196
    "GUID\0" // 208
    "GUIStyle\0" // 213
    "int\0" // 222
    "list\0" // 226
    "long long\0" // 231
    "map\0" // 241
    "Matrix4x4f\0" // 245
    "MdFour\0" // 256
    "MonoBehaviour\0" // 263
    "MonoScript\0" // 277
    "m_ByteSize\0" // 288
    "m_Curve\0" // 299
    "m_EditorClassIdentifier\0" // 307
    "m_EditorHideFlags\0" // 331
    "m_Enabled\0" // 349
    "m_ExtensionPtr\0" // 359
    "m_GameObject\0" // 374
    "m_Index\0" // 387
    "m_IsArray\0" // 395
    "m_IsStatic\0" // 405
    "m_MetaFlag\0" // 416
    "m_Name\0" // 427
    "m_ObjectHideFlags\0" // 434
    "m_PrefabInternal\0" // 452
    "m_PrefabParentObject\0" // 469
    "m_Script\0" // 490
    "m_StaticEditorFlags\0" // 499
    "m_Type\0" // 519
    "m_Version\0" // 526
    "Object\0" // 536
    "pair\0" // 543
    "PPtr<Component>\0" // 548
    "PPtr<GameObject>\0" // 564
    "PPtr<Material>\0" // 581
    "PPtr<MonoBehaviour>\0" // 596
    "PPtr<MonoScript>\0" // 616
    "PPtr<Object>\0" // 633
    "PPtr<Prefab>\0" // 646
    "PPtr<Sprite>\0" // 659
    "PPtr<TextAsset>\0" // 672
    "PPtr<Texture>\0" // 688
    "PPtr<Texture2D>\0" // 702
    "PPtr<Transform>\0" // 718
    "Prefab\0" // 734
    "Quaternionf\0" // 741
    "Rectf\0" // 753
    "RectInt\0" // 759
    "RectOffset\0" // 767
    "second\0" // 778
    "set\0" // 785
    "short\0" // 789
    "size\0" // 795
    "SInt16\0" // 800
    "SInt32\0" // 807
    "SInt64\0" // 814
    "SInt8\0" // 821
    "staticvector\0" // 827
    "string\0" // 840
    "TextAsset\0" // 847
    "TextMesh\0" // 857
    "Texture\0" // 866
    "Texture2D\0" // 874
    "Transform\0" // 884
    "TypelessData\0" // 894
    "UInt16\0" // 907
    "UInt32\0" // 914
    "UInt64\0" // 921
    "UInt8\0" // 928
    "unsigned int\0" // 934
    "unsigned long long\0" // 947
    "unsigned short\0" // 966
    "vector\0" // 981
    "Vector2f\0" // 988
    "Vector3f\0" // 997
    "Vector4f\0" // 1006
    "m_ScriptingClassIdentifier\0" // 1015
    "Gradient\0" // 1042
    "Type*\0" // 1051
    "int2_storage\0" // 1057
    "int3_storage\0" // 1070
    "BoundsInt\0" // 1083
    ;
// The array takes its size from the header's constant, so this fails when that constant changes. A
// literal longer than the array does not compile at all.
static_assert(sizeof(kBuffer) == 1094, "the common string buffer is 1094 bytes");

// Maps each text of the buffer to its address there. Both the keys and the values point into
// kBuffer, which lives as long as the program, so no entry can go stale.
const std::unordered_map<std::string_view, const char*>& CommonStringIndex()
{
    // Built once on first use; read-only afterwards, so lookups from loading threads
    // need no lock.
    static const std::unordered_map<std::string_view, const char*> index = [] {
        std::unordered_map<std::string_view, const char*> m;
        // Steps from one NUL to the next: "AABB" at 0 has length 4, so the next string starts at 0
        // + 4 + 1 = 5. The bound stops at p = 1093, before the final empty string, which therefore
        // gets no entry.
        for (size_t p = 0; p + 1 < sizeof(kBuffer);)
        {
            const char* s = kBuffer + p;
            size_t n = strlen(s);
            m.emplace(std::string_view(s, n), s);
            p += n + 1;
        }
        return m;
    }();
    return index;
}
} // namespace

const char* GetSerializeCommonStringBuffer()
{
    return kBuffer;
}

// Tests the address only, not the text: a pointer into the middle of a string counts as inside, an
// equal text stored elsewhere does not, and null gives false.
bool IsSerializeCommonString(const char* p)
{
    // The comparison is done on integers because ordering pointers into different arrays with <
    // has no specified result.
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(kBuffer);
    return v >= b && v < b + sizeof(kBuffer);
}

const char* FindSerializeCommonString(const char* text)
{
    // This early return also keeps null away from the string_view below, whose constructor needs a
    // NUL-terminated text.
    if (text == nullptr || IsSerializeCommonString(text))
        return text;
    const auto& index = CommonStringIndex();
    auto it = index.find(std::string_view(text));
    // The pointer found is the buffer's own, so two equal common texts give the same address and
    // can be compared by pointer.
    return it == index.end() ? nullptr : it->second;
}

const char* SerializeCommonString(const char* text)
{
    const char* s = FindSerializeCommonString(text);
    // The last byte of the array, at offset 1093, is the NUL that forms the empty string. A null
    // text ends up here too, because the lookup hands null back unchanged.
    return s != nullptr ? s : kBuffer + sizeof(kBuffer) - 1;
}
