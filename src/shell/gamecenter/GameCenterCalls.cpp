/*
 * Holds the two process-wide hooks through which results and textures leave the bridge, each an
 * atomic pointer that is not owned; do-nothing objects answer while none is set, so the getters
 * need no null check.
 */
#include "shell/gamecenter/GameCenterCalls.h"

#include <atomic>

namespace
{
class NullGameCenterScripts final : public GameCenterScripts
{
public:
    void Invoke(const GameCenterCall&) override {}
};
class NullGameCenterTextures final : public GameCenterTextures
{
public:
    GameCenterTexture NewPlaceholder() override { return {}; }
    GameCenterTexture FromImage(const gk::Image*) override { return {}; }
    bool Exists(GameCenterTexture) override { return false; }
};

NullGameCenterScripts gNullScripts;
NullGameCenterTextures gNullTextures;
std::atomic<GameCenterScripts*> gScripts{nullptr};
std::atomic<GameCenterTextures*> gTextures{nullptr};
} // namespace

void SetGameCenterScripts(GameCenterScripts* scripts) { gScripts.store(scripts); }
void SetGameCenterTextures(GameCenterTextures* textures) { gTextures.store(textures); }

GameCenterScripts& GetGameCenterScripts()
{
    // Loaded once into a local, so the null test and the dereference see the same pointer even if
    // another thread stores null in between.
    GameCenterScripts* scripts = gScripts.load();
    return scripts != nullptr ? *scripts : gNullScripts;
}

GameCenterTextures& GetGameCenterTextures()
{
    GameCenterTextures* textures = gTextures.load();
    return textures != nullptr ? *textures : gNullTextures;
}
