#pragma once
// The billboard camera values: the vectors and the keyword that billboard shaders read to turn
// camera-facing quads towards the viewer, derived from the current view. The camera writes them
// when it sets up its view; shadow-map rendering writes them per shadow view and puts the
// camera's back through a scope. Main thread only.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

struct BuiltinShaderParamValues;
struct ShaderKeywordSet;

// Registers "BILLBOARD_FACE_CAMERA_POS" (run by the graphics start-up; the first use makes it
// otherwise) and answers its keyword index.
int32_t InitializeBillboardKeyword();

// From the view matrix's first and third rows: the tangent t (third row x up, normalised, or
// the first row unnormalised when that is degenerate), the normal n (up x t, normalised) and the
// angle of t about the up axis in [0, 2pi), which is also returned.
float ComputeBillboardVectors(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal, float& angle);

// Sets or clears the keyword by `faceCameraPosition` and writes "tolva_BillboardNormal",
// "tolva_BillboardTangent" and "tolva_BillboardCameraParams" (position, angle), marking the
// block changed. Returns the angle.
float SetBillboardParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                         const Matrix4x4f& view, const Vector3f& position);

// Saves the billboard values and keyword at Begin and, when Set ran, puts them back at End.
class BillboardParamsScope
{
public:
    void Begin(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    float Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);
    void End();

private:
    ShaderKeywordSet* m_Keywords = nullptr;
    BuiltinShaderParamValues* m_Values = nullptr;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordWasSet = false;
    bool m_Changed = false;
};
