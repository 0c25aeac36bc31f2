/*
 * Derives a horizontal tangent, a normal and an angle from a view matrix and writes them, with a
 * position and a keyword, into the shader state passed in. The scope wraps such a write: Begin
 * saves the old values, Set overwrites them, End restores them. The keyword index is looked up
 * once and then shared through an atomic.
 */
#include "graphics/geometry/BillboardParams.h"

#include <atomic>
#include <cmath>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"

namespace
{
std::atomic<int32_t> gBillboardKeyword{-1};

int32_t BillboardKeyword()
{
    // A negative index means the keyword is not registered yet; the call then registers it and
    // stores the index for later ones.
    const int32_t index = gBillboardKeyword.load(std::memory_order_acquire);
    return index >= 0 ? index : InitializeBillboardKeyword();
}

void SetKeyword(ShaderKeywordSet& keywords, bool enabled)
{
    if (enabled)
        keywords.Enable(BillboardKeyword());
    else
        keywords.Disable(BillboardKeyword());
}
}

int32_t InitializeBillboardKeyword()
{
    const int32_t index = ShaderKeywordMap::GetOrCreateKeyword("BILLBOARD_FACE_CAMERA_POS");
    gBillboardKeyword.store(index, std::memory_order_release);
    return index;
}

float ComputeBillboardVectors(const Matrix4x4f& view, Vector3f& tangent, Vector3f& normal, float& angle)
{
    const Vector3f z(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    // z x up with up = (0, 1, 0); looking straight up or down leaves no direction, so the view's
    // own x axis stands in as it is.
    tangent = Vector3f(-z.z, 0.0f, z.x);
    // The limit applies to the squared length, so the fallback starts once the horizontal part of
    // the row is about 0.001 long or shorter.
    if (SqrMagnitude(tangent) <= 0.000001f)
        tangent = Vector3f(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    else
        tangent = Normalize(tangent);
    normal = Normalize(Vector3f(tangent.z, 0.0f, -tangent.x));
    // For a third row of (0, 0, 1) the tangent is (-1, 0, 0), the normal (0, 0, 1) and the angle
    // atan2(1, 0), a quarter turn.
    angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    return angle;
}

float SetBillboardParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                         const Matrix4x4f& view, const Vector3f& position)
{
    SetKeyword(keywords, faceCameraPosition);
    Vector3f tangent;
    Vector3f normal;
    float angle = 0.0f;
    ComputeBillboardVectors(view, tangent, normal, angle);
    values.stateDirty = true;
    values.vectors[kShaderVecBillboardNormal] = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    values.vectors[kShaderVecBillboardTangent] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    values.vectors[kShaderVecBillboardCameraParams] = Vector4f(position.x, position.y, position.z, angle);
    return angle;
}

void BillboardParamsScope::Begin(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
{
    // Pointers are kept, not copies, so both objects must outlive the scope, and Set needs them in
    // place.
    m_Keywords = &keywords;
    m_Values = &values;
    m_Tangent = values.vectors[kShaderVecBillboardTangent];
    m_Normal = values.vectors[kShaderVecBillboardNormal];
    m_CameraParams = values.vectors[kShaderVecBillboardCameraParams];
    m_KeywordWasSet = keywords.IsEnabled(BillboardKeyword());
    m_Changed = false;
}

float BillboardParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position)
{
    m_Changed = true;
    return SetBillboardParams(*m_Keywords, *m_Values, faceCameraPosition, view, position);
}

void BillboardParamsScope::End()
{
    // Without a Set the values are still the saved ones, so the block is not marked dirty for
    // nothing.
    if (!m_Changed)
        return;
    SetKeyword(*m_Keywords, m_KeywordWasSet);
    m_Values->stateDirty = true;
    m_Values->vectors[kShaderVecBillboardTangent] = m_Tangent;
    m_Values->vectors[kShaderVecBillboardNormal] = m_Normal;
    m_Values->vectors[kShaderVecBillboardCameraParams] = m_CameraParams;
    m_Changed = false;
}
