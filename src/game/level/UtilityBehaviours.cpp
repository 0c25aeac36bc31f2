#include "game/level/UtilityBehaviours.h"

#include <string>

#include "api/assets/Resources.h"
#include "api/input/Input.h"
#include "api/math/Random.h"
#include "api/math/Rect.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::String;

namespace
{
constexpr int32_t kAmbientShortestWait = 5;
constexpr int32_t kAmbientWaitEnd = 15;
constexpr float kAmbientQuietest = 0.1f;
constexpr float kAmbientLoudest = 0.4f;
constexpr int32_t kKeyLogKeptEntries = 30;
constexpr int32_t kClickPrimaryButton = 0;

template<class T>
Ref<T> AmbientPick(const Ref<cilnat::Array<Ref<T>>>& items)
{
    return (*items)[TolvaEngine::Random::Range(0, items->Length())];
}

float AmbientWait() { return float(TolvaEngine::Random::Range(kAmbientShortestWait, kAmbientWaitEnd)); }
} // namespace

// ---- AmbientSoundPlayer ------------------------------------------------------------------------
void AmbientSoundPlayer::Start()
{
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    Invoke(Named(Text::kAmbientSoundMethod), AmbientWait());
}

void AmbientSoundPlayer::PlayAmbient()
{
    audioSource->PlayOneShot(AmbientPick(ambientClips), TolvaEngine::Random::Range(kAmbientQuietest, kAmbientLoudest));
    Invoke(Named(Text::kAmbientSoundMethod), AmbientWait());
}

void AmbientSoundPlayer::PlayRandomMusic()
{
    audioSource->Stop();
    audioSource->set_clip(AmbientPick(musicClips));
    audioSource->Play();
}

// ---- KeyLogBuffer ------------------------------------------------------------------------------
KeyLogBuffer::KeyLogBuffer()
{
    logText = String::Empty();
    entries = Entries::New();
}

void KeyLogBuffer::Start()
{
    Ref<LevelManager> hud = PersistentSaveManager::instance->hud;
    Ref<TolvaEngine::GameObject> player = hud->player;
    if (player != nullptr)
        if (Ref<PlayerController> controller = player->GetComponent<PlayerController>(); controller != nullptr)
            playerController = controller;
    AddEntry(Named(Text::kLogStartEntry));
}

void KeyLogBuffer::AddEntry(Ref<String> text)
{
    entries->Add(text);
    if (entries->Count() > kKeyLogKeptEntries)
        entries->RemoveAt(0);
    std::u16string all;
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        if (Ref<String> entry = (*entries)[i]; entry != nullptr)
            all += entry->View();
        all += Named(Text::kLogLineSeparator)->View();
    }
    logText = String::NewUtf16(all.data(), int32_t(all.size()));
}

void KeyLogBuffer::Update()
{
    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::JoystickButton4))
        AddEntry(Named(Text::kJoystickButtonEntry));
    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::U))
        AddEntry(Named(Text::kUKeyEntry));
}

// ---- SpriteTextureCache ------------------------------------------------------------------------
void SpriteTextureCache::ClassConstructor()
{
    sprites = Sprites::New();
    textures = Textures::New();
    spriteIndex = SpriteIndex::New();
}

Ref<SpriteTextureCache> SpriteTextureCache::get_Instance()
{
    // The reference itself: a cache made here has no engine object and would test as absent.
    if (Ref<SpriteTextureCache>(instance).Get() == nullptr)
        instance = cilnat::NewObject<SpriteTextureCache>();
    return instance;
}

void SpriteTextureCache::LoadSprites()
{
    auto loaded = TolvaEngine::Resources::LoadAll(Named(Text::kSpriteResourcesPath), System::TypeOps::Of<TolvaEngine::Sprite>());
    Ref<Sprites> all = sprites;
    Ref<SpriteIndex> index = spriteIndex;
    const int32_t first = all->Count();
    for (int32_t i = 0; i < loaded->Length(); ++i)
        all->Add(cilnat::Cast<TolvaEngine::Sprite>((*loaded)[i]));
    for (int32_t i = 0; i < all->Count(); ++i)
        index->Set(i, (*all)[i]);
    for (int32_t i = first; i < all->Count(); ++i)
    {
        Ref<TolvaEngine::Sprite> sprite = (*all)[i];
        const TolvaEngine::Rect size = sprite->get_rect();
        const TolvaEngine::Rect area = sprite->get_textureRect();
        Ref<TolvaEngine::Texture2D> copy = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(size.get_width()), int32_t(size.get_height()));
        copy->SetPixels(sprite->get_texture()->GetPixels(int32_t(area.get_x()), int32_t(area.get_y()), int32_t(area.get_width()), int32_t(area.get_height())));
        copy->set_name(sprite->get_name());
        copy->Apply();
        textures->Add(copy);
    }
}

void SpriteTextureCache::ClearAll()
{
    sprites->Clear();
    textures->Clear();
    spriteIndex->Clear();
}

// ---- ClickSceneRequest -------------------------------------------------------------------------
void ClickSceneRequest::Awake() { current = this; }

void ClickSceneRequest::OnDestroy()
{
    if (current != nullptr)
        current = nullptr;
}

void ClickSceneRequest::Update()
{
    // The request itself is dropped while there is no progress manager.
    if (TolvaEngine::Input::GetMouseButtonDown(kClickPrimaryButton))
        GameProgressManager::RequestScene(Named(Text::kClickTargetScene));
}
} // namespace Game
