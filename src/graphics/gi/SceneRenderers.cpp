/*
 * Refills the caller's list from a search over loaded objects, leaving out persistent ones;
 * earlier contents are dropped.
 */
#include "graphics/gi/SceneRenderers.h"

#include "graphics/renderer/Renderer.h"

void CollectSceneRenderers(std::vector<Renderer*>& out)
{
    out.clear();
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<Renderer>(), found, false);
    for (Object* object : found)
        if (!object->IsPersistent())
            out.push_back(static_cast<Renderer*>(object));
}
