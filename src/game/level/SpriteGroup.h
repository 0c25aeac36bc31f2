#pragma once
// Applies one alpha, one physics layer and one sorting layer to a set of parts at once, and
// exposes its object's depth. Settings take effect when set; parts added later keep their
// own values until the next set.
#include "api/components/MonoBehaviour.h"

namespace Game
{
using cilnat::Ref;

class SpriteGroup : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpriteGroup, TolvaEngine::MonoBehaviour)
public:
    SpriteGroup();
    CIL_FIELD(public, Ref<cilnat::Array<Ref<TolvaEngine::Component>>>, parts);
    CIL_FIELD(public, int32_t, alpha) = 255;
    CIL_FIELD(public, Ref<System::String>, sortingLayerName);
    CIL_FIELD(public, int32_t, layer) = 0;

    CIL_METHOD(public, int32_t, get_Alpha, ()) { return alpha; }
    // Clamped to 0..255; each part's sprite keeps its colour and takes the alpha.
    CIL_METHOD(public, void, set_Alpha, (int32_t value));
    CIL_METHOD(public, int32_t, get_Layer, ()) { return layer; }
    // Clamped to 0..31; the group's object and every part's object move to the layer.
    CIL_METHOD(public, void, set_Layer, (int32_t value));
    CIL_METHOD(public, Ref<System::String>, get_SortingLayerName, ()) { return sortingLayerName; }
    CIL_METHOD(public, void, set_SortingLayerName, (Ref<System::String> value));
    // The object's position z.
    CIL_METHOD(public, float, get_Depth, ());
    CIL_METHOD(public, void, set_Depth, (float value));
    CIL_PROPERTY(Alpha, get_Alpha, set_Alpha);
    CIL_PROPERTY(Layer, get_Layer, set_Layer);
    CIL_PROPERTY(SortingLayerName, get_SortingLayerName, set_SortingLayerName);
    CIL_PROPERTY(Depth, get_Depth, set_Depth);
};
} // namespace Game
