#pragma once
// The model of a managed script: the way every managed class of the engine script API, the
// game's scripts, the save kit and the UI library is written. A collectible that spins, can
// be picked up (an interface), blinks (a coroutine), and reports its points through an
// event to a scoreboard, which keeps them in a dictionary and a list.
//
// Conventions shown here:
// - CIL_CLASS first, naming the managed base and the interfaces;
// - every data member through CIL_FIELD or CIL_STATIC_FIELD, with its managed access and
//   its attributes; serialized settings first, in the order the data lists them;
// - references are Ref<T>; arrays Ref<Array<T>>; collections List, Dictionary, ...;
// - engine messages (Awake, Update) and whatever the engine calls by name through method
//   macros; plain C++ methods for what only C++ code calls;
// - the parameterless C++ constructor sets the defaults the managed constructor would.
#include "ModelTestClasses.h"
#include "cilnat/Coroutine.h"
#include "cilnat/Event.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Delegate.h"

namespace cilnat
{
class ImageBuilder;
}

namespace Game
{
using cilnat::Array;
using cilnat::Event;
using cilnat::Ref;
using System::Action;
using System::String;
using System::Collections::IEnumerator;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using TolvaEngine::GameObject;

// Something a player can pick up; gives the points it was worth.
class IPickup : public cilnat::Interface
{
    CIL_INTERFACE(IPickup)
public:
    CIL_ABSTRACT_METHOD(public, int32_t, PickUp, (Ref<GameObject> by));
};

class Collectible;

// Keeps every player's score.
class Scoreboard : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Scoreboard, TolvaEngine::MonoBehaviour)
public:
    CIL_FIELD(public, int32_t, maxEntries) = 8;
    CIL_FIELD(private, (Ref<Dictionary<Ref<String>, int32_t>>), scores, System::NonSerializedAttribute);
    CIL_FIELD(private, Ref<List<Ref<String>>>, entries, System::NonSerializedAttribute);
    // The scoreboard of the running scene.
    CIL_STATIC_FIELD(public, Ref<Scoreboard>, current);

public:
    Scoreboard() {}
    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(public, Ref<String>, Summary, ());
    // Called only from C++: no macro needed.
    void Watch(Ref<Collectible> collectible);
    int32_t ScoreOf(Ref<String> player);
    int32_t EntryCount() { return entries->Count(); }

private:
    void OnCollected(Ref<String> player, int32_t points);
};

class Collectible : public TolvaEngine::MonoBehaviour, public IPickup
{
    CIL_CLASS(Collectible, TolvaEngine::MonoBehaviour, IPickup)
public:
    // Settings, serialized in this order.
    CIL_FIELD(public, int32_t, points) = 10;
    CIL_FIELD(public, float, spinSpeed) = 90.0f;
    CIL_FIELD(public, float, blinkSeconds) = 0.25f;
    CIL_FIELD(private, Ref<Array<Ref<GameObject>>>, sparks, TolvaEngine::SerializeField);
    CIL_FIELD(private, Ref<Array<int32_t>>, bonusByLevel, TolvaEngine::SerializeField);
    // Raised with the player's name and the points when the collectible is picked up.
    CIL_FIELD(public, (Event<Action<Ref<String>, int32_t>>), collected);
    // State while the scene runs.
    CIL_FIELD(public, float, angle, System::NonSerializedAttribute);
    CIL_FIELD(public, bool, visible, System::NonSerializedAttribute) = true;
    CIL_FIELD(private, bool, taken, System::NonSerializedAttribute);
    CIL_STATIC_FIELD(public, int32_t, totalCollected);

public:
    Collectible() {}
    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(private, void, Update, ());
    CIL_OVERRIDE_METHOD(public, int32_t, PickUp, (Ref<GameObject> by));
    // A coroutine: hides and shows the collectible `times` times.
    CIL_METHOD(public, Ref<IEnumerator>, Blink, (int32_t times));
    // The points each spark stands for (raises DivideByZeroException without sparks).
    CIL_METHOD(public, int32_t, PointsPerSpark, ());
    void SetSparks(Ref<Array<Ref<GameObject>>> list) { sparks = list; }
    void SetBonuses(Ref<Array<int32_t>> list) { bonusByLevel = list; }
};

// Registers the model's classes into the game's image.
void RegisterScriptModel(cilnat::ImageBuilder& image);
} // namespace Game
