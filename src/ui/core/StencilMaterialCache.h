#pragma once
// TolvaEngine.UI.StencilMaterialCache: the process-wide cache of stencil materials. A mask and
// the graphics below it draw with copies of their own material in which the stencil settings
// are set; every request with equal settings on one base material shares one copy, counted,
// and the last release destroys it.
#include "api/rendering/Material.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine::UI
{
// The material properties the UI shaders read their stencil state from.
struct StencilProperties
{
    static constexpr const char* kStencil = "_Stencil";
    static constexpr const char* kStencilOp = "_StencilOp";
    static constexpr const char* kStencilComp = "_StencilComp";
    static constexpr const char* kStencilReadMask = "_StencilReadMask";
    static constexpr const char* kStencilWriteMask = "_StencilWriteMask";
    static constexpr const char* kColorMask = "_ColorMask";
    static constexpr const char* kUseAlphaClip = "_UseUIAlphaClip";
    static constexpr const char* kAlphaClipKeyword = "TOLVA_UI_ALPHACLIP";
};

// Stencil comparison and operation codes as the graphics device reads them.
enum StencilCode : int32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilCompareEqual = 3,
    kStencilCompareAlways = 8,
};

class StencilMaterialEntry : public System::Object
{
    CIL_CLASS(StencilMaterialEntry, System::Object)
public:
    StencilMaterialEntry() {}
    CIL_FIELD(public, cilnat::Ref<Material>, baseMaterial);
    CIL_FIELD(public, cilnat::Ref<Material>, customMaterial);
    CIL_FIELD(public, int32_t, refCount);
    CIL_FIELD(public, int32_t, stencilRef);
    CIL_FIELD(public, int32_t, operation) = kStencilOpKeep;
    CIL_FIELD(public, int32_t, compare) = kStencilCompareAlways;
    CIL_FIELD(public, int32_t, readMask);
    CIL_FIELD(public, int32_t, writeMask);
    CIL_FIELD(public, bool, useAlphaClip);
    CIL_FIELD(public, int32_t, colorMask);
};

class StencilMaterialCache : public System::Object
{
    CIL_CLASS(StencilMaterialCache, System::Object)
public:
    using EntryList = System::Collections::Generic::List<cilnat::Ref<StencilMaterialEntry>>;
    CIL_STATIC_FIELD(private, cilnat::Ref<EntryList>, m_List);

public:
    // The base material itself for reference 0 with every colour channel written; otherwise a
    // shared copy, counted once more per call. A base material the shaders cannot mask with
    // (a stencil property missing) is warned about and returned as it is.
    CIL_STATIC_METHOD(public, cilnat::Ref<Material>, Acquire,
                      (cilnat::Ref<Material> baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                       int32_t colorWriteMask, int32_t readMask, int32_t writeMask));
    CIL_STATIC_METHOD(public, cilnat::Ref<Material>, Acquire,
                      (cilnat::Ref<Material> baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                       int32_t colorWriteMask))
    {
        return Acquire(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
    }
    // One reference fewer; the copy is destroyed with the last one.
    CIL_STATIC_METHOD(public, void, Release, (cilnat::Ref<Material> customMat));
    CIL_STATIC_METHOD(public, void, ReleaseAll, ());

    static cilnat::Ref<EntryList> Entries();

private:
    StencilMaterialCache() {}
};
} // namespace TolvaEngine::UI
