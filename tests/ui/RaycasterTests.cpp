// Raycasters: the physics raycasters' camera, mask, ray length and hit order, their silence
// without physics, and the graphic raycaster over real canvases: overlay hits, depth order,
// the raycast flag, reversed graphics, the viewport and display tests.
#include "EventTestKit.h"

#include <gc.h>

#include <cmath>
#include <string_view>

#include "api/rendering/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "support/LogCapture.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/events/GraphicRaycaster.h"
#include "ui/events/PhysicsRaycasters.h"

namespace UITests
{
namespace
{
using Names = std::vector<std::string>;

// Stand-ins for the 3D and 2D all-hits queries, bound into the shared cache by a test.
struct FakeQueries
{
    // The queries are plain function pointers without an object behind them, so their counts and
    // hits have to be static. They outlive a test, which is why the fixture resets them in SetUp.
    static int32_t& Calls3D()
    {
        static int32_t calls = 0;
        return calls;
    }
    static int32_t& Calls2D()
    {
        static int32_t calls = 0;
        return calls;
    }
    // Holds the length passed to the latest 3D query. SetUp does not reset it, so read it only
    // after a query has run in the same test.
    static float& LastDistance()
    {
        static float distance = 0.0f;
        return distance;
    }
    static std::vector<RaycastHit>& Hits()
    {
        static std::vector<RaycastHit> hits;
        return hits;
    }
    // Ignores the ray and the mask and returns the prepared hits in the order they were added. Any
    // sorting or filtering a test sees was therefore done by the raycaster. The cache holds the
    // address as an untyped pointer, so the compiler cannot check that this signature fits the
    // call.
    static Ref<PhysicsQueryCache::Hits3D> All3D(TolvaEngine::Ray, float maxDistance, int32_t)
    {
        ++Calls3D();
        LastDistance() = maxDistance;
        Ref<PhysicsQueryCache::Hits3D> hits = PhysicsQueryCache::Hits3D::New(int32_t(Hits().size()));
        for (size_t i = 0; i < Hits().size(); ++i)
            (*hits)[int32_t(i)] = Hits()[i];
        return hits;
    }
    static std::vector<RaycastHit2D>& Hits2D()
    {
        static std::vector<RaycastHit2D> hits;
        return hits;
    }
    static Ref<PhysicsQueryCache::Hits2D> All2D(TolvaEngine::Ray, float, int32_t)
    {
        // Unlike the 3D query, this one keeps no distance; tests can only count its calls.
        ++Calls2D();
        Ref<PhysicsQueryCache::Hits2D> hits = PhysicsQueryCache::Hits2D::New(int32_t(Hits2D().size()));
        for (size_t i = 0; i < Hits2D().size(); ++i)
            (*hits)[int32_t(i)] = Hits2D()[i];
        return hits;
    }
};

// Gives each test an event system, a pointer record and an empty result list, and guards the
// process-wide query cache. SetUp saves all six query pointers and TearDown writes them back, so a
// test may bind fakes or clear the slots without affecting later tests. A query slot added to the
// cache needs a saved copy here too.
class RaycasterTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_shared();
        m_Saved3D = cache->m_AllHits3D;
        m_Saved2D = cache->m_AllHits2D;
        m_SavedSingle3D = cache->m_SingleRay3D;
        m_SavedSingle2D = cache->m_SingleRay2D;
        m_SavedInto2D = cache->m_AllHitsInto2D;
        m_SavedInto3D = cache->m_AllHitsInto3D;
        FakeQueries::Calls3D() = 0;
        FakeQueries::Calls2D() = 0;
        FakeQueries::Hits().clear();
        FakeQueries::Hits2D().clear();
        // The record is made from the system, so the system has to exist first.
        system = NewSystem();
        record = PointerEventInfo::New(system);
        results = EventSystem::ResultList::New();
    }
    void TearDown() override
    {
        Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_shared();
        cache->m_AllHits3D = m_Saved3D;
        cache->m_AllHits2D = m_Saved2D;
        cache->m_SingleRay3D = m_SavedSingle3D;
        cache->m_SingleRay2D = m_SavedSingle2D;
        cache->m_AllHitsInto2D = m_SavedInto2D;
        cache->m_AllHitsInto3D = m_SavedInto3D;
        FakeQueries::Hits().clear();
        FakeQueries::Hits2D().clear();
        EventTest::TearDown();
    }
    // Binds both the all-hits and the single-ray slots, and leaves the two buffer-filling slots as
    // they were. A test that limits the number of hits binds that slot itself.
    void UseFakeQueries()
    {
        PhysicsQueryCache::get_shared()->m_AllHits3D = reinterpret_cast<void*>(&FakeQueries::All3D);
        PhysicsQueryCache::get_shared()->m_AllHits2D = reinterpret_cast<void*>(&FakeQueries::All2D);
        // The single-ray queries are only tested for, never called: any function marks them bound.
        PhysicsQueryCache::get_shared()->m_SingleRay3D = reinterpret_cast<void*>(&FakeQueries::All3D);
        PhysicsQueryCache::get_shared()->m_SingleRay2D = reinterpret_cast<void*>(&FakeQueries::All2D);
    }
    // Graphics drawn by the overlay canvas get their depths in the canvas's batch update.
    static void DrawCanvases() { ::UI::UpdateAllCanvasBatches(); }
    // Names the hit objects in list order, so a comparison checks the order as well as the set.
    // Each entry must have an object; the blank results some tests add first do not.
    std::vector<std::string> HitNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < results->Count(); ++i)
            names.push_back(Text((*results)[i].get_gameObject()->get_name()));
        return names;
    }

    Ref<EventSystem> system;
    Ref<PointerEventInfo> record;
    Ref<EventSystem::ResultList> results;

private:
    void* m_Saved3D = nullptr;
    void* m_Saved2D = nullptr;
    void* m_SavedSingle3D = nullptr;
    void* m_SavedSingle2D = nullptr;
    void* m_SavedInto2D = nullptr;
    void* m_SavedInto3D = nullptr;
};

TEST_F(RaycasterTest, WithoutPhysicsNativesTheQueriesStayUnboundAndNothingIsHit)
{
    // A cache of its own, so that binding with a lookup that finds nothing leaves the shared one
    // alone.
    Ref<PhysicsQueryCache> fresh = cilnat::NewObject<PhysicsQueryCache>();
    fresh->BindQueries([](const char*) -> void* { return nullptr; });
    EXPECT_EQ(fresh->singleRay3D(), nullptr);
    EXPECT_EQ(fresh->allHits3D(), nullptr);
    EXPECT_EQ(fresh->singleRay2D(), nullptr);
    EXPECT_EQ(fresh->allHits2D(), nullptr);
    EXPECT_EQ(fresh->allHitsInto2D(), nullptr);
    EXPECT_EQ(fresh->allHitsInto3D(), nullptr);

    // The shared cache as a build without physics has it.
    Ref<PhysicsQueryCache> shared = PhysicsQueryCache::get_shared();
    // The raycasters read the shared cache, so its slots have to be emptied as well; TearDown
    // restores them.
    shared->m_SingleRay3D = shared->m_AllHits3D = shared->m_SingleRay2D = shared->m_AllHits2D = nullptr;
    shared->m_AllHitsInto2D = shared->m_AllHitsInto3D = nullptr;
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<PhysicsRaycaster> raycaster3D = Add<PhysicsRaycaster>(camera->get_transform());
    Ref<Physics2DRaycaster> raycaster2D = Add<Physics2DRaycaster>(camera->get_transform());
    // A limit of 4 sends the raycaster to the buffer-filling query and a limit of 0 to the
    // all-hits query. Both paths have to cope with a missing function.
    raycaster3D->set_maxHits(4);
    record->position = Vector2(100.0f, 100.0f);
    raycaster3D->Raycast(record, results);
    raycaster3D->set_maxHits(0);
    raycaster3D->Raycast(record, results);
    raycaster2D->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0);
    EXPECT_TRUE(Record().loggedExceptions.empty());
}

TEST_F(RaycasterTest, TheBufferFillingQueriesAreBoundWithTheAllHitsQueries)
{
    Ref<PhysicsQueryCache> fresh = cilnat::NewObject<PhysicsQueryCache>();
    // The lookup succeeds only for names ending in "All" and returns the name's own address, which
    // serves as a non-null pointer and is not called here. The single-ray slots stay empty because
    // their names end differently, while both buffer-filling slots are set along with the all-hits
    // ones.
    fresh->BindQueries([](const char* name) -> void* { return std::string_view(name).ends_with("All") ? (void*)name : nullptr; });
    EXPECT_EQ(fresh->singleRay3D(), nullptr);
    EXPECT_NE(fresh->allHits3D(), nullptr);
    EXPECT_NE(fresh->allHitsInto3D(), nullptr);
    EXPECT_NE(fresh->allHits2D(), nullptr);
    EXPECT_NE(fresh->allHitsInto2D(), nullptr);
}

TEST_F(RaycasterTest, ALimitedHitBufferTakesAsManyHitsAsItHolds)
{
    UseFakeQueries();
    // The buffer is filled through the fake all-hits query, so the same prepared hits are used and
    // Calls3D counts these raycasts too.
    PhysicsQueryCache::get_shared()->m_AllHitsInto3D =
        reinterpret_cast<void*>(&PhysicsQueryCache::FillFromAllHits<RaycastHit, &FakeQueries::All3D>);
    // Deliberately out of order, so that the results show both which hits entered the buffer and
    // that they were sorted afterwards.
    for (const float distance : {7.0f, 5.0f, 2.0f, 9.0f})
    {
        RaycastHit hit;
        hit.m_Distance = distance;
        hit.m_Collider = Ref<TolvaEngine::GameObject>::FromObject(
                             reinterpret_cast<System::Object*>(GetScriptingWrapper(NewObject("Hit", {"Transform", "BoxCollider"}))))
                             ->GetComponent<TolvaEngine::Collider>();
        FakeQueries::Hits().push_back(hit);
    }
    // A copy is needed because each case overwrites the prepared list with the first few of these
    // hits.
    const std::vector<RaycastHit> all = FakeQueries::Hits();
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<PhysicsRaycaster> raycaster = Add<PhysicsRaycaster>(camera->get_transform());
    record->position = Vector2(400.0f, 300.0f);
    struct Case
    {
        int32_t maxHits;
        size_t queryHits;
        std::vector<float> distances;
    };
    // With 2 slots and 4 hits, the buffer takes the first two in query order, 7 and 5, and sorts
    // them to 5 and 7; the nearer hit at 2 never gets in. With 4 slots and 2 hits, only the filled
    // slots may be reported. With 4 and 4, everything is kept and sorted.
    const Case cases[] = {
        {2, 4, {5.0f, 7.0f}},
        {4, 2, {5.0f, 7.0f}},
        {4, 4, {2.0f, 5.0f, 7.0f, 9.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxHits << " slots, " << c.queryHits << " hits");
        FakeQueries::Hits().assign(all.begin(), all.begin() + std::ptrdiff_t(c.queryHits));
        raycaster->set_maxHits(c.maxHits);
        // Raycast appends to the list, so it is emptied between the cases.
        results->Clear();
        raycaster->Raycast(record, results);
        std::vector<float> distances;
        for (int32_t i = 0; i < results->Count(); ++i)
            distances.push_back((*results)[i].distance);
        EXPECT_EQ(distances, c.distances);
    }
    EXPECT_EQ(FakeQueries::Calls3D(), 3);
}

TEST_F(RaycasterTest, CameraDepthAndMaskWithAndWithoutACamera)
{
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    SetCameraDepth(camera, -1.5f);
    SetCameraCullingMask(camera, 0x0Fu);
    Ref<PhysicsRaycaster> raycaster = Add<PhysicsRaycaster>(camera->get_transform());
    raycaster->set_layerMask(0x3C);
    EXPECT_TRUE(raycaster->get_raycastCamera() == camera);
    // Flooring would give -2; the conversion to an integer drops the fraction and gives -1.
    EXPECT_EQ(raycaster->get_cameraDepth(), -1) << "truncated toward zero";
    // The camera's culling mask and the raycaster's layer mask are combined bit by bit: 0x0F &
    // 0x3C leaves 0x0C, the layers present in both.
    EXPECT_EQ(raycaster->get_effectiveMask(), 0x0C);

    // The raycaster requires its camera: a script cannot destroy it.
    Ref<TolvaEngine::Object> doomed = camera;
    {
        LogCapture log;
        TolvaEngine::Object::DestroyImmediate(doomed);
        EXPECT_TRUE(log.Contains("Can't remove Camera because PhysicsRaycaster depends on it")) << log.Text();
    }
    ASSERT_FALSE(camera == nullptr);
    // Once its camera is gone all the same, and with no main camera, there is none.
    auto* native = static_cast<::Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(camera.Get())));
    // Destroying the native object directly, with the flag set, goes through where
    // DestroyImmediate was refused, leaving a raycaster without its camera.
    ASSERT_EQ(DestroyObjectChecked(native, true), 1);
    // The managed wrapper is still referenced here, yet it compares equal to null because its
    // native object is gone.
    ASSERT_TRUE(camera == nullptr);
    EXPECT_TRUE(raycaster->get_raycastCamera() == nullptr);
    // Without a camera the depth is a fixed value and the mask is -1, which has every bit set; the
    // layer mask 0x3C set earlier no longer takes part.
    EXPECT_EQ(raycaster->get_cameraDepth(), 16777215);
    EXPECT_EQ(raycaster->get_effectiveMask(), -1);
    record->position = Vector2(10.0f, 10.0f);
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0);
}

TEST_F(RaycasterTest, OutsideThePixelRectOnlyThe2DRaycasterQueries)
{
    UseFakeQueries();
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<PhysicsRaycaster> raycaster3D = Add<PhysicsRaycaster>(camera->get_transform());
    Ref<Physics2DRaycaster> raycaster2D = Add<Physics2DRaycaster>(camera->get_transform());
    // The point lies 20 pixels left of the camera's area. The 3D raycaster gives up before asking
    // physics, whereas the 2D raycaster runs its query all the same.
    record->position = Vector2(-20.0f, 10.0f);
    raycaster3D->Raycast(record, results);
    raycaster2D->Raycast(record, results);
    EXPECT_EQ(FakeQueries::Calls3D(), 0);
    EXPECT_EQ(FakeQueries::Calls2D(), 1);
    record->position = Vector2(400.0f, 300.0f);
    raycaster3D->Raycast(record, results);
    EXPECT_EQ(FakeQueries::Calls3D(), 1);
    // With clip planes at 0.3 and 1000, a ray straight ahead is 999.7 long.
    EXPECT_NEAR(FakeQueries::LastDistance(), 1000.0f - 0.3f, 1e-2f) << "straight ahead: the clip range";
}

TEST_F(RaycasterTest, TwoDHitsKeepTheQueryOrderAndCarryTheSpriteRenderersSorting)
{
    UseFakeQueries();
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<Physics2DRaycaster> raycaster = Add<Physics2DRaycaster>(camera->get_transform());
    struct Case
    {
        const char* name;
        bool sprite;
        Vector2 point;
    };
    const Case cases[] = {{"Far", false, Vector2(3.0f, 4.0f)}, {"Sprite", true, Vector2(0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        std::vector<std::string> classes = {"Transform", "BoxCollider2D"};
        if (c.sprite)
            classes.push_back("SpriteRenderer");
        Ref<TolvaEngine::GameObject> go =
            Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(NewObject(c.name, classes))));
        if (c.sprite)
            go->GetComponent<TolvaEngine::SpriteRenderer>()->set_sortingOrder(3);
        RaycastHit2D hit;
        hit.m_Point = c.point;
        hit.m_Normal = Vector2(0.0f, 1.0f);
        hit.m_Collider = go->GetComponent<TolvaEngine::Collider2D>();
        FakeQueries::Hits2D().push_back(hit);
    }
    record->position = Vector2(400.0f, 300.0f);
    // A blank result already in the list takes place 0, so the indices below show whether counting
    // goes on from the existing entries.
    results->Add(RaycastResult());
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->Count(), 3);
    EXPECT_EQ(Text((*results)[1].get_gameObject()->get_name()), "Far") << "not sorted: the event system sorts";
    EXPECT_EQ(Text((*results)[2].get_gameObject()->get_name()), "Sprite");
    const Vector3 eye = camera->get_transform()->get_position();
    for (int32_t i = 1; i < 3; ++i)
    {
        const RaycastResult& r = (*results)[i];
        const Case& c = cases[i - 1];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.sortingOrder, c.sprite ? 3 : 0);
        EXPECT_EQ(r.sortingLayer, 0);
        EXPECT_EQ(r.index, float(i));
        EXPECT_EQ(r.depth, 0);
        // A 2D hit has no depth of its own. The distance is measured from the camera to the point
        // placed at z = 0, and not taken from the query.
        EXPECT_FLOAT_EQ(r.distance, Vector3::Distance(eye, Vector3(c.point.x, c.point.y, 0.0f)));
        EXPECT_FLOAT_EQ(r.worldPosition.x, c.point.x);
        EXPECT_FLOAT_EQ(r.worldNormal.y, 1.0f);
        EXPECT_FLOAT_EQ(r.screenPosition.x, 400.0f);
        EXPECT_TRUE(r.raycaster == raycaster);
    }
}

TEST_F(RaycasterTest, TheRegistryHoldsEachEnabledRaycasterOnce)
{
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<PhysicsRaycaster> raycaster = Add<PhysicsRaycaster>(camera->get_transform());
    auto entries = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < RaycasterRegistry::All()->Count(); ++i)
            n += (*RaycasterRegistry::All())[i] == raycaster ? 1 : 0;
        return n;
    };
    // Adding the component has already registered the raycaster, so the explicit Add below is its
    // second registration.
    EXPECT_EQ(entries(), 1);
    RaycasterRegistry::Add(raycaster);
    EXPECT_EQ(entries(), 1) << "a second add keeps one entry";
    raycaster->set_enabled(false);
    EXPECT_EQ(entries(), 0);
    raycaster->set_enabled(true);
    EXPECT_EQ(entries(), 1);

    // Its text form: the object, the camera, then the two priorities (the base's lowest).
    const std::string text = Text(raycaster->ToString());
    const size_t object = text.find("Cam\n");
    const size_t sort = text.find("sortOrderPriority: -2147483648");
    const size_t render = text.find("renderOrderPriority: -2147483648");
    ASSERT_NE(object, std::string::npos) << text;
    ASSERT_NE(sort, std::string::npos) << text;
    ASSERT_NE(render, std::string::npos) << text;
    // The raycaster sits on the camera's own object, so both lines read "Cam". Searching from one
    // place past the first match finds the second, and the checks then fix the order: names first,
    // sort priority, render priority.
    const size_t cameraName = text.find("Cam\n", object + 1);
    EXPECT_NE(cameraName, std::string::npos) << "the camera's name follows the object's";
    EXPECT_LT(cameraName, sort);
    EXPECT_LT(object, sort);
    EXPECT_LT(sort, render);
}

TEST_F(RaycasterTest, RaysReachTheFarPlaneAlongTheViewAxis)
{
    // The clip range is divided by the size of the ray's z part. A z part of 0 gives infinity, and
    // the sign is dropped: (1000 - 0.3) / 0.5 = 1999.4 for -0.5.
    EXPECT_TRUE(std::isinf(PhysicsRaycaster::RayLength(0.3f, 1000.0f, 0.0f))) << "parallel to the image plane";
    EXPECT_FLOAT_EQ(PhysicsRaycaster::RayLength(0.3f, 1000.0f, -0.5f), 1999.4f);

    // Through a camera turned 60 degrees: the centre ray's view-axis part is cos 60.
    UseFakeQueries();
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    camera->get_transform()->set_rotation(Quaternion::Euler(0.0f, 60.0f, 0.0f));
    Ref<PhysicsRaycaster> raycaster = Add<PhysicsRaycaster>(camera->get_transform());
    const Rect pixels = camera->get_pixelRect();
    // The centre of the picture gives a ray along the camera's forward direction, which after the
    // turn is (sin 60, 0, cos 60) in world space. Its z part of 0.5 doubles the 999.7 of the clip
    // range.
    record->position = Vector2(pixels.get_width() / 2.0f, pixels.get_height() / 2.0f);
    raycaster->Raycast(record, results);
    ASSERT_EQ(FakeQueries::Calls3D(), 1);
    EXPECT_NEAR(FakeQueries::LastDistance(), 1999.4f, 0.5f);
}

TEST_F(RaycasterTest, ThreeDHitsAreAppendedNearestFirst)
{
    UseFakeQueries();
    for (const char* name : {"Far", "Near"})
    {
        ::GameObject* go = NewObject(name, {"Transform", "BoxCollider"});
        RaycastHit hit;
        // The farther hit is prepared first, so the expected order comes out only if the raycaster
        // sorts by distance.
        hit.m_Distance = name[0] == 'F' ? 5.0f : 2.0f;
        hit.m_Collider = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)))
                             ->GetComponent<TolvaEngine::Collider>();
        FakeQueries::Hits().push_back(hit);
    }
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<PhysicsRaycaster> raycaster = Add<PhysicsRaycaster>(camera->get_transform());
    results->Add(RaycastResult());
    record->position = Vector2(400.0f, 300.0f);
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->Count(), 3);
    EXPECT_EQ(Text((*results)[1].get_gameObject()->get_name()), "Near");
    EXPECT_EQ(Text((*results)[2].get_gameObject()->get_name()), "Far");
    // The index is the place in the whole list: the blank entry holds 0, so the new hits start at
    // 1.
    EXPECT_EQ((*results)[1].index, 1.0f);
    EXPECT_EQ((*results)[2].index, 2.0f);
    EXPECT_EQ((*results)[2].distance, 5.0f);
}

TEST_F(RaycasterTest, PhysicsObjectsInFrontOfACameraCanvasBlockItsGraphics)
{
    UseFakeQueries();
    Ref<TolvaEngine::Camera> camera = NewCamera("Cam");
    Ref<Canvas> canvas = NewCanvas("Canvas");
    SetCanvasRenderMode(canvas, 1);
    SetCanvasWorldCamera(canvas, camera, 10.0f);
    Ref<GraphicRaycaster> raycaster = Add<GraphicRaycaster>(canvas->get_transform());
    NewGraphic("G", canvas->get_transform());
    ::UI::UpdateCanvasRectTransforms();
    ::UI::PlaceCanvasesInFrontOfCameras();
    // Comes after the canvas has been sized and placed before its camera; the batch update then
    // gives the graphic the depth it needs to be hit.
    DrawCanvases();
    ASSERT_TRUE(raycaster->get_raycastCamera() == camera);
    // A canvas seen through a camera reports the lowest sort priority; an overlay canvas reports
    // its sorting order instead.
    EXPECT_EQ(raycaster->get_sortOrderPriority(), INT32_MIN);
    const Rect pixels = camera->get_pixelRect();
    record->position = Vector2(pixels.get_width() / 2.0f + 10.0f, pixels.get_height() / 2.0f + 10.0f);
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->Count(), 1);
    // The canvas plane is 10 units away. The pointer is 10 pixels off the centre both ways, so the
    // ray is slightly slanted and a little longer, hence the tolerance.
    EXPECT_NEAR((*results)[0].distance, 10.0f, 0.05f);
    EXPECT_EQ(FakeQueries::Calls3D(), 0) << "no blocking asked for";

    raycaster->set_blockingObjects(BlockingObjects::ThreeD);
    RaycastHit blocker;
    blocker.m_Distance = 5.0f;
    // The blocker has a distance but no collider: blocking depends only on how far along the ray
    // the hit lies.
    FakeQueries::Hits() = {blocker};
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0) << "a collider 5 units along the ray hides the canvas 10 units along it";
    EXPECT_EQ(FakeQueries::Calls3D(), 1);
    // Now 12 against the canvas's 10, so the collider is behind the graphic. The list needs no
    // clearing, because the blocked raycast added nothing.
    FakeQueries::Hits()[0].m_Distance = 12.0f;
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 1);
    // The 2D query is not asked for 3D blocking.
    EXPECT_EQ(FakeQueries::Calls2D(), 0);
}

// A camera-mode canvas whose camera is missing renders as an overlay (the canvas reports its
// effective mode), so it raycasts as one in full: no camera, the overlay priorities, no blocking.
TEST_F(RaycasterTest, ACameraCanvasWithoutItsCameraRaycastsAsAnOverlay)
{
    // With the fakes bound, the zero counts below show that blocking was not tried, and not merely
    // that no query was available.
    UseFakeQueries();
    Ref<Canvas> canvas = NewCanvas("Canvas");
    SetCanvasRenderMode(canvas, 1);
    canvas->set_sortingOrder(4);
    Ref<GraphicRaycaster> raycaster = Add<GraphicRaycaster>(canvas->get_transform());
    NewGraphic("G", canvas->get_transform());
    DrawCanvases();
    EXPECT_TRUE(raycaster->get_raycastCamera() == nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 4);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), canvas->get_rootCanvas()->get_renderOrder());

    // Asks for 2D and 3D blocking at once, which an overlay must ignore: its graphics have
    // distance 0, so nothing can lie in front of them.
    raycaster->set_blockingObjects(BlockingObjects::All);
    record->position = Vector2(10.0f, 10.0f);
    raycaster->Raycast(record, results);
    EXPECT_EQ(FakeQueries::Calls3D(), 0);
    EXPECT_EQ(FakeQueries::Calls2D(), 0);
    ASSERT_EQ(results->Count(), 1);
    EXPECT_EQ((*results)[0].distance, 0.0f);
}

TEST_F(RaycasterTest, OverlayHitsHaveNoDistanceAndFollowDrawingDepth)
{
    Ref<Canvas> canvas = NewOverlayCanvas("Canvas");
    canvas->set_sortingOrder(4);
    Ref<GraphicRaycaster> raycaster = Add<GraphicRaycaster>(canvas->get_transform());
    std::vector<Ref<TestGraphic>> graphics;
    for (int i = 0; i < 8; ++i)
        graphics.push_back(NewGraphic(("G" + std::to_string(i)).c_str(), canvas->get_transform()));
    // Leaves only G3 and G7 as targets. All eight are made alike under one parent, so the point
    // covers them all and the flag alone decides which are reported.
    for (int i : {0, 1, 2, 4, 5, 6})
        graphics[size_t(i)]->set_raycastTarget(false);
    DrawCanvases();
    EXPECT_TRUE(raycaster->get_raycastCamera() == nullptr);
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 4);

    // Hits continue the list they are appended to.
    RaycastResult earlier;
    results->Add(earlier);
    results->Add(earlier);
    record->position = Vector2(10.0f, 10.0f);
    raycaster->Raycast(record, results);
    ASSERT_EQ(results->Count(), 4);
    // G7 is the later sibling, so it is drawn above G3 and has the greater depth. Hits are listed
    // from the top down, the reverse of the order in which the graphics were made.
    EXPECT_EQ(Text((*results)[2].get_gameObject()->get_name()), "G7");
    EXPECT_EQ(Text((*results)[3].get_gameObject()->get_name()), "G3");
    EXPECT_GT((*results)[2].depth, (*results)[3].depth);
    EXPECT_EQ((*results)[2].index, 2.0f);
    EXPECT_EQ((*results)[3].index, 3.0f);
    EXPECT_EQ((*results)[2].distance, 0.0f);
    EXPECT_EQ((*results)[2].sortingOrder, 4);
    EXPECT_TRUE((*results)[2].raycaster == raycaster);
}

TEST_F(RaycasterTest, UntargetedReversedAndOffscreenGraphicsAreNotHit)
{
    Ref<Canvas> canvas = NewOverlayCanvas("Canvas");
    Ref<GraphicRaycaster> raycaster = Add<GraphicRaycaster>(canvas->get_transform());
    Ref<TestGraphic> only = NewGraphic("Only", canvas->get_transform());
    DrawCanvases();
    record->position = Vector2(10.0f, 10.0f);
    raycaster->Raycast(record, results);
    EXPECT_EQ(HitNames(), Names{"Only"});

    only->set_raycastTarget(false);
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0);

    only->set_raycastTarget(true);
    // Half a turn about the vertical axis shows the graphic's back, which the raycaster ignores by
    // default.
    only->get_transform()->set_localRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0) << "facing away";
    raycaster->set_ignoreReversedGraphics(false);
    // Turned to the front again, so this step checks that switching the reversed test off does not
    // lose a graphic facing the viewer.
    only->get_transform()->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 0.0f));
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 1);

    // 1.2 screen widths to the right.
    record->position = Vector2(960.0f, 10.0f);
    results->Clear();
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0);
}

TEST_F(RaycasterTest, APointerOnAnotherDisplayIsIgnored)
{
    Ref<Canvas> canvas = NewOverlayCanvas("Canvas");
    Ref<GraphicRaycaster> raycaster = Add<GraphicRaycaster>(canvas->get_transform());
    NewGraphic("Only", canvas->get_transform());
    DrawCanvases();
    record->position = Vector2(10.0f, 10.0f);
    // The report is three integers that outlast the call: the pointer's x and y, then the display
    // it is on. The test writes them directly and leaves them at zero when it ends.
    int32_t* report = EventClock::DisplayReport();
    report[0] = 10;
    report[1] = 10;
    // The position agrees with the pointer, but the display is 1 while the canvas is on 0, so the
    // raycast ends without a hit.
    report[2] = 1;
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 0);
    report[2] = 0;
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 1);
    // No multi-display support: every canvas takes the pointer.
    SetCanvasTargetDisplay(canvas, 1);
    // A report of all zeros means the platform gives no display. The canvas on display 1 is then
    // hit as well, and since the list is not cleared between raycasts, the count goes from 1 to 2.
    report[0] = report[1] = report[2] = 0;
    raycaster->Raycast(record, results);
    EXPECT_EQ(results->Count(), 2);
}

TEST_F(RaycasterTest, AHundredFramesOfTouchesOverASteadyCanvasAllocateNothing)
{
    Ref<Canvas> canvas = NewOverlayCanvas("Canvas");
    Add<GraphicRaycaster>(canvas->get_transform());
    Ref<TestGraphic> panel = NewGraphic("Panel", canvas->get_transform(), 300.0f, 300.0f);
    for (int i = 0; i < 10; ++i)
    {
        Ref<TestGraphic> button = NewGraphic("Button", panel->get_transform());
        // The recorders give the touch real press and hover handlers to call, so the measured
        // frames include sending events and not just the search for hits.
        Add<PressRecorder>(button->get_transform());
        Add<HoverRecorder>(button->get_transform());
    }
    DrawCanvases();
    ScriptedInput::Get().touches = {MakeTouch(2, Vector2(10.0f, 10.0f), TouchPhase::Began)};
    // These frames, and the stationary one below, run before measuring, so that lists, pools and
    // caches filled on first use are not counted.
    Frame(system);
    Frame(system);
    // Makes sure the touch reaches the handlers; without this, frames that did nothing would pass
    // the allocation check.
    ASSERT_FALSE(Calls().empty());
    ScriptedInput::Get().touches = {MakeTouch(2, Vector2(10.0f, 10.0f), TouchPhase::Stationary)};
    Frame(system);
    // The collector's running total of allocated bytes never goes down, so a collection during the
    // loop cannot hide an allocation.
    const size_t before = GC_get_total_bytes();
    for (int frame = 0; frame < 100; ++frame)
    {
        // The x position alternates between 10 and 11, so every frame carries a real movement. The
        // touch is changed in place, which keeps the test itself from building a new list each
        // frame.
        ScriptedInput::Get().touches[0].m_Position = Vector2(10.0f + float(frame % 2), 10.0f);
        ScriptedInput::Get().touches[0].m_Phase = TouchPhase::Moved;
        Frame(system);
    }
    EXPECT_EQ(GC_get_total_bytes(), before);
}
} // namespace
} // namespace UITests
