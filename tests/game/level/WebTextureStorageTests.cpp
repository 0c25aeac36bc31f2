// The web texture storage's own steps in this process: its settings and the upload mode's
// refusal without a texture. The web requests, the texture put on the material and the
// deletes run end to end (tests/game/player/WebTexturePlayerTests.cpp). The flow world starts the
// save kit.
#include <string>
#include <vector>

#include "flow/FlowTestWorld.h"
#include "api/rendering/Renderer.h"
#include "game/level/WebTextureStorage.h"

namespace GameTests
{
namespace
{
using Game::WebTextureStorage;
using TolvaEngine::GameObject;

class WebTextureTest : public FlowTest
{
protected:
    // A storage on a sprite renderer without a material of its own.
    Ref<WebTextureStorage> NewStorage()
    {
        Ref<GameObject> go = NewInactive("Stored", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        return go->AddComponent<WebTextureStorage>();
    }
};
} // namespace

TEST_F(WebTextureTest, AnUploadWithoutAMainTextureIsRefusedWithOneError)
{
    // The renderer's own copy of the default material shows no texture.
    Ref<WebTextureStorage> storage = NewStorage();
    EXPECT_EQ(storage->GetTexture().Get(), nullptr);
    const size_t errors = Logged(0).size();
    storage->Start();
    ASSERT_EQ(Logged(0).size(), errors + 1);
    EXPECT_EQ(Logged(0).back(), "There is no texture to upload: the material's main texture is missing or not a Texture2D");
}

TEST_F(WebTextureTest, TheSettingsCarryTheComponentsFileTagUserAndPassword)
{
    Ref<WebTextureStorage> storage = NewStorage();
    EXPECT_EQ(Text(storage->tag), "texture");
    EXPECT_EQ(Text(storage->webFilename), "textures.sav");
    storage->webFilename = Str("pictures.sav");
    storage->tag = Str("portrait");
    storage->webUsername = Str("player");
    storage->webPassword = Str("secret");
    Ref<savekit::SaveKitSettings> settings = storage->CreateSettings();
    EXPECT_EQ(Text(settings->webFilename), "pictures.sav");
    EXPECT_EQ(Text(settings->GetTag()), "portrait");
    EXPECT_EQ(Text(settings->webUsername), "player");
    EXPECT_EQ(Text(settings->webPassword), "secret");
    EXPECT_NE(storage->CreateSettings().Get(), settings.Get()) << "each request its own settings";
}
} // namespace GameTests
