#pragma once
// The two sides a maskable element offers its masks: IMaskTarget, told by a stencil mask
// above it that its stencil depth must be found again, and IClipTarget, which a rectangle
// mask clips and culls.
#include "api/math/Rect.h"
#include "api/objects/GameObject.h"
#include "api/transforms/RectTransform.h"
#include "cilnat/Class.h"

namespace TolvaEngine::UI
{
class IMaskTarget : public cilnat::Interface
{
    CIL_INTERFACE(IMaskTarget)
public:
    // The stencil depth is found again before the next material request.
    CIL_ABSTRACT_METHOD(public, void, RefreshStencil, ());
};

class IClipTarget : public cilnat::Interface
{
    CIL_INTERFACE(IClipTarget)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<GameObject>, GetTargetObject, ());
    // Finds the rectangle mask that clips the target again and registers with it.
    CIL_ABSTRACT_METHOD(public, void, RefreshClipParent, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<RectTransform>, GetTargetRect, ());
    // Culled when the clip rectangle is not valid or misses the target.
    CIL_ABSTRACT_METHOD(public, void, CullTo, (Rect clipRect, bool validRect));
    // Sets the renderer's clip rectangle, or clears it when the rectangle is not valid.
    CIL_ABSTRACT_METHOD(public, void, ApplyClipRect, (Rect clipRect, bool validRect));
};
} // namespace TolvaEngine::UI
