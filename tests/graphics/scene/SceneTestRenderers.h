#pragma once
// A renderer kind for the renderer scene and node tests: it counts its visibility calls, can
// run an action from them (as a script reacting to "OnBecameVisible" would), and keeps its
// handle and materials as a component renderer would.
#include <functional>
#include <vector>

#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RendererScene.h"

class SceneTestRenderer : public BaseRenderer
{
public:
    explicit SceneTestRenderer(int32_t type = 0, int32_t layer = 0) : BaseRenderer(type), layer(layer) {}

    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return int32_t(materials.size()); }
    int32_t GetMaterialID(int32_t index) const override { return materials[size_t(index)]; }
    int32_t GetRendererInstanceID() const override { return instanceID; }
    void RendererBecameVisible() override
    {
        BaseRenderer::RendererBecameVisible();
        ++becameVisible;
        if (onVisible)
            onVisible();
    }
    void RendererBecameInvisible() override
    {
        BaseRenderer::RendererBecameInvisible();
        ++becameInvisible;
        if (onInvisible)
            onInvisible();
    }

    // Enters the scene as a component renderer does (a deferred addition gives -1).
    void Enter() { SetSceneHandle(GetRendererScene().AddRenderer(this)); }
    // Leaves it, forgetting its handle.
    void Leave()
    {
        GetRendererScene().RemoveRenderer(GetSceneHandle());
        SetSceneHandle(-1);
    }

    int32_t layer;
    int32_t instanceID = 0;
    std::vector<int32_t> materials;
    int becameVisible = 0;
    int becameInvisible = 0;
    std::function<void()> onVisible;
    std::function<void()> onInvisible;
};
