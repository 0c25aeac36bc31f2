#pragma once
// TolvaEngine.UI.GraphicRaycaster: finds the graphics of one canvas under a pointer. It tests
// the canvas's registered graphics against the pointer in screen space, lets each graphic veto
// the hit, orders the survivors by drawing depth (highest first), optionally drops graphics
// facing away from the camera, and optionally lets physics objects in front of the canvas
// block the hit.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/ui/Canvas.h"
#include "ui/core/GraphicRegistry.h"
#include "ui/events/RaycasterBase.h"

namespace TolvaEngine::UI
{
class Graphic;

enum class BlockingObjects : int32_t
{
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};

class GraphicRaycaster : public RaycasterBase
{
    CIL_CLASS(GraphicRaycaster, RaycasterBase)
public:
    using GraphicList = System::Collections::Generic::List<cilnat::Ref<Graphic>>;

    CIL_FIELD(private, bool, m_IgnoreReversedGraphics, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("ignoreReversedGraphics")>) = true;
    CIL_FIELD(private, BlockingObjects, m_BlockingObjects, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("blockingObjects")>) =
        BlockingObjects::None;
    CIL_FIELD(protected, LayerMask, m_BlockingMask, TolvaEngine::SerializeField) = LayerMask{-1};
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Canvas>, m_Canvas);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GraphicList>, m_RaycastResults);

    // Shared by every graphic raycaster for sorting; empty between calls.
    CIL_STATIC_FIELD(private, cilnat::Ref<GraphicList>, s_SortedGraphics);

public:
    GraphicRaycaster();
    CIL_CLASS_CONSTRUCTOR();

    CIL_OVERRIDE_METHOD(public, void, Raycast, (cilnat::Ref<PointerEventInfo> record, cilnat::Ref<ResultList> results));
    // None for an overlay canvas and for a camera canvas without a world camera.
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Camera>, get_raycastCamera, ());
    CIL_OVERRIDE_METHOD(public, int32_t, get_sortOrderPriority, ());
    CIL_OVERRIDE_METHOD(public, int32_t, get_renderOrderPriority, ());

    CIL_METHOD(public, bool, get_ignoreReversedGraphics, ()) { return m_IgnoreReversedGraphics; }
    CIL_METHOD(public, void, set_ignoreReversedGraphics, (bool value)) { m_IgnoreReversedGraphics = value; }
    CIL_METHOD(public, BlockingObjects, get_blockingObjects, ()) { return m_BlockingObjects; }
    CIL_METHOD(public, void, set_blockingObjects, (BlockingObjects value)) { m_BlockingObjects = value; }
    CIL_METHOD(public, cilnat::Ref<Canvas>, get_canvas, ());
    CIL_PROPERTY(ignoreReversedGraphics, get_ignoreReversedGraphics, set_ignoreReversedGraphics);
    CIL_PROPERTY(blockingObjects, get_blockingObjects, set_blockingObjects);
    CIL_PROPERTY(canvas, get_canvas, );

    // The candidates under the point, highest depth first, appended to output.
    CIL_STATIC_METHOD(private, void, RaycastGraphics,
                      (cilnat::Ref<Camera> eventCamera, Vector2 pointerPosition, cilnat::Ref<GraphicRegistry::GraphicSet> candidates,
                       cilnat::Ref<GraphicList> output));
};
} // namespace TolvaEngine::UI
