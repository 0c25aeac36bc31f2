#pragma once
// TolvaEngine.UI.GraphicRegistry: which graphics draw on which canvas. Graphics add themselves
// when enabled or under a new canvas and leave when disabled or moved; the graphic raycaster
// asks it for its canvas's graphics on every raycast. A canvas whose set becomes empty leaves
// the map at once.
#include "api/ui/Canvas.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "ui/core/IndexedList.h"

namespace TolvaEngine::UI
{
class Graphic;

class GraphicRegistry : public System::Object
{
    CIL_CLASS(GraphicRegistry, System::Object)
public:
    using GraphicSet = IndexedList<Graphic>;
    using SetMap = System::Collections::Generic::Dictionary<cilnat::Ref<Canvas>, cilnat::Ref<GraphicSet>>;

    CIL_FIELD(private, (cilnat::Ref<SetMap>), m_Graphics);
    CIL_STATIC_FIELD(private, cilnat::Ref<GraphicRegistry>, s_Instance);
    // Given for canvases without a set; never filled.
    CIL_STATIC_FIELD(private, cilnat::Ref<GraphicSet>, s_EmptyList);

public:
    GraphicRegistry();
    CIL_CLASS_CONSTRUCTOR();
    CIL_STATIC_METHOD(public, cilnat::Ref<GraphicRegistry>, get_instance, ());
    // Nothing for a null or destroyed canvas; a graphic stands once in a canvas's set.
    CIL_STATIC_METHOD(public, void, RegisterGraphic, (cilnat::Ref<Canvas> c, cilnat::Ref<Graphic> graphic));
    CIL_STATIC_METHOD(public, void, UnregisterGraphic, (cilnat::Ref<Canvas> c, cilnat::Ref<Graphic> graphic));
    // The canvas's set, or the shared empty list: read-only for the caller; allocates nothing.
    CIL_STATIC_METHOD(public, cilnat::Ref<GraphicSet>, GraphicsOf, (cilnat::Ref<Canvas> canvas));
    bool HasCanvas(const cilnat::Ref<Canvas>& canvas) { return m_Graphics->ContainsKey(canvas); }
};
} // namespace TolvaEngine::UI
