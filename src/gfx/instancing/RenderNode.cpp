#include "gfx/instancing/RenderNode.h"

#include <atomic>

namespace
{
// Read by instance-data jobs on worker threads; written at class initialisation and clean-up.
std::atomic<RenderNodeDrawFunc> gSpriteDrawCallback{nullptr};
}

void SetSpriteRenderNodeDrawCallback(RenderNodeDrawFunc callback) { gSpriteDrawCallback.store(callback); }

const SpriteNodeColorFlips* GetSpriteNodeColorFlips(const RenderNode& node)
{
    const RenderNodeDrawFunc sprite = gSpriteDrawCallback.load(std::memory_order_relaxed);
    if (sprite == nullptr || node.drawCallback != sprite || node.customData == nullptr)
        return nullptr;
    return static_cast<const SpriteNodeColorFlips*>(node.customData);
}
