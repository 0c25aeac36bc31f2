#pragma once
// The order in which custom render textures are updated: textures without dependencies
// first, every texture after the ones it depends on.
#include <cstdint>
#include <functional>
#include <vector>

// deps(a) and deps(b) are the full dependency closures (instance IDs, without the texture
// itself). Not a strict weak order: use SortCustomRenderTextures to sort with it.
bool CustomRenderTextureUpdateOrder(int32_t a, const std::vector<int32_t>& depsA, int32_t b, const std::vector<int32_t>& depsB);

// Sorts instance IDs in place: first those without dependencies, then a stable topological
// order of the rest (a texture follows the listed textures it depends on, directly or not).
// Textures of a dependency cycle keep their input order; nothing leaves the list.
// directDependencies gives the IDs a texture depends on directly.
void SortCustomRenderTextures(std::vector<int32_t>& textures,
                              const std::function<std::vector<int32_t>(int32_t)>& directDependencies);
