// The sound relay and the idle variation, the sprite group, the tile grid and the pixel snap in
// this process. Animator state changes and sorting layer names are recorded by stand-in
// natives; the one-shot sounds by the game world's.
#include "GameTestWorld.h"

#include <map>
#include <string>

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/level/IdleVariation.h"
#include "game/level/PixelSnap.h"
#include "game/level/SoundRelay.h"
#include "game/level/SpriteGroup.h"
#include "game/level/TileGrid.h"
#include "game/util/GameText.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Component;
using TolvaEngine::GameObject;
using TolvaEngine::SpriteRenderer;

// The sorting layer names the renderers were given.
std::map<System::Object*, std::string> gSortingLayers;
// Takes the place of the native setter, so the test sees what each renderer was given. The map is
// keyed by the renderer: a second call for the same one overwrites its entry, and the number of
// entries is the number of different renderers set.
void RecordSortingLayerName(System::Object* renderer, System::Object* name)
{
    gSortingLayers[renderer] = Text(Ref<System::String>::FromObject(name));
}

// The cast to void* drops the signature, so the compiler cannot check it: the recorder has to keep
// the parameters of the managed call, the renderer first and then the name.
const EngineTests::TestNatives gSoundNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Renderer::set_sortingLayerName", reinterpret_cast<void*>(&RecordSortingLayerName));
});

// Hashes with the engine's own function, because recorded plays carry a state's hash and not its
// name.
int32_t Hash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// Base for the tests of this file. It empties the recorders that live outside the fixture, so that
// counts and indexes in a test start at zero.
class DecorationTest : public GameTest
{
protected:
    void SetUp() override
    {
        // Both recorders outlive a single test. Without the two clears an entry left by an earlier
        // test would be counted here, and the sorting layer map could hold addresses of objects
        // that are gone.
        GameTest::SetUp();
        PlayedStates().clear();
        gSortingLayers.clear();
    }
    static Vector3 At(const Ref<Component>& c) { return c->get_transform()->get_position(); }
};
} // namespace

// ---- Sound relay ------------------------------------------------------------------------------
TEST_F(DecorationTest, TheRelayPlaysItsSoundsAtTheirScalesOnItsSourceAndStopsIt)
{
    Ref<GameObject> go = NewGameObject("Relay");
    Ref<TolvaEngine::AudioSource> source = go->AddComponent<TolvaEngine::AudioSource>();
    ASSERT_NE(source.Get(), nullptr);
    // The volume differs from both expected scales, so a relay that multiplied by it would show as
    // 3.0 and 0.3 below instead of 10 and 1.
    source->set_volume(0.3f);
    Ref<Game::SoundRelay> relay = go->AddComponent<Game::SoundRelay>();
    relay->loudSound = cilnat::NewObject<TolvaEngine::AudioClip>();
    relay->normalSound = cilnat::NewObject<TolvaEngine::AudioClip>();
    relay->PlayLoudSound();
    relay->PlayNormalSound();
    // Has to stop the test on a wrong count, since the next lines index both entries.
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0].clip, relay->loudSound.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 10.0f) << "passed on unchanged";
    EXPECT_EQ(OneShots()[1].clip, relay->normalSound.Get());
    EXPECT_EQ(OneShots()[1].volumeScale, 1.0f);
    // Catch gives an empty class name when the call raises nothing.
    EXPECT_EQ(EngineTests::Catch([&] { relay->StopSound(); }).className, "");

    // Without a source each call fails at the source.
    Ref<Game::SoundRelay> bare = NewGameObject("Bare")->AddComponent<Game::SoundRelay>();
    // Member pointers let one loop put all three calls to the same relay. Each has to raise on its
    // own, so a failed call must not change how the next one behaves.
    for (void (Game::SoundRelay::*call)() : {&Game::SoundRelay::PlayLoudSound, &Game::SoundRelay::PlayNormalSound, &Game::SoundRelay::StopSound})
        EXPECT_EQ(EngineTests::Catch([&] { (bare.Get()->*call)(); }).className, "System.NullReferenceException");
    // Still the two sounds of the first relay: the failing calls recorded nothing.
    EXPECT_EQ(OneShots().size(), 2u);
}

// ---- Idle variation ---------------------------------------------------------------------------
TEST_F(DecorationTest, IdleSoundsPlayOnlyOnScreenAtTheSourceVolume)
{
    Ref<GameObject> go = NewGameObject("Idler");
    Ref<TolvaEngine::AudioSource> source = go->AddComponent<TolvaEngine::AudioSource>();
    // An uncommon volume, so that the scale expected below can only have come from the source.
    source->set_volume(0.3f);
    Ref<Game::IdleVariation> idle = go->AddComponent<Game::IdleVariation>();
    Ref<TolvaEngine::AudioClip> clip = cilnat::NewObject<TolvaEngine::AudioClip>();
    // Off screen before Start: the missing source is not touched.
    EXPECT_EQ(EngineTests::Catch([&] { idle->PlaySound(clip); }).className, "");
    // Start alone does not let sounds through. The component counts as off screen until
    // OnBecameVisible is called, so the play after this line is still dropped.
    idle->Start();
    idle->PlaySound(clip);
    EXPECT_TRUE(OneShots().empty());
    idle->OnBecameVisible();
    idle->PlaySound(clip);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, clip.Get());
    EXPECT_FLOAT_EQ(OneShots()[0].volumeScale, 0.3f);
    // Going off screen closes the gate again, and the sound asked for next is dropped, not kept
    // for later: the count stays at one.
    idle->OnBecameInvisible();
    idle->PlaySound(clip);
    EXPECT_EQ(OneShots().size(), 1u);
}

// The draws are random, so no fixed sequence can be expected. The test checks what holds for any
// draw: the longest gap, one play per switch, and the strict alternation of the states.
TEST_F(DecorationTest, NextIdleSwitchesAtTheLatestAtItsFourthCallAlternatingTheStates)
{
    Ref<GameObject> go = NewGameObject("Idler");
    Ref<Game::IdleVariation> idle = go->AddComponent<Game::IdleVariation>();
    // The animator's Play is recorded: a handle standing for a live animator is enough.
    idle->animator = cilnat::NewObject<TolvaEngine::Animator>();
    idle->animator->cachedPtr = idle->animator.Get();
    // The engine's own random draws: every gap between switches is 1 to 4 calls, and over
    // many switches each of those gaps comes.
    std::map<int, int> gaps;
    // Counts the calls since the last switch, the current one included: a switch at the very next
    // call is a gap of 1.
    int sinceSwitch = 0;
    // With a switch at least every fourth call, 2000 calls give 500 switches or more, enough for
    // each of the four gaps to turn up.
    for (int call = 0; call < 2000; ++call)
    {
        // NextIdle is not asked whether it switched; a grown list of plays is the sign of it.
        const size_t before = PlayedStates().size();
        idle->NextIdle();
        ++sinceSwitch;
        if (PlayedStates().size() == before)
        {
            ASSERT_LT(sinceSwitch, 4) << "the fourth call always switches";
            continue;
        }
        // A switching call plays exactly one state, never both.
        ASSERT_EQ(PlayedStates().size(), before + 1);
        ++gaps[sinceSwitch];
        sinceSwitch = 0;
    }
    // Has to come before the loop below, because indexing the map with an absent gap would insert
    // it and raise the size. Together the two checks say that the gaps are 1, 2, 3 and 4 and
    // nothing else.
    EXPECT_EQ(gaps.size(), 4u);
    for (int gap = 1; gap <= 4; ++gap)
        EXPECT_GT(gaps[gap], 0) << gap;
    // The first switch plays the second idle state, then they alternate.
    ASSERT_GE(PlayedStates().size(), 2u);
    // Even indexes hold the second state and odd ones the first: plays 0, 1, 2 are second, first,
    // second.
    for (size_t i = 0; i < PlayedStates().size(); ++i)
        EXPECT_EQ(PlayedStates()[i].stateHash, Hash(i % 2 == 0 ? Game::Text::kSecondIdleState : Game::Text::kFirstIdleState)) << i;

    // Without an animator the switch fails there.
    Ref<Game::IdleVariation> bare = NewGameObject("Bare")->AddComponent<Game::IdleVariation>();
    std::string raised;
    // Which call switches is random, but it is the fourth at the latest, so four tries are enough.
    // Calls that do not switch raise nothing and the loop goes on.
    for (int call = 0; call < 4 && raised.empty(); ++call)
        raised = EngineTests::Catch([&] { bare->NextIdle(); }).className;
    EXPECT_EQ(raised, "System.NullReferenceException");
}

// ---- Sprite group -----------------------------------------------------------------------------
TEST_F(DecorationTest, TheGroupClampsItsSettingsAndAppliesThemToEveryPresentPart)
{
    Ref<GameObject> group = NewGameObject("Group");
    // Three different coordinates, so that the depth check at the end can tell that x and y were
    // left alone.
    group->get_transform()->set_position(Vector3(1, 2, 3));
    Ref<Game::SpriteGroup> sprites = group->AddComponent<Game::SpriteGroup>();
    EXPECT_EQ(sprites->get_Alpha(), 255);
    EXPECT_EQ(Text(sprites->get_SortingLayerName()), Game::Text::kDefaultSortingLayer);

    // Two sprites, a part without a renderer, an empty slot and a destroyed part.
    Ref<GameObject> first = NewGameObject("First"), second = NewGameObject("Second"), plain = NewGameObject("Plain");
    Ref<GameObject> gone = NewGameObject("Gone");
    Ref<SpriteRenderer> a = first->AddComponent<SpriteRenderer>(), b = second->AddComponent<SpriteRenderer>();
    ASSERT_NE(a.Get(), nullptr);
    // The channels differ from one another and between the two sprites, so a setter that wrote
    // more than the alpha would be noticed.
    a->set_color(Color(1.0f, 0.5f, 0.25f, 1.0f));
    b->set_color(Color(0.0f, 0.2f, 0.4f, 0.1f));
    // Slot 2 stays null. The second sprite sits in the last slot, behind all the parts that have
    // to be skipped, so it only changes if the walk goes on past them.
    sprites->parts = cilnat::Array<Ref<Component>>::New(5);
    (*sprites->parts)[0] = a;
    (*sprites->parts)[1] = plain->get_transform();
    (*sprites->parts)[3] = gone->get_transform();
    (*sprites->parts)[4] = b;
    // The array still refers to the destroyed part's transform, so this slot is not a plain null
    // like slot 2, and the group has to skip it all the same.
    TolvaEngine::Object::DestroyImmediate(gone);

    struct AlphaCase
    {
        int32_t set, stored;
    };
    // Values are held to 0 to 255 before use: 300 is stored as 255 and gives a sprite alpha of 1,
    // -5 is stored as 0, and 51 passes through and gives 51 / 255 = 0.2.
    for (const AlphaCase c : {AlphaCase{300, 255}, AlphaCase{-5, 0}, AlphaCase{51, 51}, AlphaCase{255, 255}})
    {
        sprites->set_Alpha(c.set);
        EXPECT_EQ(sprites->get_Alpha(), c.stored) << c.set;
        // The field itself holds the clamped value; the getter does not clamp on reading.
        EXPECT_EQ(sprites->alpha, c.stored) << c.set;
        EXPECT_FLOAT_EQ(a->get_color().a, float(c.stored) / 255.0f) << c.set;
        EXPECT_FLOAT_EQ(b->get_color().a, float(c.stored) / 255.0f) << c.set;
        EXPECT_FLOAT_EQ(a->get_color().g, 0.5f) << "the colour stays";
        EXPECT_FLOAT_EQ(b->get_color().b, 0.4f);
    }

    struct LayerCase
    {
        int32_t set, stored;
    };
    // Layers are held to 0 to 31, so 40 becomes 31 and -3 becomes 0.
    for (const LayerCase c : {LayerCase{40, 31}, LayerCase{-3, 0}, LayerCase{9, 9}})
    {
        sprites->set_Layer(c.set);
        EXPECT_EQ(sprites->get_Layer(), c.stored) << c.set;
        // The layer belongs to the object and not to its renderer, so the part without a sprite
        // gets it as well, and so does the group's own object.
        for (const Ref<GameObject>& go : {group, first, second, plain})
            EXPECT_EQ(go->get_layer(), c.stored) << c.set;
    }

    sprites->set_SortingLayerName(Str("Front"));
    EXPECT_EQ(Text(sprites->get_SortingLayerName()), "Front");
    // Comparing the whole map also proves that no other renderer was given a name.
    EXPECT_EQ(gSortingLayers, (std::map<System::Object*, std::string>{{a.Get(), "Front"}, {b.Get(), "Front"}}));

    EXPECT_EQ(sprites->get_Depth(), 3.0f);
    // The depth is the z of the group's own position, read and written there: 3 at first, then
    // -7.5 with x and y kept.
    sprites->set_Depth(-7.5f);
    EXPECT_EQ(At(sprites), Vector3(1, 2, -7.5f));

    // An empty slot is skipped, but a missing array raises.
    sprites->parts = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { sprites->set_Alpha(10); }).className, "System.NullReferenceException");
}

// ---- Tile grid --------------------------------------------------------------------------------
namespace
{
// A grid of 4 x 3 cells of 2 x 2 units whose lower left corner is at (10, 20); its one layer
// holds a tile in every cell but (2, 1).
class TileGridTest : public DecorationTest
{
protected:
    void SetUp() override
    {
        DecorationTest::SetUp();
        Ref<GameObject> go = NewGameObject("Grid");
        // With this corner the grid covers x from 10 to 18 and y from 20 to 26; the points in the
        // tests below are chosen around these limits.
        go->get_transform()->set_position(Vector3(10, 20, 0));
        grid = go->AddComponent<Game::TileGrid>();
        grid->columns = 4.0f;
        grid->rows = 3.0f;
        grid->tileWidth = 2.0f;
        grid->tileHeight = 2.0f;
        Ref<Game::TileLayer> layer = go->AddComponent<Game::TileLayer>();
        // One slot for each cell, row after row from the bottom: the index is column + row * 4.
        layer->tiles = cilnat::Array<Ref<Component>>::New(12);
        for (int32_t i = 0; i < 12; ++i)
        {
            // Index 6 is cell (2, 1); its slot stays null.
            if (i == 2 + 1 * 4)
                continue;
            tiles.push_back(NewGameObject("Tile"));
            (*layer->tiles)[i] = tiles.back()->get_transform();
        }
        grid->layers = Game::TileGrid::LayerList::New();
        grid->layers->Add(layer);
    }
    // The tile object of the cell, null for the empty one.
    GameObject* TileOf(int32_t column, int32_t row)
    {
        // Uses the same index rule as the set-up. The empty cell has to be caught before its
        // object is asked for.
        Ref<Component> tile = (*(*grid->layers)[0]->tiles)[column + row * 4];
        return tile == nullptr ? nullptr : tile->get_gameObject().Get();
    }

    Ref<Game::TileGrid> grid;
    // The 11 tiles in slot order. The empty cell has no entry, so from there on the index here is
    // one less than the slot: tiles[6] stands in slot 7.
    std::vector<Ref<GameObject>> tiles;
};
} // namespace

TEST_F(TileGridTest, PointsMapToTruncatedCellsAndOnlyCellsInsideGiveTiles)
{
    struct Case
    {
        const char* name;
        float x, y;
        float column, row;
        int32_t tileColumn, tileRow;  // -1: no tile
    };
    // The offset from the corner is divided by the tile size and cut towards zero, not floored. At
    // x = 9 that is -0.5, which becomes column 0, so points up to one cell left of or below the
    // grid still find a tile; at x = 7 it is -1.5, which becomes -1. At x = 18 it is 4, one past
    // the last column.
    const Case cases[] = {
        {"first cell", 11.0f, 21.0f, 0, 0, 0, 0},
        {"lower left corner", 10.0f, 20.0f, 0, 0, 0, 0},
        {"last cell", 17.9f, 25.9f, 3, 2, 3, 2},
        {"half a cell left", 9.0f, 21.0f, 0, 0, 0, 0},
        {"a full cell left", 8.0f, 21.0f, -1, 0, -1, -1},
        {"a cell and a half left", 7.0f, 21.0f, -1, 0, -1, -1},
        {"half a cell below", 11.0f, 19.0f, 0, 0, 0, 0},
        {"a full cell below", 11.0f, 18.0f, 0, -1, -1, -1},
        {"half a cell left of the last row", 9.0f, 25.0f, 0, 2, 0, 2},
        {"right edge", 18.0f, 21.0f, 4, 0, -1, -1},
        {"top edge", 11.0f, 26.0f, 0, 3, -1, -1},
        {"the empty cell", 15.0f, 23.0f, 2, 1, -1, -1},
    };
    TraceEachCase(cases, [&](const Case& c) {
        const Vector2 cell = grid->WorldToCell(c.x, c.y);
        EXPECT_EQ(cell.x, c.column);
        EXPECT_EQ(cell.y, c.row);
        // GetTile takes the world point and not the cell, and does the mapping itself.
        Ref<GameObject> tile = grid->GetTile(0, c.x, c.y);
        GameObject* expected = c.tileColumn < 0 ? nullptr : TileOf(c.tileColumn, c.tileRow);
        EXPECT_EQ(tile.Get(), expected);
    });
    // Layers outside the list, or no list at all.
    EXPECT_EQ(grid->GetTile(-1, 11, 21).Get(), nullptr);
    // The list has one layer, so 1 is the first index past its end.
    EXPECT_EQ(grid->GetTile(1, 11, 21).Get(), nullptr);
    EXPECT_EQ(grid->LayerCount(), 1);
    // A tile destroyed since counts as empty.
    TolvaEngine::Object::DestroyImmediate(tiles[0]);
    // Cell (0, 0), whose slot still refers to the destroyed tile.
    EXPECT_EQ(grid->GetTile(0, 11, 21).Get(), nullptr);
    grid->layers = nullptr;
    // Asks for cell (1, 0), whose tile is alive, so the null can only come from the missing list.
    EXPECT_EQ(grid->GetTile(0, 13, 21).Get(), nullptr);
    EXPECT_EQ(grid->LayerCount(), 0);
}

TEST_F(TileGridTest, ContainsTakesTheEdgesAndTheOtherQueriesMeasureTheGrid)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // Both far edges count as inside, although GetTile finds no cell at x = 18 or y = 26. A point
    // that passes Contains may therefore still have no tile.
    const Case cases[] = {{10, 20, true}, {18, 26, true}, {18, 21, true}, {11, 26, true},
                          {18.01f, 21, false}, {9.99f, 21, false}, {11, 26.01f, false}, {11, 19.99f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(grid->Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;

    const TolvaEngine::Rect bounds = grid->Bounds();
    EXPECT_EQ(bounds.get_x(), 10.0f);
    // The rectangle starts at the top edge, 20 + 3 * 2 = 26, while its height stays positive, so y
    // + height is not an edge of the grid.
    EXPECT_EQ(bounds.get_y(), 26.0f) << "the top";
    EXPECT_EQ(bounds.get_width(), 8.0f);
    EXPECT_EQ(bounds.get_height(), 6.0f);
    // Gives the centre of the cell: 10 + 1 * 2 + 1 = 13 and 20 + 2 * 2 + 1 = 25.
    EXPECT_EQ(grid->CellToWorld(1, 2), Vector2(13, 25));
    // Each index is held between 0 and the last column or row, so 7 becomes 2; the next line shows
    // that a fraction is dropped.
    EXPECT_EQ(grid->ClampCell(-3, 7), Vector2(0, 2));
    EXPECT_EQ(grid->ClampCell(2.7f, 1.2f), Vector2(2, 1));

    // A layer with fewer tiles than cells fails at a cell beyond them; one without tiles at them.
    (*grid->layers)[0]->tiles = cilnat::Array<Ref<Component>>::New(5);
    EXPECT_EQ(grid->GetTile(0, 11, 21).Get(), nullptr) << "cell 0: an empty slot";
    // The point lies in cell (3, 2), index 11, which is inside the grid but past the five slots.
    EXPECT_EQ(EngineTests::Catch([&] { grid->GetTile(0, 17, 25); }).className, "System.IndexOutOfRangeException");
    (*grid->layers)[0]->tiles = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { grid->GetTile(0, 11, 21); }).className, "System.NullReferenceException");
}

// ---- Pixel snap -------------------------------------------------------------------------------
TEST_F(DecorationTest, PixelSnapFloorsOntoWholeOrHalfUnitsByTheSnapSize)
{
    struct Case
    {
        Vector2 size;
        Vector3 from, to;
    };
    // Each axis goes by its own size. An even size floors: 3.7 becomes 3 and -1.2 becomes -2. An
    // odd size lands on a half: with 1, 3.7 becomes 3.5 and -1.2 becomes -1.5; with 3, 3.7 becomes
    // 4.5. A whole 5.0 also moves, to 5.5. The z is floored whatever the size.
    const Case cases[] = {
        {Vector2(1, 1), Vector3(3.7f, -1.2f, 0.6f), Vector3(3.5f, -1.5f, 0.0f)},
        {Vector2(2, 2), Vector3(3.7f, -1.2f, -0.6f), Vector3(3.0f, -2.0f, -1.0f)},
        {Vector2(3, 2), Vector3(3.7f, -1.2f, 2.0f), Vector3(4.5f, -2.0f, 2.0f)},
        {Vector2(1, 1), Vector3(5.0f, 6.0f, 0.0f), Vector3(5.5f, 6.5f, 0.0f)},
    };
    Ref<GameObject> go = NewGameObject("Snapped");
    Ref<Game::PixelSnap> snap = go->AddComponent<Game::PixelSnap>();
    EXPECT_EQ(snap->snapSize, Vector2(1, 1));
    for (const Case& c : cases)
    {
        snap->SetSnapSize(c.size);
        // Update moves the object itself, so the start position has to be set anew for each case.
        go->get_transform()->set_position(c.from);
        snap->Update();
        // Exact comparison is fine here, because multiples of one half have no rounding error in a
        // float.
        EXPECT_EQ(At(snap), c.to) << c.size.x << " x " << c.size.y << " from " << c.from.x << ", " << c.from.y;
    }
}
} // namespace GameTests
