/*
 * Pushes group-wide settings out to the parts. Alpha, layer and sorting layer setters store the
 * value first and then walk the parts array, which must exist but may hold null entries. Depth is
 * not stored: it is read from and written to the object's own position.
 */
#include "game/level/SpriteGroup.h"

#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"

namespace Game
{
using TolvaEngine::Mathf;
using TolvaEngine::SpriteRenderer;

namespace
{
constexpr int32_t kMaxAlpha = 255;
constexpr int32_t kMaxLayer = 31;

// The part's sprite renderer; null for a missing part and for one without a sprite.
Ref<SpriteRenderer> SpriteOf(const Ref<TolvaEngine::Component>& part)
{
    return part == nullptr ? nullptr : part->GetComponent<SpriteRenderer>();
}
} // namespace

SpriteGroup::SpriteGroup() { sortingLayerName = System::String::New(Text::kDefaultSortingLayer); }

void SpriteGroup::set_Alpha(int32_t value)
{
    alpha = Mathf::Clamp(value, 0, kMaxAlpha);
    for (int32_t i = 0; i < parts->Length(); ++i)
    {
        Ref<SpriteRenderer> sprite = SpriteOf((*parts)[i]);
        if (sprite == nullptr)
            continue;
        TolvaEngine::Color color = sprite->get_color();
        // The cast matters: integer division would give 0 for every alpha below 255. An alpha of
        // 128 becomes about 0.502.
        color.a = float(alpha) / float(kMaxAlpha);
        sprite->set_color(color);
    }
}

void SpriteGroup::set_Layer(int32_t value)
{
    // A value of 40 is stored as 31, and the clamped value is what the objects get.
    layer = Mathf::Clamp(value, 0, kMaxLayer);
    get_gameObject()->set_layer(layer);
    for (int32_t i = 0; i < parts->Length(); ++i)
    {
        Ref<TolvaEngine::Component> part = (*parts)[i];
        // Parts without a sprite move too, unlike in the alpha and sorting layer setters.
        if (part != nullptr)
            part->get_gameObject()->set_layer(layer);
    }
}

void SpriteGroup::set_SortingLayerName(Ref<System::String> value)
{
    sortingLayerName = value;
    for (int32_t i = 0; i < parts->Length(); ++i)
    {
        Ref<SpriteRenderer> sprite = SpriteOf((*parts)[i]);
        if (sprite != nullptr)
            sprite->set_sortingLayerName(sortingLayerName);
    }
}

float SpriteGroup::get_Depth() { return get_transform()->get_position().z; }

void SpriteGroup::set_Depth(float value)
{
    // Only z changes; x and y are written back as read.
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    get_transform()->set_position(TolvaEngine::Vector3(at.x, at.y, value));
}
} // namespace Game
