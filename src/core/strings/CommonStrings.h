/*
 * Gives names to fixed positions in one constant character buffer and declares the lookup that
 * leads from a text to such a position. The CommonString_ constants are plain base-plus-offset
 * addresses, so they need no set-up and can be used before the table exists. IsCommonString tells
 * by address alone whether a pointer lies in the buffer, and CommonStringOffset turns such a
 * pointer into the number that can be stored. FindCommonString goes from text to address and
 * depends on InitializeCommonStringTable for texts that lie outside the buffer.
 */
#pragma once
// The built-in common string buffer: a constant of the serialized format. Files store
// offsets into it, so its strings and their offsets never change. Texts found here are
// used in place (type trees and shared constant strings point into it), which lets the
// engine compare them by pointer.
#include <cstddef>
#include <cstdint>

// Counts every character, the NUL after each string and one more byte for the final empty string,
// so the last valid offset is 1093.
inline constexpr size_t kCommonStringBufferSize = 1094;
// Leaves out the final empty string; there is one CommonString_ constant below for each of the
// 104.
inline constexpr size_t kCommonStringCount = 104;
// Only the address is known to code that includes this header. That is enough for the constant
// pointers below, while the characters can be read only at run time.
extern const char kCommonStringBuffer[kCommonStringBufferSize];

// The final empty string of the buffer.
inline constexpr const char* kCommonStringEmpty = kCommonStringBuffer + kCommonStringBufferSize - 1;

// Tests the address, not the text: an equal string stored elsewhere gives false, and a pointer
// into the middle of a built-in string gives true. Code that frees or counts strings uses this to
// leave buffer texts alone.
inline bool IsCommonString(const char* p)
{
    // Compare as integers: the pointer may belong to any other object.
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(kCommonStringBuffer);
    // The range is half open: offset 1093, the final empty string, is inside, and offset 1094 is
    // already outside.
    return v >= b && v < b + kCommonStringBufferSize;
}

// Offset of a pointer into the buffer (only for IsCommonString pointers).
inline uint32_t CommonStringOffset(const char* p) { return uint32_t(p - kCommonStringBuffer); }

// Every string of the buffer by its text.
inline constexpr const char* CommonString_AABB = kCommonStringBuffer + 0;
// An offset is the previous offset plus the previous length plus one for the NUL: AABB at 0 has 4
// characters, so this one is at 0 + 4 + 1 = 5. An offset that is wrong by one would still compile
// and would point at a NUL or into the middle of a string.
inline constexpr const char* CommonString_AnimationClip = kCommonStringBuffer + 5;
inline constexpr const char* CommonString_AnimationCurve = kCommonStringBuffer + 19;
inline constexpr const char* CommonString_AnimationState = kCommonStringBuffer + 34;
inline constexpr const char* CommonString_Array = kCommonStringBuffer + 49;
inline constexpr const char* CommonString_Base = kCommonStringBuffer + 55;
inline constexpr const char* CommonString_BitField = kCommonStringBuffer + 60;
// Upper and lower case matter: lookup compares with strcmp, so only the exact spelling in the
// buffer finds an entry.
inline constexpr const char* CommonString_bitset = kCommonStringBuffer + 69;
inline constexpr const char* CommonString_bool = kCommonStringBuffer + 76;
inline constexpr const char* CommonString_char = kCommonStringBuffer + 81;
inline constexpr const char* CommonString_ColorRGBA = kCommonStringBuffer + 86;
inline constexpr const char* CommonString_Component = kCommonStringBuffer + 96;
inline constexpr const char* CommonString_data = kCommonStringBuffer + 106;
inline constexpr const char* CommonString_deque = kCommonStringBuffer + 111;
inline constexpr const char* CommonString_double = kCommonStringBuffer + 117;
inline constexpr const char* CommonString_dynamic_array = kCommonStringBuffer + 124;
inline constexpr const char* CommonString_FastPropertyName = kCommonStringBuffer + 138;
inline constexpr const char* CommonString_first = kCommonStringBuffer + 155;
inline constexpr const char* CommonString_float = kCommonStringBuffer + 161;
inline constexpr const char* CommonString_Font = kCommonStringBuffer + 167;
inline constexpr const char* CommonString_GameObject = kCommonStringBuffer + 172;
// The text has a space where the identifier has an underscore: "Generic Mono" is 12 characters,
// which puts the next string at 183 + 13 = 196.
inline constexpr const char* CommonString_Generic_Mono = kCommonStringBuffer + 183;
inline constexpr const char* CommonString_GradientNEW = kCommonStringBuffer + 196;
inline constexpr const char* CommonString_GUID = kCommonStringBuffer + 208;
inline constexpr const char* CommonString_GUIStyle = kCommonStringBuffer + 213;
inline constexpr const char* CommonString_int = kCommonStringBuffer + 222;
inline constexpr const char* CommonString_list = kCommonStringBuffer + 226;
// Here too the underscore stands for a space, as in the unsigned names further down. The
// underscores in the m_ names, by contrast, are part of the text.
inline constexpr const char* CommonString_long_long = kCommonStringBuffer + 231;
inline constexpr const char* CommonString_map = kCommonStringBuffer + 241;
inline constexpr const char* CommonString_Matrix4x4f = kCommonStringBuffer + 245;
inline constexpr const char* CommonString_MdFour = kCommonStringBuffer + 256;
inline constexpr const char* CommonString_MonoBehaviour = kCommonStringBuffer + 263;
inline constexpr const char* CommonString_MonoScript = kCommonStringBuffer + 277;
inline constexpr const char* CommonString_m_ByteSize = kCommonStringBuffer + 288;
inline constexpr const char* CommonString_m_Curve = kCommonStringBuffer + 299;
inline constexpr const char* CommonString_m_EditorClassIdentifier = kCommonStringBuffer + 307;
inline constexpr const char* CommonString_m_EditorHideFlags = kCommonStringBuffer + 331;
inline constexpr const char* CommonString_m_Enabled = kCommonStringBuffer + 349;
inline constexpr const char* CommonString_m_ExtensionPtr = kCommonStringBuffer + 359;
inline constexpr const char* CommonString_m_GameObject = kCommonStringBuffer + 374;
inline constexpr const char* CommonString_m_Index = kCommonStringBuffer + 387;
inline constexpr const char* CommonString_m_IsArray = kCommonStringBuffer + 395;
inline constexpr const char* CommonString_m_IsStatic = kCommonStringBuffer + 405;
inline constexpr const char* CommonString_m_MetaFlag = kCommonStringBuffer + 416;
inline constexpr const char* CommonString_m_Name = kCommonStringBuffer + 427;
inline constexpr const char* CommonString_m_ObjectHideFlags = kCommonStringBuffer + 434;
inline constexpr const char* CommonString_m_PrefabInternal = kCommonStringBuffer + 452;
inline constexpr const char* CommonString_m_PrefabParentObject = kCommonStringBuffer + 469;
inline constexpr const char* CommonString_m_Script = kCommonStringBuffer + 490;
inline constexpr const char* CommonString_m_StaticEditorFlags = kCommonStringBuffer + 499;
inline constexpr const char* CommonString_m_Type = kCommonStringBuffer + 519;
inline constexpr const char* CommonString_m_Version = kCommonStringBuffer + 526;
inline constexpr const char* CommonString_Object = kCommonStringBuffer + 536;
inline constexpr const char* CommonString_pair = kCommonStringBuffer + 543;
// The texts of the PPtr group carry angle brackets that an identifier cannot: this one reads
// "PPtr<Component>", 15 characters and a NUL, so the next starts at 548 + 16 = 564.
inline constexpr const char* CommonString_PPtr_Component = kCommonStringBuffer + 548;
inline constexpr const char* CommonString_PPtr_GameObject = kCommonStringBuffer + 564;
inline constexpr const char* CommonString_PPtr_Material = kCommonStringBuffer + 581;
inline constexpr const char* CommonString_PPtr_MonoBehaviour = kCommonStringBuffer + 596;
inline constexpr const char* CommonString_PPtr_MonoScript = kCommonStringBuffer + 616;
inline constexpr const char* CommonString_PPtr_Object = kCommonStringBuffer + 633;
inline constexpr const char* CommonString_PPtr_Prefab = kCommonStringBuffer + 646;
inline constexpr const char* CommonString_PPtr_Sprite = kCommonStringBuffer + 659;
inline constexpr const char* CommonString_PPtr_TextAsset = kCommonStringBuffer + 672;
inline constexpr const char* CommonString_PPtr_Texture = kCommonStringBuffer + 688;
inline constexpr const char* CommonString_PPtr_Texture2D = kCommonStringBuffer + 702;
inline constexpr const char* CommonString_PPtr_Transform = kCommonStringBuffer + 718;
inline constexpr const char* CommonString_Prefab = kCommonStringBuffer + 734;
inline constexpr const char* CommonString_Quaternionf = kCommonStringBuffer + 741;
inline constexpr const char* CommonString_Rectf = kCommonStringBuffer + 753;
inline constexpr const char* CommonString_RectInt = kCommonStringBuffer + 759;
inline constexpr const char* CommonString_RectOffset = kCommonStringBuffer + 767;
inline constexpr const char* CommonString_second = kCommonStringBuffer + 778;
inline constexpr const char* CommonString_set = kCommonStringBuffer + 785;
inline constexpr const char* CommonString_short = kCommonStringBuffer + 789;
inline constexpr const char* CommonString_size = kCommonStringBuffer + 795;
inline constexpr const char* CommonString_SInt16 = kCommonStringBuffer + 800;
inline constexpr const char* CommonString_SInt32 = kCommonStringBuffer + 807;
inline constexpr const char* CommonString_SInt64 = kCommonStringBuffer + 814;
inline constexpr const char* CommonString_SInt8 = kCommonStringBuffer + 821;
inline constexpr const char* CommonString_staticvector = kCommonStringBuffer + 827;
inline constexpr const char* CommonString_string = kCommonStringBuffer + 840;
inline constexpr const char* CommonString_TextAsset = kCommonStringBuffer + 847;
inline constexpr const char* CommonString_TextMesh = kCommonStringBuffer + 857;
inline constexpr const char* CommonString_Texture = kCommonStringBuffer + 866;
// Each string is stored in full even when it begins like its neighbour. Texture and Texture2D have
// separate addresses, so comparing pointers keeps them apart.
inline constexpr const char* CommonString_Texture2D = kCommonStringBuffer + 874;
inline constexpr const char* CommonString_Transform = kCommonStringBuffer + 884;
inline constexpr const char* CommonString_TypelessData = kCommonStringBuffer + 894;
inline constexpr const char* CommonString_UInt16 = kCommonStringBuffer + 907;
inline constexpr const char* CommonString_UInt32 = kCommonStringBuffer + 914;
inline constexpr const char* CommonString_UInt64 = kCommonStringBuffer + 921;
inline constexpr const char* CommonString_UInt8 = kCommonStringBuffer + 928;
inline constexpr const char* CommonString_unsigned_int = kCommonStringBuffer + 934;
inline constexpr const char* CommonString_unsigned_long_long = kCommonStringBuffer + 947;
inline constexpr const char* CommonString_unsigned_short = kCommonStringBuffer + 966;
inline constexpr const char* CommonString_vector = kCommonStringBuffer + 981;
inline constexpr const char* CommonString_Vector2f = kCommonStringBuffer + 988;
inline constexpr const char* CommonString_Vector3f = kCommonStringBuffer + 997;
inline constexpr const char* CommonString_Vector4f = kCommonStringBuffer + 1006;
// Stands after Vector4f and not beside the other m_ names. With its NUL it takes 27 bytes, so
// placing it next to m_Script would move every string behind that point by 27 and change the
// stored offsets. Lookup goes by hash and does not depend on the order.
inline constexpr const char* CommonString_m_ScriptingClassIdentifier = kCommonStringBuffer + 1015;
inline constexpr const char* CommonString_Gradient = kCommonStringBuffer + 1042;
// The text is "Type*" with the asterisk: 5 characters and a NUL lead to 1051 + 6 = 1057.
inline constexpr const char* CommonString_Type = kCommonStringBuffer + 1051;
inline constexpr const char* CommonString_int2_storage = kCommonStringBuffer + 1057;
inline constexpr const char* CommonString_int3_storage = kCommonStringBuffer + 1070;
// The last named string: 1083 + 9 + 1 = 1093 is the address of kCommonStringEmpty, which ties
// these offsets to the buffer size.
inline constexpr const char* CommonString_BoundsInt = kCommonStringBuffer + 1083;
// The common-string table: buckets of (hash, text) built from the buffer, so a text can be
// mapped to its built-in copy. The runtime initialisation registry builds it at order -1
// and destroys it at clean-up.
void InitializeCommonStringTable();
void CleanupCommonStringTable();
// While this is false, FindCommonString can answer only for null and for pointers already inside
// the buffer; other texts give null, common or not.
bool IsCommonStringTableInitialized();

// Null, or a pointer already inside the buffer, comes back unchanged; otherwise the
// built-in copy of an equal text, or null when the text is not a common string (or the
// table is not built).
const char* FindCommonString(const char* text);

// 32-bit FNV-1a over the bytes, without the terminating NUL.
uint32_t CommonStringHash(const char* text);
