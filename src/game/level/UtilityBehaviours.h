#pragma once
// Small unrelated components of the scenes: random ambient sounds with a music shuffle, a
// bounded text log fed by two keys, a class-wide cache of sprites copied into textures, a
// click that requests a scene, and three placeholders that do nothing.
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace Game
{
class PlayerController;

class AmbientSoundPlayer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(AmbientSoundPlayer, TolvaEngine::MonoBehaviour)
public:
    using Clips = cilnat::Array<cilnat::Ref<TolvaEngine::AudioClip>>;
    AmbientSoundPlayer() {}
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<Clips>, musicClips);
    CIL_FIELD(public, cilnat::Ref<Clips>, ambientClips);
    CIL_METHOD(public, void, Start, ());
    // A random ambient clip at a random volume up to 0.4, then again 5 to 14 s later.
    CIL_METHOD(public, void, PlayAmbient, ());
    CIL_METHOD(public, void, PlayRandomMusic, ());
};

class KeyLogBuffer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(KeyLogBuffer, TolvaEngine::MonoBehaviour)
public:
    using Entries = System::Collections::Generic::List<cilnat::Ref<System::String>>;
    KeyLogBuffer();
    CIL_FIELD(public, cilnat::Ref<PlayerController>, playerController);
    // Every entry, oldest first, each followed by the line separator.
    CIL_FIELD(public, cilnat::Ref<System::String>, logText);
    // The newest 30.
    CIL_FIELD(public, cilnat::Ref<Entries>, entries);
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, AddEntry, (cilnat::Ref<System::String> text));
};

class SpriteTextureCache : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpriteTextureCache, TolvaEngine::MonoBehaviour)
public:
    using Sprites = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::Sprite>>;
    using Textures = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::Texture2D>>;
    using SpriteIndex = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<TolvaEngine::Sprite>>;
    SpriteTextureCache() {}
    CIL_STATIC_FIELD(public, cilnat::Ref<Sprites>, sprites);
    CIL_STATIC_FIELD(public, cilnat::Ref<Textures>, textures);
    CIL_STATIC_FIELD(public, cilnat::Ref<SpriteIndex>, spriteIndex);
    CIL_STATIC_FIELD(private, cilnat::Ref<SpriteTextureCache>, instance);
    CIL_CLASS_CONSTRUCTOR();
    // Made on first use.
    CIL_STATIC_METHOD(public, cilnat::Ref<SpriteTextureCache>, get_Instance, ());
    // Every sprite of the resources folder, indexed in load order, each copied into a texture.
    CIL_STATIC_METHOD(public, void, LoadSprites, ());
    CIL_STATIC_METHOD(public, void, ClearAll, ());
};

class ClickSceneRequest : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ClickSceneRequest, TolvaEngine::MonoBehaviour)
public:
    ClickSceneRequest() {}
    CIL_STATIC_FIELD(public, cilnat::Ref<ClickSceneRequest>, current);
    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnDestroy, ());
    // A press of the primary button requests the click's scene.
    CIL_METHOD(public, void, Update, ());
};

class EmptyBehaviourA : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyBehaviourA, TolvaEngine::MonoBehaviour)
public:
    EmptyBehaviourA() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
};

class EmptyBehaviourB : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyBehaviourB, TolvaEngine::MonoBehaviour)
public:
    EmptyBehaviourB() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
};

class EmptyBehaviourC : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EmptyBehaviourC, TolvaEngine::MonoBehaviour)
public:
    EmptyBehaviourC() {}
};
} // namespace Game
