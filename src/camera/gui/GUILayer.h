#pragma once
// GUILayer (class 92): a camera component. While it is enabled on a camera's game object the
// camera draws the GUI elements over its image, and scripts ask it for the element under a
// screen point. Main thread only.
#include <cstdint>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "objects/behaviour/Behaviour.h"

class GUIElement;
struct ShaderPassContext;

inline constexpr int32_t kGUILayerClassID = 92;

class GUILayer : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the element set's queued changes, then draws the elements whose layer is in the
    // culling mask, by ascending local z (later ones cover earlier ones), sRGB writes off.
    static void RenderGUILayer(uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraRect);
    // The element under the screen position for this layer's camera (largest local z; layer 2
    // never hit); null outside the camera's viewport. Queued changes are not applied first.
    GUIElement* HitTest(const Vector2f& screenPosition);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
