#include "graphics/textures/CustomRenderTextureOrder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
bool Contains(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Every texture reachable through dependencies, without the texture itself.
std::vector<int32_t> DependencyClosure(int32_t texture, const std::function<std::vector<int32_t>(int32_t)>& directDependencies)
{
    std::vector<int32_t> closure;
    std::unordered_set<int32_t> seen{texture};
    std::vector<int32_t> pending = directDependencies(texture);
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        if (!seen.insert(id).second)
            continue;
        closure.push_back(id);
        for (int32_t next : directDependencies(id))
            pending.push_back(next);
    }
    return closure;
}
} // namespace

bool CustomRenderTextureUpdateOrder(int32_t a, const std::vector<int32_t>& depsA, int32_t b, const std::vector<int32_t>& depsB)
{
    if (depsA.empty() != depsB.empty())
        return depsA.empty();
    return a != b && Contains(depsB, a);
}

void SortCustomRenderTextures(std::vector<int32_t>& textures, const std::function<std::vector<int32_t>(int32_t)>& directDependencies)
{
    std::unordered_map<int32_t, std::vector<int32_t>> closures;
    for (int32_t id : textures)
        closures.emplace(id, DependencyClosure(id, directDependencies));

    std::vector<int32_t> sorted;
    sorted.reserve(textures.size());
    std::vector<int32_t> remaining;
    for (int32_t id : textures)
        (closures[id].empty() ? sorted : remaining).push_back(id);

    // The update order is no strict weak ordering (textures of a cycle each come before the
    // other), so no comparison sort: repeatedly take the first remaining texture that no
    // remaining peer must precede (a peer of its own cycle does not count); with only a cycle
    // left, the first remaining one goes next.
    while (!remaining.empty())
    {
        size_t pick = 0;
        for (size_t i = 0; i < remaining.size(); ++i)
        {
            const int32_t texture = remaining[i];
            const std::vector<int32_t>& deps = closures[texture];
            bool ready = true;
            for (size_t j = 0; j < remaining.size() && ready; ++j)
            {
                const int32_t peer = remaining[j];
                const std::vector<int32_t>& peerDeps = closures[peer];
                ready = j == i || !CustomRenderTextureUpdateOrder(peer, peerDeps, texture, deps) ||
                        CustomRenderTextureUpdateOrder(texture, deps, peer, peerDeps);
            }
            if (ready)
            {
                pick = i;
                break;
            }
        }
        sorted.push_back(remaining[pick]);
        remaining.erase(remaining.begin() + std::ptrdiff_t(pick));
    }
    textures = std::move(sorted);
}
