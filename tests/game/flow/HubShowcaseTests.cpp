// The hub's showcase in this process: the stat meter's spring and colour, the dropped pieces,
// the name and tag lines, the rack and its link, the guide, the speech bubble and the typed
// line with its cursor.
#include <string>
#include <vector>

#include "HubTestWorld.h"
#include "api/animation/Animator.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "api/transforms/Transform.h"
#include "camera/CameraTestWorld.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemRack.h"
#include "game/hub/SpawnedPiece.h"
#include "objects/gameobject/GameObject.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "box2d/b2_body.h"

namespace GameTests
{
namespace
{
using Game::HubController;
using Game::HubItem;
using Game::ItemRack;
using Game::SpawnedPiece;
using TolvaEngine::Color;
using TolvaEngine::GameObject;
using Refs = HubController::Refs<GameObject>;

// A text component whose string was never set reads as empty here, so a test can compare the
// result without a null check of its own.
std::string ShowcaseText(const Ref<TolvaEngine::UI::Text>& text)
{
    Ref<System::String> shown = text->get_text();
    return shown == nullptr ? std::string() : shown->ToUtf8();
}

::Rigidbody2D* ShowcaseNativeBody(const Ref<TolvaEngine::Rigidbody2D>& body)
{
    // The wrapper has no simulation state to compare, so its instance id is looked up to reach the
    // engine object. GetSimulated, the velocities and the Box2D body are read from there.
    return static_cast<::Rigidbody2D*>(InstanceIDToLoadedObject(body->GetInstanceID()));
}

// The pieces in the scene whose name starts so, the prefab included.
int ShowcasePieces()
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    int count = 0;
    // rfind with position 0 can match only at the start of the name, which makes this a prefix
    // test. The comparison adds 0 or 1.
    for (::Object* object : objects)
        count += std::string(object->GetName()).rfind("Piece", 0) == 0;
    return count;
}

// Compares channel by channel with a small tolerance, because the colours are computed in float.
// The text names the table row in a failure.
void ExpectShowcaseColour(Color actual, Color expected, const std::string& what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// Gives the hub the showcase parts that the tests read back, then starts it. A listener on the
// meter records each change of value, together with the dialogue text at that moment. From this
// the tests check the spring's steps and the order in which the showing does its work.
class ShowcaseTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // The meter test works out its first spring step with h = 0.02, so a change here must be
        // made there too.
        CameraTestTime::Smooth() = 0.02f;
        m_Flow = NewFlowManager();
        m_Hub = NewHubScene();
        auto ui = [this](const char* name) { return NewRectTransform(name)->get_gameObject(); };
        Ref<GameObject> meterObject = ui("Meter");
        m_Hub->meter = meterObject->AddComponent<TolvaEngine::UI::Slider>();
        m_Hub->meter->set_minValue(0.0f);
        m_Hub->meter->set_maxValue(1.0f);
        // Set before the listener is added, so that set-up leaves no entry in m_Values. Tests
        // count the entries from zero.
        m_Hub->meter->set_value(0.0f);
        m_Hub->meterFill = ui("MeterFill")->AddComponent<TolvaEngine::UI::Image>();
        // The colour is updated from inside the slider's event, so it changes only when the slider
        // reports a new value. Both vectors get one entry per event and stay the same length.
        m_Hub->meter->get_onValueChanged()->AddListener(TolvaEngine::Events::EventCallback1<float>::New([this](float) {
            m_Hub->UpdateMeterColour();
            m_Values.push_back(m_Hub->meter->get_value());
            m_TextAtMeter.push_back(ShowcaseText(m_Hub->dialogueText));
        }));
        m_Hub->dialogueText = ui("DialogueText")->AddComponent<TolvaEngine::UI::Text>();
        m_Hub->valueText = ui("ValueText")->AddComponent<TolvaEngine::UI::Text>();
        m_Hub->itemTagText = ui("ItemTag")->AddComponent<TolvaEngine::UI::Text>();
        m_Hub->typeClip = cilnat::NewObject<TolvaEngine::AudioClip>();
        m_Hub->guideObject = NewGameObject("GuideBody");
        m_Hub->guideAnimator = GiveAnimator(m_Hub->guideObject);
        m_Hub->linkMarker = ui("LinkMarker")->AddComponent<TolvaEngine::UI::Image>();
        m_Hub->linkImage = ui("LinkImage")->AddComponent<TolvaEngine::UI::Image>();
        m_Hub->useButton = ui("Use");
        // Starts unpressable, so that the linked rack test can see the showing turn it on.
        m_Hub->useButton->AddComponent<TolvaEngine::UI::Button>()->set_interactable(false);
        m_Hub->piecePrefab = NewPiecePrefab();
        m_Hub->spawnPoint = Vector3(3.0f, 4.0f, 0.0f);
        // The bubble test expects the bubble at (16, 34), which is this position plus 6 across and
        // 14 up.
        m_Hub->rack->get_transform()->set_position(Vector3(10.0f, 20.0f, 0.0f));
        m_Hub->bubble->SetActive(false);
        // Started after the parts above are in place, and the sound mark is taken after that, so
        // sounds from the start are not counted as typing.
        StartHub(m_Hub);
        m_Sounds = OneShots().size();
    }

    // The piece: a body with a box and an animator, a front renderer on the first child and
    // a back one on the second. The body starts held, out of the simulation.
    Ref<GameObject> NewPiecePrefab()
    {
        // Built inactive and switched on last, so that the piece's components wake with both
        // children and the body already there.
        Ref<GameObject> root = NewInactive("Piece", 0, Vector3(-50.0f, 0.0f, 0.0f));
        root->AddComponent<TolvaEngine::Rigidbody2D>()->set_simulated(false);
        root->AddComponent<TolvaEngine::BoxCollider2D>();
        GiveAnimator(root);
        const char* names[] = {"Front", "Back"};
        // A release lowers both orders by two: the front goes from 5 to 3 and the back from 3 to
        // 1. The release test checks these numbers.
        const int32_t orders[] = {5, 3};
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<GameObject> child = NewGameObject(names[i]);
            child->get_transform()->SetParent(root->get_transform(), false);
            child->AddComponent<TolvaEngine::SpriteRenderer>()->set_sortingOrder(orders[i]);
        }
        root->AddComponent<SpawnedPiece>();
        root->SetActive(true);
        return root;
    }

    // The stat sets the meter's target, and stat 3 aims at 0.5. The shown number is ten times the
    // stat, so stat 3 reads "30" on the value line. Name, tag line and linked rack are left for
    // the test to set.
    Ref<HubItem> NewShowcaseItem(const char* name, int32_t stat, const char* description = "abc")
    {
        Ref<GameObject> go = NewInactive(name, 0, Vector3(0, 0, 0));
        GiveAnimator(go);
        Ref<HubItem> item = go->AddComponent<HubItem>();
        go->SetActive(true);
        item->stat = stat;
        item->shownNumber = stat * 10;
        item->pieceSprite = NewPieceSprite();
        item->description = Str(description);
        return item;
    }

    // A sprite with its engine object, which a sprite renderer can show.
    Ref<TolvaEngine::Sprite> NewPieceSprite()
    {
        // The sprite is cut from a real 4 by 4 texture, so the same sprite can be compared on the
        // piece's renderer and on the link image.
        Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(4), int32_t(4));
        m_Made.push_back(texture->GetInstanceID());
        Ref<TolvaEngine::Sprite> sprite =
            TolvaEngine::Sprite::Create(texture, TolvaEngine::Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100.0f);
        m_Made.push_back(sprite->GetInstanceID());
        return sprite;
    }

    // Sets the selection directly and shows it, without going through Pick or SelectRackItem.
    // Their conditions and the select animations therefore play no part in tests that use this.
    void Show(const Ref<HubItem>& item)
    {
        m_Hub->selectedItem = item->get_gameObject();
        m_Hub->ShowSelectedItem();
    }

    // The array is exactly as long as the list, so an empty list gives an empty array and not
    // null. The selected index is left to the caller.
    Ref<ItemRack> GiveRack(const Ref<GameObject>& object, std::vector<Ref<GameObject>> items)
    {
        Ref<ItemRack> rack = object->AddComponent<ItemRack>();
        rack->items = Refs::New(int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            (*rack->items)[int32_t(i)] = items[i];
        return rack;
    }

    // Counts the typing clips played since set-up and skips other sounds. Each one counted must
    // also have volume 0.125, so a wrong volume fails whichever test calls this.
    size_t TypedSounds() const
    {
        size_t count = 0;
        for (const auto& sound : SoundsSince(m_Sounds))
            if (sound.first == m_Hub->typeClip.Get())
            {
                EXPECT_FLOAT_EQ(sound.second, 0.125f);
                ++count;
            }
        return count;
    }

    // Reads the flag back from the record of the guide's animator, which shows what the hub last
    // sent to it.
    bool Talking() { return AnimatorRecordOf(m_Hub->guideAnimator.Get()).bools["Talking"]; }

    Ref<HubController> m_Hub;
    // The meter's value at each change, in order. The first entry is the step that runs inside the
    // showing itself.
    std::vector<float> m_Values;
    // The dialogue text at each meter change, index for index with m_Values. It shows what the
    // line said before the new one began.
    std::vector<std::string> m_TextAtMeter;
    size_t m_Sounds = 0;
};
} // namespace

// Stat 3 aims the meter at 0.5. The test checks the first step exactly, then the shape of the
// whole movement, then that the coroutine has ended.
TEST_F(ShowcaseTest, TheMeterSpringsToTheStatWithAnOvershootAndSettles)
{
    Show(NewShowcaseItem("Three", 3));
    ASSERT_EQ(m_Values.size(), 1u) << "the first step runs at once";
    // One implicit step from rest at h = 0.02: h^2 w^2 T / (1 + 2 h z w + h^2 w^2).
    const float h = 0.02f, w = 9.424778f, z = 0.5f;
    // In numbers: h^2 w^2 is about 0.0355 and 2 h z w about 0.1885, so the first value is 0.0355 *
    // 0.5 / 1.224, or about 0.0145. An explicit step would give a different first value, so this
    // also fixes the way the spring is integrated.
    EXPECT_NEAR(m_Values[0], h * h * w * w * 0.5f / (1.0f + 2.0f * h * z * w + h * h * w * w), 1e-6f);
    for (int frame = 0; frame < 400; ++frame)
        Step();
    ASSERT_GT(m_Values.size(), 20u);
    float peak = 0.0f;
    for (float v : m_Values)
        peak = std::max(peak, v);
    // A continuous spring with damping 0.5 passes its target by about 16 percent, which would be a
    // peak near 0.58. The bounds of 0.51 and 0.6 leave room for the extra damping of the implicit
    // step.
    EXPECT_GT(peak, 0.51f) << "overshoot";
    EXPECT_LT(peak, 0.6f);
    EXPECT_NEAR(m_Values.back(), 0.5f, 1e-4f);
    EXPECT_LT(m_Values.size(), 400u) << "the spring ends once the value holds";
    // The slider only tells changes, so settled means the coroutine no longer sets the value.
    m_Hub->meter->set_value(0.2f);
    // A spring still running would pull the value from 0.2 back towards 0.5 within these frames.
    for (int frame = 0; frame < 5; ++frame)
        Step();
    EXPECT_FLOAT_EQ(m_Hub->meter->get_value(), 0.2f);
}

// The rows fit red = 2v, green = 2 - 2v and blue = v(1 - v). At v = 0.25 that is 0.5, 1.5 and
// 0.1875. Red and green reach 2 at the ends of the range, so clamping the colour to 1 would fail
// the first and last rows.
TEST_F(ShowcaseTest, TheMeterColourFollowsItsValueUnclampedTable)
{
    const struct
    {
        float value;
        Color colour;
    } rows[] = {
        {0.0f, Color(0.0f, 2.0f, 0.0f, 1.0f)},
        {0.25f, Color(0.5f, 1.5f, 0.1875f, 1.0f)},
        {0.5f, Color(1.0f, 1.0f, 0.25f, 1.0f)},
        {1.0f, Color(2.0f, 0.0f, 0.0f, 1.0f)},
    };
    // Set-up leaves the slider at 0, and setting 0 again would raise no event, so the first row
    // would find the fill uncoloured. Moving to another value first makes each row a real change.
    m_Hub->meter->set_value(0.75f);
    for (const auto& row : rows)
    {
        m_Hub->meter->set_value(row.value);
        ExpectShowcaseColour(m_Hub->meterFill->get_color(), row.colour, std::to_string(row.value));
    }
}

// Shows two items in turn and checks both sides of the exchange: the old piece leaves the stage
// and falls, and the new one stands held in its place.
TEST_F(ShowcaseTest, ANewItemReleasesTheOldPieceAndStandsANewOne)
{
    Ref<HubItem> first = NewShowcaseItem("First", 2);
    Ref<HubItem> second = NewShowcaseItem("Second", 4);
    Show(first);
    // Kept here because the second showing replaces the hub's reference, and the old piece is
    // examined after that.
    Ref<GameObject> old = m_Hub->spawnedPiece;
    ASSERT_NE(old.Get(), nullptr);
    // The shown piece must be a copy. Releasing the prefab itself would spoil it for the next
    // item.
    ASSERT_NE(old.Get(), m_Hub->piecePrefab.Get());
    EXPECT_EQ(old->get_transform()->get_parent().Get(), m_Hub->stage->get_transform().Get());
    EXPECT_EQ(m_Hub->spawnedPieceParts.Get(), old->GetComponent<SpawnedPiece>().Get());
    EXPECT_TRUE(m_Hub->spawnedPieceParts->held);

    const size_t played = PlayedStates().size();
    Show(second);
    Ref<GameObject> shown = m_Hub->spawnedPiece;
    ASSERT_NE(shown.Get(), old.Get());
    Ref<SpawnedPiece> released = old->GetComponent<SpawnedPiece>();
    EXPECT_FALSE(released->held);
    // Without a parent the falling piece no longer moves with the stage. The child count of 1
    // further down confirms that the new piece stands there alone.
    EXPECT_EQ(old->get_transform()->get_parent().Get(), nullptr);
    EXPECT_TRUE(ShowcaseNativeBody(released->body)->GetSimulated());
    // The old piece's orders 3 and 1 are below the new front's 5, so it is drawn behind that front
    // as it falls.
    EXPECT_EQ(released->front->get_sortingOrder(), 3);
    EXPECT_EQ(released->back->get_sortingOrder(), 1);
    EXPECT_EQ(StatesOf(released->animator, played), std::vector<int32_t>{Hash("Drop")});

    Ref<SpawnedPiece> parts = shown->GetComponent<SpawnedPiece>();
    EXPECT_EQ(m_Hub->spawnedPieceParts.Get(), parts.Get());
    EXPECT_TRUE(parts->held);
    // The new copy still has the prefab's state: its body is out of the simulation and its front
    // order is 5. The release must not have reached back into the prefab.
    EXPECT_FALSE(ShowcaseNativeBody(parts->body)->GetSimulated());
    EXPECT_EQ(parts->front->get_sortingOrder(), 5);
    EXPECT_EQ(shown->get_transform()->get_parent().Get(), m_Hub->stage->get_transform().Get());
    // Read as a world position, because the piece is a child of the stage and the spawn point has
    // to hold whatever the parent is.
    const Vector3 at = shown->get_transform()->get_position();
    EXPECT_NEAR(at.x, 3.0f, 1e-5f);
    EXPECT_NEAR(at.y, 4.0f, 1e-5f);
    // Found through the copy's own first child and not through its parts, so that the comparison
    // below can tell whether the copy refers to its own renderer or to the prefab's.
    Ref<TolvaEngine::SpriteRenderer> front = shown->get_transform()->GetChild(0)->GetComponent<TolvaEngine::SpriteRenderer>();
    EXPECT_EQ(front->get_sprite().Get(), second->pieceSprite.Get());
    EXPECT_EQ(parts->front.Get(), front.Get()) << "the piece's own parts";
    EXPECT_EQ(parts->body.Get(), shown->GetComponent<TolvaEngine::Rigidbody2D>().Get());
    EXPECT_EQ(m_Hub->stage->get_transform()->get_childCount(), 1);

    // The push, read back from one physics step: leftward and no more than the largest draw.
    ::Rigidbody2D* body = ShowcaseNativeBody(released->body);
    // A force shows in the velocity only after a step. An assertion is used because the figures
    // below mean nothing if the step did not run.
    ASSERT_TRUE(GetPhysicsManager2D()->Simulate(0.02f));
    const float mass = body->GetBody()->GetMass();
    const float inertia = body->GetBody()->GetInertia();
    // One step from rest gives v = F * dt / m, so F = v * m / dt. For a mass of 1, a velocity of
    // -40 gives 40 / 0.02 = 2000, the upper limit. The minus sign makes a leftward push positive.
    const float force = -body->GetVelocity().x * mass / 0.02f;
    // The engine body's angular velocity is in degrees per second.
    const float torque = body->GetAngularVelocity() * (3.14159265f / 180.0f) * inertia / 0.02f;
    // The lower bound lets a push of zero pass, with a little room for rounding. The torque is
    // checked by size alone, since the spin may go either way.
    EXPECT_GE(force, -1e-3f);
    EXPECT_LE(force, 2000.0f * 1.001f);
    EXPECT_LE(std::abs(torque), 1000.0f * 1.001f);
}

// With a rack entry selected, both lines come from that entry and the item's own are ignored: in
// the fourth row the item has "Rare" and its flag, but the tag is "-". A tag line comes before the
// flag. The flag reads "NEW" for the item itself and "BEST" for a rack entry.
TEST_F(ShowcaseTest, TheNameAndTagLinesTable)
{
    enum RackEntry
    {
        kNoRackEntry,
        kPlainEntry,
        kFlaggedEntry,
        kTaggedEntry
    };
    const struct
    {
        const char* name;
        const char* tagLine;
        bool flagged;
        RackEntry entry;
        const char* tag;
        const char* shownName;
    } rows[] = {
        {"own tag line", "Rare", true, kNoRackEntry, "Rare", "Item"},
        {"flagged", nullptr, true, kNoRackEntry, "NEW", "Item"},
        {"plain", nullptr, false, kNoRackEntry, "-", "Item"},
        {"rack entry, plain", "Rare", true, kPlainEntry, "-", "Entry"},
        {"rack entry, flagged", nullptr, false, kFlaggedEntry, "BEST", "Entry"},
        {"rack entry, tag line", nullptr, false, kTaggedEntry, "Top", "Entry"},
    };
    // One rack component serves all the rows. Each row replaces its items, because adding a second
    // component would leave two racks on the object.
    Ref<ItemRack> rack = GiveRack(m_Hub->rack, {});
    TraceEachCase(rows, [&](const auto& row) {
        Ref<HubItem> item = NewShowcaseItem(row.name, 1);
        item->displayName = Str("Item");
        item->tagLine = row.tagLine == nullptr ? nullptr : Str(row.tagLine);
        item->flagged = row.flagged;
        if (row.entry == kNoRackEntry)
            rack->items = Refs::New(0);
        else
        {
            Ref<HubItem> entry = NewShowcaseItem("Entry", 1);
            entry->displayName = Str("Entry");
            entry->flagged = row.entry == kFlaggedEntry;
            entry->tagLine = row.entry == kTaggedEntry ? Str("Top") : nullptr;
            // The entry stands at index 1 behind an object that is no item, so code that ignored
            // the selected index would not find "Entry".
            rack->items = Refs::New(2);
            (*rack->items)[0] = NewGameObject("Other");
            (*rack->items)[1] = entry->get_gameObject();
            rack->selectedIndex = 1;
        }
        Show(item);
        EXPECT_EQ(ShowcaseText(m_Hub->itemTagText), row.tag);
        EXPECT_EQ(ShowcaseText(m_Hub->itemNameText), row.shownName);
    });
}

// A rack with a single item has nothing to choose between, so the call changes neither the
// selection nor the index and stands no piece.
TEST_F(ShowcaseTest, SelectRackItemNeedsTwoItemsTable)
{
    const struct
    {
        const char* name;
        int32_t items;
        int32_t index;
        bool shows;
    } rows[] = {
        {"one item", 1, 0, false},
        {"two items, the second", 2, 1, true},
        {"three items, the first", 3, 0, true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        std::vector<Ref<GameObject>> items;
        for (int32_t i = 0; i < row.items; ++i)
            items.push_back(NewShowcaseItem("RackItem", i + 1)->get_gameObject());
        Ref<GameObject> rackObject = NewGameObject("Stand");
        Ref<ItemRack> rack = GiveRack(rackObject, items);
        // -1 is no row's index, so picking index 0 is still visible as a change.
        rack->selectedIndex = -1;
        m_Hub->rack = rackObject;
        m_Hub->selectedItem = nullptr;
        // Cleared so that a piece from the row before does not count as one stood by this row.
        m_Hub->spawnedPiece = nullptr;
        m_Hub->SelectRackItem(row.index);
        EXPECT_EQ(m_Hub->selectedItem.Get(), row.shows ? items[size_t(row.index)].Get() : nullptr);
        EXPECT_EQ(rack->selectedIndex, row.shows ? row.index : -1);
        EXPECT_EQ(m_Hub->spawnedPiece != nullptr, row.shows);
    });
}

// A ready linked rack with the hub's rack unlocked gives a green marker; one that is not ready,
// with the hub's rack locked, gives a gray one. The picked item's sprite shows and the use button
// is pressable in both.
TEST_F(ShowcaseTest, ALinkedRackTintsTheMarkerAndShowsItsPickTable)
{
    const struct
    {
        bool ready;
        bool locked;
        Color marker;
    } rows[] = {
        {true, false, Color::get_green()},
        {false, true, Color::get_gray()},
    };
    Ref<ItemRack> rack = GiveRack(m_Hub->rack, {});
    for (const auto& row : rows)
    {
        Ref<HubItem> picked = NewShowcaseItem("Picked", 2);
        // The pick is at index 1, after an object without an item, so the image has to follow the
        // linked rack's selected index.
        Ref<ItemRack> linked = GiveRack(NewGameObject("Linked"), {NewGameObject("Spare"), picked->get_gameObject()});
        linked->selectedIndex = 1;
        linked->ready = row.ready;
        rack->locked = row.locked;
        Ref<HubItem> item = NewShowcaseItem("Linking", 3);
        item->linkedRack = linked;
        // Black is neither of the expected colours, so a tint left by the row before cannot pass
        // for this row's.
        m_Hub->linkMarker->set_color(Color::get_black());
        Show(item);
        const std::string what = row.ready ? "ready" : "not ready";
        EXPECT_EQ(rack->linkedRack.Get(), linked.Get()) << what;
        ExpectShowcaseColour(m_Hub->linkMarker->get_color(), row.marker, what);
        EXPECT_EQ(m_Hub->linkImage->get_sprite().Get(), picked->pieceSprite.Get()) << what;
        EXPECT_TRUE(m_Hub->useButton->GetComponent<TolvaEngine::UI::Button>()->get_interactable()) << what;
    }
    // Below the rack's level the line is greyed, and the typing that starts at once turns it green.
    rack->requiredLevel = m_Flow->progressLevel + 1;
    Show(NewShowcaseItem("Unlinked", 1));
    // The last row left a link on the rack. An item without one must clear it, or the rack would
    // go on pointing at the earlier item's link.
    EXPECT_EQ(rack->linkedRack.Get(), nullptr);
    ExpectShowcaseColour(m_Hub->dialogueText->get_color(), Color::get_green(), "dialogue");
}

// True plays a state only when the guide is in Typing, and false only when it is in Rest. The
// other two pairs leave the animator as it is.
TEST_F(ShowcaseTest, SetGuideTalkingFromEachStateTable)
{
    const struct
    {
        const char* from;
        bool talking;
        const char* plays;   // nullptr for nothing
    } rows[] = {
        {"Rest", true, nullptr},
        {"Rest", false, "FromRest"},
        {"Typing", true, "Wake"},
        {"Typing", false, nullptr},
    };
    for (const auto& row : rows)
    {
        m_Hub->guideAnimator->Play(Hash(row.from));
        // Taken after the Play that puts the guide in its starting state, so that the list below
        // holds what SetGuideTalking itself played.
        const size_t mark = PlayedStates().size();
        m_Hub->SetGuideTalking(row.talking);
        std::vector<int32_t> expected;
        if (row.plays != nullptr)
            expected.push_back(Hash(row.plays));
        EXPECT_EQ(StatesOf(m_Hub->guideAnimator, mark), expected) << row.from << " " << row.talking;
    }
}

// A hidden bubble is placed at its target at once, while one already shown glides there. For a
// target x of 16, the first frame of the glide covers 0.04 of the way from 0, which is 0.64.
TEST_F(ShowcaseTest, TheBubbleMovesNextToTheRackTable)
{
    const struct
    {
        const char* name;
        bool active;
        Vector3 start;
        float firstX;   // after the first frame
        float rackZ;
    } rows[] = {
        {"hidden: placed at once", false, Vector3(0, 0, 0), 16.0f, 0.0f},
        {"shown at the origin", true, Vector3(0, 0, 0), 16.0f * 0.04f, 0.0f},
        {"a rack in front of the stage: the bubble stays at depth 0", false, Vector3(0, 0, 0), 16.0f, -5.0f},
    };
    TraceEachCase(rows, [&](const auto& row) {
        m_Hub->rack->get_transform()->set_position(Vector3(10.0f, 20.0f, row.rackZ));
        // The showing turns the bubble on, so its state and position are set again for each row.
        m_Hub->bubble->SetActive(row.active);
        m_Hub->bubble->get_transform()->set_position(row.start);
        Show(NewShowcaseItem(row.name, 1));
        EXPECT_TRUE(m_Hub->bubble->get_activeSelf());
        EXPECT_NEAR(m_Hub->bubble->get_transform()->get_position().x, row.firstX, 1e-4f);
        // Long enough for the glide to arrive. The rows placed at once must still be at the same
        // point afterwards.
        RunFor(0.54f);
        const Vector3 at = m_Hub->bubble->get_transform()->get_position();
        EXPECT_NEAR(at.x, 16.0f, 1e-4f);
        EXPECT_NEAR(at.y, 34.0f, 1e-4f);
        EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    });
}

// The value line shows the item's number, a level's time limit; an item without one (the
// closing scene, which has no limit) hides the line, a number shown before it included, and the
// next numbered item shows it again.
TEST_F(ShowcaseTest, TheValueLineShowsTheItemsNumberOrNothingTable)
{
    // The order of the rows matters, since the same hub goes through them: the second row hides
    // the line that the first turned on, and the third must turn it on again.
    const struct
    {
        const char* name;
        int32_t number;
        const char* shown;
        bool lineOn;
    } rows[] = {
        {"a level's limit", 45, "45", true},
        {"no limit after a limit", 0, "", false},
        {"a limit after none", 150, "150", true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<HubItem> item = NewShowcaseItem(row.name, 2);
        // Replaces the 20 that the helper derives from stat 2.
        item->shownNumber = row.number;
        Show(item);
        EXPECT_EQ(ShowcaseText(m_Hub->valueText), row.shown);
        EXPECT_EQ(m_Hub->valueText->get_gameObject()->get_activeSelf(), row.lineOn);
        // Forgotten here so that the next row's showing has no old piece to release.
        m_Hub->spawnedPiece = nullptr;
    });
}

// The typed line is "> " followed by the description, so "abc" makes five characters. The first is
// typed inside the showing and the others one a frame. The frame after the last character ends the
// typing.
TEST_F(ShowcaseTest, TheLineIsTypedOneCharacterAFrame)
{
    m_Hub->guideAnimator->Play(Hash("Rest"));
    const size_t mark = PlayedStates().size();
    Show(NewShowcaseItem("Typed", 3, "abc"));
    EXPECT_EQ(ShowcaseText(m_Hub->valueText), "30");
    std::vector<std::string> frames{ShowcaseText(m_Hub->dialogueText)};
    EXPECT_TRUE(m_Hub->typing);
    EXPECT_TRUE(Talking());
    EXPECT_EQ(StatesOf(m_Hub->guideAnimator, mark), std::vector<int32_t>{Hash("FromRest")});
    ExpectShowcaseColour(m_Hub->dialogueText->get_color(), Color::get_green(), "typed colour");
    for (int frame = 0; frame < 5; ++frame)
    {
        // Checked before each step, so the line may be marked done in the fifth step and no
        // sooner.
        EXPECT_FALSE(m_Hub->dialogueDone) << frame;
        Step();
        frames.push_back(ShowcaseText(m_Hub->dialogueText));
    }
    // The cursor joins from the third character on. The text is the same in the last two frames,
    // because the last one adds no character and only finishes.
    EXPECT_EQ(frames, (std::vector<std::string>{">", "> ", "> a_", "> ab_", "> abc_", "> abc_"}));
    EXPECT_EQ(TypedSounds(), 5u);
    EXPECT_TRUE(m_Hub->dialogueDone);
    EXPECT_TRUE(m_Hub->cursorShown);
    EXPECT_FALSE(m_Hub->typing);
    EXPECT_FALSE(Talking());
    EXPECT_EQ(StatesOf(m_Hub->guideAnimator, mark), (std::vector<int32_t>{Hash("FromRest"), Hash("TypingEnd")}));
    // The stored line has no cursor; the underscore belongs to the displayed text alone.
    EXPECT_EQ(m_Hub->dialogueLine->ToUtf8(), "> abc");
}

// The starting state chooses the animation: from Rest the guide plays "FromRest", as in the test
// above, and from "Wake" it goes straight to "Typing".
TEST_F(ShowcaseTest, AGuideAwayFromRestTypesFromItsTypingState)
{
    m_Hub->guideAnimator->Play(Hash("Wake"));
    const size_t mark = PlayedStates().size();
    Show(NewShowcaseItem("Typed", 3, "ab"));
    EXPECT_EQ(StatesOf(m_Hub->guideAnimator, mark), std::vector<int32_t>{Hash("Typing")});
}

TEST_F(ShowcaseTest, AnItemWithoutItsComponentOrAnIndexOffTheRackRaises)
{
    // Shown, an object that is no item stops the showing before the meter and the line.
    m_Hub->selectedItem = NewGameObject("NotAnItem");
    EXPECT_EQ(EngineTests::Catch([&] { m_Hub->ShowSelectedItem(); }).className, "System.NullReferenceException");
    // No meter change, no piece and no typing: the missing component has to raise before the
    // showing has altered any of them.
    EXPECT_TRUE(m_Values.empty());
    EXPECT_EQ(m_Hub->spawnedPiece, nullptr);
    EXPECT_FALSE(m_Hub->typing);

    // Picked off the end of a rack, nothing is selected.
    std::vector<Ref<GameObject>> items{NewShowcaseItem("First", 1)->get_gameObject(), NewShowcaseItem("Second", 2)->get_gameObject()};
    // Two items are used because a shorter rack is turned away before its index matters, and then
    // nothing would be raised.
    Ref<GameObject> rackObject = NewGameObject("Stand");
    Ref<ItemRack> rack = GiveRack(rackObject, items);
    rack->selectedIndex = 0;
    m_Hub->rack = rackObject;
    m_Hub->selectedItem = nullptr;
    // One past the end and one before the start. The exception must come before the selection or
    // the rack's index is written, so both keep their values.
    for (int32_t index : {2, -1})
    {
        EXPECT_EQ(EngineTests::Catch([&] { m_Hub->SelectRackItem(index); }).className, "System.IndexOutOfRangeException") << index;
        EXPECT_EQ(m_Hub->selectedItem, nullptr) << index;
        EXPECT_EQ(rack->selectedIndex, 0) << index;
    }
}

// Showing a second item while the first line is still being typed writes the first line out in
// full and then starts the new one.
TEST_F(ShowcaseTest, ASecondItemCompletesTheLineBeingTyped)
{
    Show(NewShowcaseItem("First", 3, "abcdef"));
    Step();
    Step();
    ASSERT_TRUE(m_Hub->typing);
    // Emptied so that the front entry is the first meter change of the second showing, which comes
    // before the new line's first character.
    m_TextAtMeter.clear();
    Show(NewShowcaseItem("Second", 2, "xy"));
    ASSERT_FALSE(m_TextAtMeter.empty());
    EXPECT_EQ(m_TextAtMeter.front(), "> abcdef") << "the first line, whole, before the new one starts";
    for (int frame = 0; frame < 8; ++frame)
        Step();
    EXPECT_EQ(ShowcaseText(m_Hub->dialogueText), "> xy_");
    // Three characters of the first line were typed, one in the showing and two in the steps. The
    // second line, "> xy", has four. The rest of the first line is filled in without sounds.
    EXPECT_EQ(TypedSounds(), 3u + 4u);
}

TEST_F(ShowcaseTest, TheCursorBlinksEveryHalfSecondTable)
{
    const struct
    {
        const char* description;
        const char* typed;
        const char* firstBlink;
        const char* secondBlink;
    } rows[] = {
        {"abc", "> abc_", "> abc", "> abc_"},
        // Two characters end without the cursor while it counts as shown.
        {"", "> ", ">", ">_"},
    };
    for (const auto& row : rows)
    {
        Show(NewShowcaseItem("Blinking", 1, row.description));
        while (m_Hub->typing)
            Step();
        // Starts the half second here, so that the time spent typing does not shift the first
        // blink.
        m_Hub->lastBlink = TestTime::Now();
        EXPECT_EQ(ShowcaseText(m_Hub->dialogueText), row.typed) << row.description;
        std::vector<std::pair<float, std::string>> changes;
        std::string last = ShowcaseText(m_Hub->dialogueText);
        const float from = TestTime::Now();
        // 1.1 seconds hold the blinks at 0.5 and 1.0 but not a third at 1.5, so exactly two
        // changes are expected.
        while (TestTime::Now() < from + 1.1f)
        {
            Step();
            m_Hub->Update();
            if (ShowcaseText(m_Hub->dialogueText) != last)
            {
                last = ShowcaseText(m_Hub->dialogueText);
                changes.emplace_back(TestTime::Now() - from, last);
            }
        }
        ASSERT_EQ(changes.size(), 2u) << row.description;
        EXPECT_EQ(changes[0].second, row.firstBlink);
        EXPECT_EQ(changes[1].second, row.secondBlink);
        // A blink can show only on a frame, so it may come up to one 0.02 second frame late. The
        // tolerance is just above that.
        EXPECT_NEAR(changes[0].first, 0.5f, 0.021f) << row.description;
        EXPECT_NEAR(changes[1].first - changes[0].first, 0.5f, 0.021f) << row.description;
    }
}

// The hub is destroyed from inside its own showing, during the first meter step. The showing has
// to notice this when the event returns and go no further.
TEST_F(ShowcaseTest, AMeterListenerThatRemovesTheHubEndsTheShowing)
{
    // Added after the listener from set-up, which therefore still records the one value before the
    // hub goes.
    m_Hub->meter->get_onValueChanged()->AddListener(TolvaEngine::Events::EventCallback1<float>::New(
        [this](float) { TolvaEngine::Object::DestroyImmediate(m_Hub->get_gameObject()); }));
    Ref<HubItem> item = NewShowcaseItem("Gone", 3);
    // Counted before the showing and includes the prefab, so an equal count afterwards means that
    // no copy was made.
    const int before = ShowcasePieces();
    const size_t errors = Errors().size();
    Show(item);
    EXPECT_EQ(ShowcasePieces(), before) << "no piece once the hub is gone";
    // Gives a coroutine that outlived the hub the chance to run and show itself as a further value
    // or an error.
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ(m_Values.size(), 1u) << "the spring ends with the hub";
    EXPECT_EQ(Errors().size(), errors);
}

// Picking an item: what a tap does by the item's state, the selection and the rack's log.
TEST_F(ShowcaseTest, PickingAnItemTable)
{
    // The first three cases must leave everything as it was. The last two are picked, and differ
    // in whether the item's parent is the hub's rack.
    enum PickCase
    {
        kNotSelectable,
        kShowcaseTabOff,
        kAlreadySelected,
        kFromTheRack,
        kFromElsewhere,
    };
    const struct
    {
        const char* name;
        PickCase pick;
        bool picked;
        bool logged;
    } rows[] = {
        {"not selectable", kNotSelectable, false, false},
        {"showcase tab off", kShowcaseTabOff, false, false},
        {"already selected", kAlreadySelected, false, false},
        {"an item of the rack", kFromTheRack, true, false},
        {"an item elsewhere", kFromElsewhere, true, true},
    };
    // The rack lines logged so far: "<rack> -> <parent of the picked item>".
    auto RackLines = [] {
        // Other lines may be logged at the same level, so they are filtered by the arrow and
        // compared by how many were added.
        std::vector<std::string> lines;
        for (const std::string& line : Logged(3))
            if (line.find(" -> ") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    int row = 0;
    TraceEachCase(rows, [&](const auto& r) {
        // A number for each row keeps the object names distinct, so the log line expected in one
        // row cannot match one from another.
        const std::string tag = std::to_string(row++);
        // Each row gets a rack of its own, because a pick from elsewhere makes the hub's rack the
        // picked item.
        Ref<GameObject> rack = m_Hub->rack = NewGameObject(("Rack" + tag).c_str());
        Ref<GameObject> shelf = NewGameObject(("Shelf" + tag).c_str());
        Ref<HubItem> old = NewShowcaseItem(("Old" + tag).c_str(), 1);
        Ref<HubItem> item = NewShowcaseItem(("New" + tag).c_str(), 2);
        for (const Ref<HubItem>& each : {old, item})
        {
            // Pick works through the item's hub and looks at its selectable object, so both are
            // set by hand. The "not selectable" case then clears the second.
            each->hub = m_Hub;
            each->selectable = each->get_gameObject();
        }
        old->get_transform()->SetParent(rack->get_transform(), false);
        item->get_transform()->SetParent((r.pick == kFromElsewhere ? shelf : rack)->get_transform(), false);
        (*m_Hub->tabButtons)[2]->set_interactable(r.pick != kShowcaseTabOff);
        if (r.pick == kNotSelectable)
            item->selectable = nullptr;
        m_Hub->selectedItem = (r.pick == kAlreadySelected ? item : old)->get_gameObject();
        const size_t played = PlayedStates().size();
        const size_t logged = RackLines().size();

        // Everything checked below has to come from this one call: the selection, the two
        // animations, the showcase and the log.
        item->Pick();

        // The selected item is the new one if it was picked or was already selected, and the old
        // one otherwise.
        EXPECT_EQ(m_Hub->selectedItem.Get(), (r.picked ? item : r.pick == kAlreadySelected ? item : old)->get_gameObject().Get());
        EXPECT_EQ(StatesOf(old->animator, played), r.picked ? std::vector<int32_t>{Hash("Deselect")} : std::vector<int32_t>{});
        EXPECT_EQ(StatesOf(item->animator, played), r.picked ? std::vector<int32_t>{Hash("Select")} : std::vector<int32_t>{});
        // The showcase counts as updated when a piece stands on the stage and the value line reads
        // "20", ten times the new item's stat of 2. The old item has stat 1 and would read "10".
        EXPECT_EQ(m_Hub->spawnedPiece != nullptr && m_Hub->spawnedPiece->get_transform()->get_parent() == m_Hub->stage->get_transform() &&
                      ShowcaseText(m_Hub->valueText) == "20",
                  r.picked)
            << "the showcase shows the picked item";
        const std::vector<std::string> lines = RackLines();
        if (r.logged)
        {
            // Asserted before back() is used, which needs a line to be there.
            ASSERT_EQ(lines.size(), logged + 1);
            EXPECT_EQ(lines.back(), "Rack" + tag + " -> Shelf" + tag);
            EXPECT_EQ(m_Hub->rack.Get(), item->get_gameObject().Get()) << "the rack becomes the picked item";
        }
        else
        {
            EXPECT_EQ(lines.size(), logged);
            EXPECT_EQ(m_Hub->rack.Get(), rack.Get());
        }
        // The piece and the value line are cleared so that a "20" left from this row cannot make
        // the next one look picked.
        m_Hub->spawnedPiece = nullptr;
        m_Hub->valueText->set_text(Str(""));
    });
}
} // namespace GameTests
