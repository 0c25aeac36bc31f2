/*
 * Implements a pickup that reports its worth to a scoreboard through an event, and registers both
 * classes with their interface. Scoreboard::Awake has to run before a Collectible's Awake, which
 * subscribes only if a current scoreboard exists. After that, PickUp raises the event and
 * OnCollected updates the player's total and a short list of recent entries.
 */
#include "ScriptModel.h"

#include <cmath>

#include "cilnat/Registration.h"

namespace Game
{
// ---- Scoreboard ---------------------------------------------------------------------------
void Scoreboard::Awake()
{
    scores = Dictionary<Ref<String>, int32_t>::New();
    entries = List<Ref<String>>::New();
    current = this;
}

void Scoreboard::Watch(Ref<Collectible> collectible)
{
    // A delegate from a member function deduces its target.
    collectible->collected += Action<Ref<String>, int32_t>::New(this, &Scoreboard::OnCollected);
}

void Scoreboard::OnCollected(Ref<String> player, int32_t points)
{
    int32_t score = 0;
    // A player without an entry starts from 0, so the first pickup stores just its points.
    scores->TryGetValue(player, score);
    scores->Set(player, score + points);
    entries->Add(player + " +" + points);
    // Each call adds one entry, so removing one holds the limit: with maxEntries at 8, the ninth
    // entry pushes out the oldest.
    if (entries->Count() > maxEntries)
        entries->RemoveAt(0);
}

int32_t Scoreboard::ScoreOf(Ref<String> player)
{
    int32_t score = 0;
    return scores->TryGetValue(player, score) ? score : 0;
}

Ref<String> Scoreboard::Summary()
{
    Ref<String> text = String::Format("{0} pickups:", Collectible::totalCollected.Get());
    for (auto entry : scores)
        text = text + " " + entry.Key + "=" + entry.Value;
    return text;
}

// ---- Collectible --------------------------------------------------------------------------
void Collectible::Awake()
{
    if (sparks == nullptr)
        sparks = Array<Ref<GameObject>>::New(0);
    if (Scoreboard::current != nullptr)
        Scoreboard::current->Watch(this);
}

void Collectible::Update()
{
    // At the default 90 degrees a second one call adds 1.8, and fmod wraps the angle at 360.
    angle = std::fmod(angle + spinSpeed * 0.02f, 360.0f);
}

int32_t Collectible::PickUp(Ref<GameObject> by)
{
    if (taken)
        return 0;
    // Set before the event is raised, so a handler that calls PickUp again gets 0.
    taken = true;
    ++totalCollected;
    int32_t total = points;
    if (bonusByLevel != nullptr)
        for (int32_t bonus : bonusByLevel)
            total += bonus;
    for (Ref<GameObject> spark : sparks)
        spark->name = spark->name + "!";
    collected.Raise(by->name, total);
    return total;
}

Ref<IEnumerator> Collectible::Blink(int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
    {
        visible = false;
        co_yield TolvaEngine::WaitForSeconds::New(blinkSeconds);
        visible = true;
        co_yield nullptr;
    }
}

int32_t Collectible::PointsPerSpark()
{
    return cilnat::Divide(points, sparks->Length());
}

void RegisterScriptModel(cilnat::ImageBuilder& image)
{
    image.Interface<IPickup>("Game", "IPickup");
    image.Class<Scoreboard>("Game", "Scoreboard", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable);
    image.Class<Collectible>("Game", "Collectible", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable);
}
} // namespace Game
