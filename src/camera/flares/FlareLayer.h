#pragma once
// FlareLayer (class 124): a camera component. While it is active and enabled its camera is
// listed by the flare manager, keeps a brightness per flare and draws the lens flares after
// its image. Main thread only.
#include <cstdint>

#include "objects/behaviour/Behaviour.h"

inline constexpr int32_t kFlareLayerClassID = 124;

class FlareLayer : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The camera of the layer's game object joins and leaves the flare manager.
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
