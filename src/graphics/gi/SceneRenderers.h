#pragma once
// The renderers of the loaded scenes, for the global-illumination bookkeeping.
#include <vector>

class Renderer;

// Every loaded renderer that does not belong to a stored asset file.
void CollectSceneRenderers(std::vector<Renderer*>& out);
