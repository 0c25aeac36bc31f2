/*
 * Turns one light's culled shadow casters into calls on globally registered listeners. The first
 * function copies the caster indices into a culling result; the second groups live casters by
 * renderer type and calls each type's listeners with its group. Both return early when nobody
 * listens, and both raise the renderer scene's callback depth around the calls, so any new exit
 * between the two SetCallbackDepth calls would leave it raised.
 */
#include "lighting/shadows/ShadowCasterCallbacks.h"

#include "camera/culling/CullResults.h"
#include "camera/culling/CullingCallbacks.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/containers/dynamic_array.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "lighting/culling/ShadowCasterCulling.h"
#include "lighting/lights/SharedLightData.h"

void InvokeVisibleShadowCasterCallbacks(const ShadowCasterCullingLight& casters, const SceneCullingParameters& parameters)
{
    auto& listeners = GlobalCallbacks::Get().cullingFinished;
    if (listeners.GetNumRegistered() == 0)
        return;
    CullResults output;
    output.sceneCullingParameters = parameters;
    for (int32_t list = 0; list < kShadowCasterSourceLists && list < kCullSourceListCount; ++list)
    {
        const int32_t count = casters.casterCounts[list];
        output.AllocateVisible(list, count);
        VisibleIndices& visible = output.visible[list];
        for (int32_t i = 0; i < count; ++i)
            visible.indices[size_t(i)] = casters.casters[list][size_t(i)];
        // The loop writes through the indices and leaves the size alone, so the list's length has
        // to be set separately.
        visible.size = count;
    }
    // The lists point into the renderer scene: it keeps its slots until the listeners are done.
    RendererScene& scene = GetRendererScene();
    scene.SetCallbackDepth(true);
    listeners.Invoke(output, output.sceneCullingParameters);
    scene.SetCallbackDepth(false);
}

int32_t InvokeShadowCasterCallbacks(const ShadowCasterCullingLight& casters, const SceneCullingParameters& parameters,
                                    const CameraRenderingParams& camera, const SharedLightData& light)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    bool wanted[kRendererTypeCulledCount];
    bool any = false;
    for (int32_t type = 0; type < kRendererTypeCulledCount; ++type)
    {
        // Remembered per type so that casters of a type nobody listens to are not collected.
        wanted[type] = callbacks.rendererTypeCulled[type].GetNumRegistered() != 0;
        any = any || wanted[type];
    }
    if (!any)
        return 0;

    dynamic_array<const SceneNode*> perType[kRendererTypeCulledCount];
    for (dynamic_array<const SceneNode*>& list : perType)
        list.set_memory_label(kMemTempAlloc);
    for (int32_t list = 0; list < kShadowCasterSourceLists && list < kCullSourceListCount; ++list)
    {
        const SceneNode* nodes = parameters.sources[list].nodes;
        // Without a node array the caster indices of this list refer to nothing.
        if (nodes == nullptr)
            continue;
        for (int32_t i = 0; i < casters.casterCounts[list]; ++i)
        {
            const SceneNode& node = nodes[casters.casters[list][size_t(i)]];
            if (!IsLiveSceneNode(node))
                continue;
            const int32_t type = node.renderer->GetRendererType();
            // The range test must come before wanted is indexed: renderer types at or past
            // kRendererTypeCulledCount have no listener list.
            if (type < kRendererTypeCulledCount && wanted[type])
                perType[type].push_back(&node);
        }
    }
    // A listener may destroy renderers: their scene slots stay, marked, until the listeners are
    // done, and each type's renderers are taken from the live nodes just before its call.
    RendererScene& scene = GetRendererScene();
    scene.SetCallbackDepth(true);
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    int32_t handed = 0;
    for (int32_t type = 0; type < kRendererTypeCulledCount; ++type)
    {
        renderers.clear();
        for (const SceneNode* node : perType[type])
            if (IsLiveSceneNode(*node))
                renderers.push_back(node->renderer);
        // A type whose casters all died during an earlier type's call is skipped and adds nothing
        // to the result. Two types with 3 and 2 live casters return 5.
        if (renderers.empty())
            continue;
        handed += int32_t(renderers.size());
        callbacks.rendererTypeCulled[type].Invoke(renderers.data(), int32_t(renderers.size()), camera, light.worldToLocal);
    }
    scene.SetCallbackDepth(false);
    return handed;
}
