#pragma once
// The process-wide count of renderers with a scene node per game object (keyed by the game
// object's instance ID, 0 for a renderer without one), and the renderers' hierarchy-change
// system. Renderer's scene operations are declared with the class (Renderer.h).
#include <cstdint>

class IntHashSet;

// The table; made on first use when start-up has not made it.
IntHashSet& GetRenderersPerGameObject();
void CreateRenderersPerGameObject();
void DestroyRenderersPerGameObject();

// The TransformHierarchyChangeDispatch system through which hierarchy changes reset the
// renderers' sorting groups; -1 outside the Renderer class's life.
int32_t GetRendererHierarchySystem();
