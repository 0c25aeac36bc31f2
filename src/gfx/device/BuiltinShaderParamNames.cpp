/*
 * Translates built-in shader parameter names to indices and back, for per-draw matrices, vectors,
 * matrices and textures. The constant tables give index to name directly. For name to index,
 * InitBuiltinShaderParamNames builds four lists sorted by name, which also hold aliases and array
 * names, and publishes them through one atomic pointer. Lookups build the lists on first use and
 * then search them without locking. Clean-up deletes the lists, so it must run when no caller
 * still uses them or a reference into them.
 */
#include "gfx/device/BuiltinShaderParamNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "gfx/device/BuiltinShaderValues.h"

namespace
{
const char* const kNoninit = "<noninit>";

// A name's position is its index, and an index only means something together with its own table:
// glstate_matrix_projection is 4 here but 0 in kMatrixNames.
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixParamCount] = {
    "tolva_ObjectToWorld", "tolva_WorldToObject", "tolva_MatrixV",
    "tolva_MatrixInvV",    "glstate_matrix_projection", "tolva_MatrixVP",
};

// Inserting or moving a name shifts the indices after it, and the numbers written out in
// kVectorAliases and kVectorArrays have to follow. For example, _ShadowOffsets0 stands at position
// 48, which is the first index its array entry gives.
const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "tolva_LightColor0", "tolva_LightColor1", "tolva_LightColor2", "tolva_LightColor3",
    "tolva_LightColor4", "tolva_LightColor5", "tolva_LightColor6", "tolva_LightColor7",
    "tolva_LightPosition0", "tolva_LightPosition1", "tolva_LightPosition2", "tolva_LightPosition3",
    "tolva_LightPosition4", "tolva_LightPosition5", "tolva_LightPosition6", "tolva_LightPosition7",
    "tolva_SpotDirection0", "tolva_SpotDirection1", "tolva_SpotDirection2", "tolva_SpotDirection3",
    "tolva_SpotDirection4", "tolva_SpotDirection5", "tolva_SpotDirection6", "tolva_SpotDirection7",
    "tolva_LightAtten0", "tolva_LightAtten1", "tolva_LightAtten2", "tolva_LightAtten3",
    "tolva_LightAtten4", "tolva_LightAtten5", "tolva_LightAtten6", "tolva_LightAtten7",
    "tolva_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "tolva_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "tolva_OrthoParams", "_LightPositionRange", "_LightProjectionParams",
    "tolva_Ambient", "tolva_LightmapFade", "tolva_OcclusionMaskSelector", "tolva_ProbesOcclusion",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "tolva_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "tolva_ShadowSplitSpheres0", "tolva_ShadowSplitSpheres1", "tolva_ShadowSplitSpheres2", "tolva_ShadowSplitSpheres3",
    "tolva_ShadowSplitSqRadii", "tolva_ShadowCascadeScales", "tolva_ShadowFadeCenterAndType", "tolva_ShadowColor",
    "tolva_LODFade", "tolva_LightmapST", "tolva_DynamicLightmapST", "tolva_SHAr",
    "tolva_SHAg", "tolva_SHAb", "tolva_SHBr", "tolva_SHBg",
    "tolva_SHBb", "tolva_SHC", "_Time", "_SinTime",
    "_CosTime", "_PiTime", "tolva_DeltaTime", "tolva_4LightPosX0",
    "tolva_4LightPosY0", "tolva_4LightPosZ0", "tolva_4LightAtten0", "tolva_FogStart",
    "tolva_FogEnd", "tolva_FogDensity", "tolva_FogColor", "tolva_FogParams",
    "tolva_CameraWorldClipPlanes0", "tolva_CameraWorldClipPlanes1", "tolva_CameraWorldClipPlanes2",
    "tolva_CameraWorldClipPlanes3", "tolva_CameraWorldClipPlanes4", "tolva_CameraWorldClipPlanes5",
    "tolva_AmbientSky", "tolva_AmbientEquator", "tolva_AmbientGround", "tolva_IndirectSpecColor",
    "tolva_SpecCube0_HDR", "tolva_SpecCube0_BoxMax", "tolva_SpecCube0_BoxMin", "tolva_SpecCube0_ProbePosition",
    "tolva_SpecCube1_HDR", "tolva_SpecCube1_BoxMax", "tolva_SpecCube1_BoxMin", "tolva_SpecCube1_ProbePosition",
    "tolva_BillboardNormal", "tolva_BillboardTangent", "tolva_BillboardCameraParams", "tolva_ProbeVolumeMin",
    "tolva_ProbeVolumeSizeInv", "tolva_ProbeVolumeParams", "tolva_StereoEyeIndex", "tolva_LightIndicesOffsetAndCount",
    "tolva_4LightIndices0", "tolva_4LightIndices1", "tolva_MotionVectorsParams",
};

const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection", "tolva_MatrixV", "tolva_MatrixInvV", "tolva_MatrixVP",
    "tolva_WorldToCamera", "tolva_CameraToWorld", "tolva_WorldToShadow0", "tolva_WorldToShadow1",
    "tolva_WorldToShadow2", "tolva_WorldToShadow3", "tolva_LightmapMatrix", "tolva_Projector",
    "tolva_ProjectorDistance", "tolva_ProjectorClip", "tolva_GUIClipTextureMatrix", "tolva_WorldToLight",
    "tolva_CameraProjection", "tolva_CameraInvProjection", "tolva_ProbeVolumeWorldToObject", "tolva_MatrixPreviousM",
    "tolva_MatrixPreviousVP", "tolva_MatrixNonJitteredVP",
};

// Both spellings of a name are entries of their own, not aliases, so they yield different indices:
// "gray" is 3 and "grey" is 4.
const char* const kTexEnvNames[kBuiltinTexEnvParamCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump",
    "blackCube", "lightmap", "tolva_Lightmap", "tolva_LightmapInd", "tolva_ShadowMask",
    "tolva_DynamicLightmap", "tolva_DynamicDirectionality", "tolva_DynamicNormal", "_DitherMaskLOD",
    "_DitherMaskLOD2D", "tolva_RandomRotation16", "tolva_NHxRoughness", "tolva_SpecCube0",
    "tolva_SpecCube1", "tolva_ProbeVolumeSH",
};

// An array name without an element number. It resolves to the index of its first element, and size
// tells how many consecutive table entries belong to it.
struct ArrayName
{
    const char* name;
    int32_t firstIndex;
    uint16_t size;
};

// These indices come from enumerators, while the table's own names get their position. The two
// must agree for an alias to reach the same matrix as the current name.
const BuiltinParamNameEntry kPerDrawMatrixAliases[] = {
    {"_Object2World", kShaderMatObjectToWorld},
    {"_World2Object", kShaderMatWorldToObject},
};

// Second names for entries of kVectorNames. "glstate_light2_position" carries 10, the position of
// tolva_LightPosition2, so both names find the same parameter.
const BuiltinParamNameEntry kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},       {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},       {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},      {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},     {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},  {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},  {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

// Each run must lie wholly inside kVectorNames: the six clip planes start at 88 and end at 93.
const ArrayName kVectorArrays[] = {
    {"tolva_LightColor", 0, 8},     {"tolva_LightPosition", 8, 8},        {"tolva_SpotDirection", 16, 8},
    {"tolva_LightAtten", 24, 8},    {"_ShadowOffsets", 48, 4},            {"tolva_ShadowSplitSpheres", 56, 4},
    {"tolva_CameraWorldClipPlanes", 88, 6},
};

// Several old names may share one index: _World2Shadow, _World2Shadow0 and the two tolva_ forms
// all lead to 6, the position of tolva_WorldToShadow0.
const BuiltinParamNameEntry kMatrixAliases[] = {
    {"_World2Shadow", 6},      {"_World2Shadow0", 6},      {"_World2Shadow1", 7},     {"_World2Shadow2", 8},
    {"_World2Shadow3", 9},     {"tolva_World2Shadow", 6},  {"tolva_World2Shadow0", 6}, {"tolva_World2Shadow1", 7},
    {"tolva_World2Shadow2", 8}, {"tolva_World2Shadow3", 9}, {"_WorldToCamera", 4},     {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},  {"_Projector", 11},        {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};

const ArrayName kMatrixArrays[] = {
    {"tolva_WorldToShadow", 6, 4},
};

struct BuiltinNameLists
{
    BuiltinParamNameList perDraw;
    BuiltinParamNameList vectors;
    BuiltinParamNameList matrices;
    BuiltinParamNameList texEnvs;
};

// Null until the lists are built and again after clean-up. Readers load it with acquire, which
// pairs with the release store in InitBuiltinShaderParamNames, so a non-null pointer always leads
// to finished lists.
std::atomic<BuiltinNameLists*> gLists{nullptr};

// A function-local static is constructed on first call, so the mutex is usable even when a lookup
// runs during the static initialisation of another source file.
Mutex& ListsMutex()
{
    static Mutex mutex;
    return mutex;
}

// Enters the table's names with their positions, then the aliases, then the array names
// with their sizes, and sorts the whole list by name.
void BuildList(BuiltinParamNameList& list, const char* const* names, size_t nameCount,
               const BuiltinParamNameEntry* aliases, size_t aliasCount, const ArrayName* arrays, size_t arrayCount,
               bool withSizes)
{
    list.entries.reserve(nameCount + aliasCount + arrayCount);
    for (size_t i = 0; i < nameCount; ++i)
        list.entries.push_back({names[i], int32_t(i)});
    // Sizes are indexed by parameter index, not by place in the entry list, so the sort below
    // leaves them valid. Every parameter starts as a single element.
    if (withSizes)
        list.arraySizes.resize_initialized(nameCount, uint16_t(1));
    for (size_t i = 0; i < aliasCount; ++i)
        list.entries.push_back(aliases[i]);
    for (size_t i = 0; i < arrayCount; ++i)
    {
        list.entries.push_back({arrays[i].name, arrays[i].firstIndex});
        // Only the first element's slot gets the array size: index 56 holds 4 for
        // tolva_ShadowSplitSpheres, while 57 to 59 keep 1. A list with arrays must therefore be
        // built with withSizes, and firstIndex must be below nameCount.
        list.arraySizes[size_t(arrays[i].firstIndex)] = arrays[i].size;
    }
    // FindBuiltinParamIndex does a binary search with strcmp, so the order here has to be that
    // same byte-wise, case-sensitive one. A name should occur once per list, since equal names
    // would end up in no fixed order.
    std::sort(list.entries.begin(), list.entries.end(),
              [](const BuiltinParamNameEntry& a, const BuiltinParamNameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

// Takes the array by reference, so passing a plain pointer fails to compile instead of giving a
// wrong count.
template<class T, size_t N>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

const BuiltinNameLists& Lists()
{
    BuiltinNameLists* lists = gLists.load(std::memory_order_acquire);
    if (lists == nullptr)
    {
        // Several threads may get here together. The initialiser checks again under its lock, so
        // one of them builds and the others find the result on the second load.
        InitBuiltinShaderParamNames();
        lists = gLists.load(std::memory_order_acquire);
    }
    return *lists;
}

// Reads only the constant tables, so names by index are available without building the lists. A
// negative or too large index gives the "<noninit>" text rather than null.
const char* NameAt(const char* const* table, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? table[index] : kNoninit;
}

// Lists built without sizes have an empty arraySizes, so they too answer 1, as does an index out
// of range.
int32_t ArraySizeAt(const BuiltinParamNameList& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.arraySizes.size() ? list.arraySizes[size_t(index)] : 1;
}
}

void InitBuiltinShaderParamNames()
{
    Mutex::AutoLock lock(ListsMutex());
    // Makes repeated calls harmless: lists already in place are kept, and references handed out
    // earlier stay valid.
    if (gLists.load(std::memory_order_acquire) != nullptr)
        return;
    BuiltinNameLists* lists = TOLVA_NEW(BuiltinNameLists, kMemShader)();
    BuildList(lists->perDraw, kPerDrawMatrixNames, CountOf(kPerDrawMatrixNames), kPerDrawMatrixAliases,
              CountOf(kPerDrawMatrixAliases), nullptr, 0, false);
    BuildList(lists->vectors, kVectorNames, CountOf(kVectorNames), kVectorAliases, CountOf(kVectorAliases),
              kVectorArrays, CountOf(kVectorArrays), true);
    BuildList(lists->matrices, kMatrixNames, CountOf(kMatrixNames), kMatrixAliases, CountOf(kMatrixAliases),
              kMatrixArrays, CountOf(kMatrixArrays), true);
    BuildList(lists->texEnvs, kTexEnvNames, CountOf(kTexEnvNames), nullptr, 0, nullptr, 0, false);
    // Published last, once all four lists are filled, because readers do not take the lock and
    // would otherwise see half-built ones.
    gLists.store(lists, std::memory_order_release);
}

// Does nothing when no lists exist. The pointer is cleared before the delete, and a later lookup
// simply builds new lists.
void CleanupBuiltinShaderParamNames()
{
    Mutex::AutoLock lock(ListsMutex());
    BuiltinNameLists* lists = gLists.exchange(nullptr, std::memory_order_acq_rel);
    if (lists != nullptr)
        DeleteLabelled(lists, kMemShader);
}

const BuiltinParamNameList& GetBuiltinPerDrawMatrixParamNames() { return Lists().perDraw; }
const BuiltinParamNameList& GetBuiltinVectorParamNames() { return Lists().vectors; }
const BuiltinParamNameList& GetBuiltinMatrixParamNames() { return Lists().matrices; }
const BuiltinParamNameList& GetBuiltinTexEnvParamNames() { return Lists().texEnvs; }

const char* GetBuiltinVectorParamName(int32_t index) { return NameAt(kVectorNames, kBuiltinVectorParamCount, index); }
const char* GetBuiltinMatrixParamName(int32_t index) { return NameAt(kMatrixNames, kBuiltinMatrixParamCount, index); }
const char* GetBuiltinTexEnvParamName(int32_t index) { return NameAt(kTexEnvNames, kBuiltinTexEnvParamCount, index); }

// Returns false for a null or unknown name and then leaves *outIndex as it was. outIndex may be
// null when only the existence of the name matters.
bool FindBuiltinParamIndex(const BuiltinParamNameList& list, const char* name, int32_t* outIndex)
{
    if (name == nullptr)
        return false;
    const BuiltinParamNameEntry* it =
        std::lower_bound(list.entries.begin(), list.entries.end(), name,
                         [](const BuiltinParamNameEntry& e, const char* n) { return std::strcmp(e.name, n) < 0; });
    // lower_bound gives the first entry not less than the name, which may be a different name or
    // the end, so equality still has to be checked.
    if (it == list.entries.end() || std::strcmp(it->name, name) != 0)
        return false;
    if (outIndex != nullptr)
        *outIndex = it->index;
    return true;
}

bool FindBuiltinPerDrawMatrixParam(const char* name, int32_t* outIndex)
{
    return FindBuiltinParamIndex(Lists().perDraw, name, outIndex);
}
bool FindBuiltinVectorParam(const char* name, int32_t* outIndex)
{
    return FindBuiltinParamIndex(Lists().vectors, name, outIndex);
}
bool FindBuiltinMatrixParam(const char* name, int32_t* outIndex)
{
    return FindBuiltinParamIndex(Lists().matrices, name, outIndex);
}
bool FindBuiltinTexEnvParam(const char* name, int32_t* outIndex)
{
    return FindBuiltinParamIndex(Lists().texEnvs, name, outIndex);
}

// Expects a parameter index as the find functions return it. "tolva_LightColor" and
// "tolva_LightColor0" both resolve to 0 and so report 8, whereas "tolva_LightColor1" reports 1.
int32_t GetBuiltinVectorParamArraySize(int32_t index) { return ArraySizeAt(Lists().vectors, index); }
int32_t GetBuiltinMatrixParamArraySize(int32_t index) { return ArraySizeAt(Lists().matrices, index); }
