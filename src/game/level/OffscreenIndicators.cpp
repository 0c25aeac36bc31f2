/*
 * Each frame every tagged object is projected to the screen and gets either a marker at that point
 * or an arrow pushed out to the edge along its direction from the centre. Both come from pools
 * that are refilled from index 0 on each refresh, so an instance is not tied to one object. Counts
 * are reset first and the pools trimmed last; the trim relies on the counts the loop has built up.
 */
#include "game/level/OffscreenIndicators.h"

#include <cmath>

#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/objects/GameObject.h"
#include "api/platform/Screen.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Transform;
using TolvaEngine::Vector3;

namespace
{
constexpr float kIndicatorEdge = 0.975f;
// The lower edge sits this many times closer to the centre than the upper one.
constexpr float kIndicatorLowerEdge = 2.2f;
constexpr float kIndicatorDegrees = 57.29578f;
constexpr float kIndicatorPi = 3.14159265f;
} // namespace

OffscreenIndicators::OffscreenIndicators()
{
    markers = Pool::New();
    arrows = Pool::New();
}

// Only the counts go back to zero; the pooled instances stay and are handed out again.
void OffscreenIndicators::ResetCounts()
{
    markersUsed = 0;
    arrowsUsed = 0;
}

void OffscreenIndicators::Refresh()
{
    ResetCounts();
    Ref<cilnat::Array<Ref<TolvaEngine::GameObject>>> tagged = TolvaEngine::GameObject::FindGameObjectsWithTag(Named(Text::kIndicatorTag));
    const float width = float(TolvaEngine::Screen::get_width());
    const float height = float(TolvaEngine::Screen::get_height());
    Ref<TolvaEngine::Camera> camera = TolvaEngine::Camera::get_main();
    for (int32_t i = 0; i < tagged->Length(); ++i)
    {
        // A new marker's scripts may have destroyed a tagged object since the search.
        Ref<TolvaEngine::GameObject> object = (*tagged)[i];
        if (object == nullptr)
            continue;
        Vector3 p = camera->WorldToScreenPoint(object->get_transform()->get_position());
        if (p.z > 0.0f && p.x > 0.0f && p.x < width && p.y > 0.0f && p.y < height)
        {
            GetMarker()->set_localPosition(p);
            GAME_RETURN_IF_GONE();
            continue;
        }
        // Behind the camera the point comes out mirrored.
        if (p.z < 0.0f)
            p = -p;
        const Vector3 centre(width / 2.0f, height / 2.0f, 0.0f);
        p = p - centre;
        // Measured from straight up instead of from the right, so an unrotated arrow stands for an
        // object directly above the centre.
        const float angle = std::atan2(p.y, p.x) - kIndicatorPi / 2.0f;
        const float s = std::sin(angle);
        const float k = std::cos(angle);
        // The slope y / x of the line from the centre to the object.
        const float m = k / -s;
        const Vector3 bounds = centre * kIndicatorEdge;
        // Puts the arrow on the upper or lower edge first. On a 1920 x 1080 screen `bounds` is
        // (936, 526.5), so slope 1 in the upper half gives (526.5, 526.5).
        p = k > 0.0f ? Vector3(bounds.y / m, bounds.y, 0.0f) : Vector3(-bounds.y / m, bounds.y / -kIndicatorLowerEdge, 0.0f);
        // A flat line leaves through a side instead: slope 0.5 gives x 1053, beyond 936, so the
        // arrow moves to (936, 468).
        if (p.x > bounds.x)
            p = Vector3(bounds.x, m * bounds.x, 0.0f);
        else if (p.x < -bounds.x)
            p = Vector3(-bounds.x, m * -bounds.x, 0.0f);
        // Back from centre-based to bottom-left coordinates: (936, 468) becomes (1896, 1008).
        p = p + centre;
        Ref<Transform> arrow = GetArrow();
        GAME_RETURN_IF_GONE();
        arrow->set_localPosition(p);
        arrow->set_localRotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, angle * kIndicatorDegrees));
    }
    TrimPools();
}

// Hands out the next pooled instance, or adds a new one when all are in use, and advances the
// caller's counter through the reference. With 3 pooled and 5 needed, 3 are reused and 2 created.
Ref<Transform> OffscreenIndicators::Take(const Ref<Pool>& pool, int32_t& used, const Ref<Transform>& prefab)
{
    if (used < pool->Count())
        return (*pool)[used++];
    Ref<Transform> copy = TolvaEngine::Object::Instantiate(prefab);
    // The copy's scripts may have destroyed this object while it was being created.
    GAME_RETURN_IF_GONE(nullptr);
    copy->SetParent(get_transform());
    pool->Add(copy);
    ++used;
    return copy;
}

Ref<Transform> OffscreenIndicators::GetMarker() { return Take(markers, markersUsed, markerPrefab); }

Ref<Transform> OffscreenIndicators::GetArrow() { return Take(arrows, arrowsUsed, arrowPrefab); }

// Instances in use fill the front of each pool, so the surplus is cut from the back: with 5 pooled
// and 3 used, indices 4 and 3 go.
void OffscreenIndicators::TrimPools()
{
    for (Ref<Pool> pool : {markers, arrows})
    {
        const int32_t used = pool == markers ? markersUsed : arrowsUsed;
        while (pool->Count() > used)
        {
            Ref<Transform> last = (*pool)[pool->Count() - 1];
            pool->RemoveAt(pool->Count() - 1);
            // One destroyed elsewhere only leaves the pool.
            if (last != nullptr)
                TolvaEngine::Object::Destroy(last->get_gameObject());
        }
    }
}
} // namespace Game
