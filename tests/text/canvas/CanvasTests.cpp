// The canvas component: effective render mode and the driven root rectangle, the property
// operations, parent canvases and the manager list, camera placement, and the serialized form.
#include "text/canvas/CanvasTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "objects/transfer/ObjectCopy.h"
#include "objects/managers/ScopedSortingLayers.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "player/platform/PlayerShell.h"

using namespace UI;

namespace
{
class CanvasTests : public CanvasFixture
{
};

// Asks the manager's own list and not the canvas, so a canvas that believes itself a root but was
// never added still counts as absent.
bool InManagerList(Canvas* canvas)
{
    return GetCanvasManagerPtr()->Contains(*canvas);
}

// Searches the parent's own list by pointer and goes no deeper, so a canvas further down is found
// only if it is asked for with its direct parent.
bool IsNestedIn(Canvas* child, Canvas* parent)
{
    const auto& nested = parent->GetNestedCanvases();
    return std::find(nested.begin(), nested.end(), child) != nested.end();
}
} // namespace

TEST_F(CanvasTests, EffectiveRenderModeAndRootRectangleAsOneTable)
{
    // One row is one canvas setup. The stored mode is a plain integer, as it is serialized, and
    // the effective mode is what GetRenderMode must make of it, so the two differ where a camera
    // is missing.
    struct Case
    {
        const char* what;
        int32_t stored;
        bool withCamera;
        CanvasRenderMode effective;
        bool driven;
        float parentScale; // 0: no parent transform
    };
    const Case cases[] = {
        {"overlay", OverlayMode, false, OverlayMode, true, 0.0f},
        {"overlay under a scaled parent keeps its world scale", OverlayMode, false, OverlayMode, true, 2.0f},
        {"camera mode with its camera", CameraMode, true, CameraMode, true, 0.0f},
        {"camera mode without a camera counts as overlay, still driven", CameraMode, false, OverlayMode, true, 0.0f},
        {"world mode is never driven", WorldMode, true, WorldMode, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, since every row runs through the same expectations.
        SCOPED_TRACE(c.what);
        Transform* parent = nullptr;
        if (c.parentScale != 0.0f)
        {
            // The holder has a transform but no canvas, so the canvas under it remains a root
            // canvas and is still driven, while it inherits the holder's scale.
            parent = MakeObject("Holder", nullptr, {"Transform"})->QueryTransform();
            parent->SetLocalScale(Vector3f(c.parentScale, c.parentScale, c.parentScale));
        }
        Canvas* canvas = MakeCanvas("Canvas", c.stored, parent);
        // The camera exists in every row but is handed over only where withCamera is set. The row
        // without one therefore shows that a camera merely present in the scene does not keep the
        // canvas in camera mode.
        GameObject* cameraObject = MakeObject("Camera", nullptr, {"Transform", "Camera"});
        Camera* camera = cameraObject->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        // An orthographic size of 5 shows 10 world units from bottom to top, so on the 600 pixel
        // high screen one pixel is 10 / 600, about 0.0167 units.
        camera->SetOrthographicSize(5.0f);
        if (c.withCamera)
            canvas->SetWorldCameraInstanceID(camera->GetInstanceID());
        EXPECT_EQ(canvas->GetRenderMode(), c.effective);
        RectTransform* rect = static_cast<RectTransform*>(T(canvas));
        // A size unlike the screen's 800 x 600, so that a rectangle left alone can be told from a
        // driven one.
        rect->SetSizeDelta(Vector2f(100.0f, 100.0f));
        canvas->UpdateCanvasRectTransform(false);
        if (!c.driven)
        {
            // In world mode the rectangle belongs to the user: the update must leave the size as
            // it was set. The expectations below describe a driven rectangle, so the row ends
            // here.
            EXPECT_EQ(rect->GetSizeDeltaRaw(), Vector2f(100.0f, 100.0f));
            continue;
        }
        EXPECT_EQ(rect->GetSizeDeltaRaw(), Vector2f(800.0f, 600.0f));
        EXPECT_EQ(rect->GetAnchorMinRaw(), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(rect->GetPivotRaw(), Vector2f(0.5f, 0.5f));
        // Chosen by the effective mode, not the stored one: camera mode without its camera must
        // end up with the overlay placement.
        if (c.effective == CameraMode)
        {
            // Orthographic: 2 x size / viewport height world units per pixel.
            cameratest::ExpectVectorNear(rect->GetLocalScale(), Vector3f(10.0f / 600.0f, 10.0f / 600.0f, 10.0f / 600.0f), 1e-6f);
        }
        else
        {
            // An overlay rectangle is centred on the screen, at half of 800 and half of 600. Its
            // world scale is 1 even under the holder scaled by 2, which takes a local scale of 0.5
            // to cancel the parent's.
            cameratest::ExpectVectorNear(rect->GetPosition(), Vector3f(400.0f, 300.0f, 0.0f));
            cameratest::ExpectVectorNear(rect->GetLossyScale(), Vector3f(1.0f, 1.0f, 1.0f));
        }
    }
}

TEST_F(CanvasTests, CameraModeUsesOneUnitPerPixelForAViewportWithoutHeight)
{
    // With a height of 0, units per pixel worked out as 2 x 5 / height would be a division by
    // zero. One unit per pixel is used instead, and the scale factor of 2 set below multiplies it
    // to the expected 2.
    screen.Resize(800, 0);
    Canvas* canvas = MakeCanvas("Canvas", CameraMode);
    Camera* camera = MakeObject("Camera", nullptr, {"Transform", "Camera"})->QueryComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    canvas->SetWorldCameraInstanceID(camera->GetInstanceID());
    canvas->SetScaleFactor(2.0f);
    // No explicit update comes before this, so the setters alone must have brought the driven
    // scale up to date.
    cameratest::ExpectVectorNear(T(canvas)->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
}

namespace
{
// The fixture's 800 x 600 screen with a second display of 1024 x 768.
class TwoDisplayScreen : public cameratest::ScopedScreenSize
{
public:
    TwoDisplayScreen() : ScopedScreenSize(800, 600) {}

protected:
    // Only display 1 gets an answer here. For any other index the result is false and width and
    // height are left untouched, so a caller has to look at the result before it uses them.
    bool GetDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height) override
    {
        if (display != 1)
            return false;
        width = 1024;
        height = 768;
        return true;
    }
};

class CountedDisplaysShell : public NullPlayerShell
{
public:
    int32_t GetDisplayCount() override { return count; }
    // Public and read anew on each call, so a test can connect or remove a display while the shell
    // stays installed.
    int32_t count = 1;
};
} // namespace

TEST_F(CanvasTests, OverlayCanvasCoversItsTargetDisplay)
{
    struct Case
    {
        const char* what;
        int32_t displayCount;
        int8_t targetDisplay;
        Vector2f size;
    };
    // The screen object describes display 1 in every row, even where the shell counts a single
    // display. The third row thus shows that the display count is checked first: a size being
    // available is not enough to use it.
    const Case cases[] = {
        {"display 0 is the screen", 2, 0, Vector2f(800.0f, 600.0f)},
        {"a connected second display has its own size", 2, 1, Vector2f(1024.0f, 768.0f)},
        {"display 1 without a second display falls back to the screen", 1, 1, Vector2f(800.0f, 600.0f)},
        {"an index past the display count falls back to the screen", 2, 3, Vector2f(800.0f, 600.0f)},
    };
    {
        TwoDisplayScreen displays;
        CountedDisplaysShell shell;
        SetPlayerShell(&shell);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            shell.count = c.displayCount;
            Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
            canvas->SetTargetDisplay(c.targetDisplay);
            canvas->UpdateCanvasRectTransform(false);
            RectTransform* rect = static_cast<RectTransform*>(T(canvas));
            EXPECT_EQ(rect->GetSizeDeltaRaw(), c.size);
            // The centre follows the chosen display and not the main screen: for 1024 x 768 it is
            // (512, 384).
            cameratest::ExpectVectorNear(rect->GetPosition(), Vector3f(c.size.x * 0.5f, c.size.y * 0.5f, 0.0f));
        }
        SetPlayerShell(nullptr);
    }
    // Puts the fixture's screen in charge again once the two-display one is gone, so that whatever
    // runs next, the teardown included, works with a screen that is still alive.
    SetScreenManager(&screen);
}

TEST_F(CanvasTests, ScaleFactorClampsAndIgnoresNaN)
{
    Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    // Two lower limits apply one after the other. The setter raises 0 to 0.0001, and the
    // consistency check then raises that to its own, ten times larger limit of 0.001.
    canvas->SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 0.0001f);
    canvas->CheckConsistency();
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 0.001f);
    // NaN compares false with everything, so a clamp alone cannot be relied on to stop it. The
    // setter has to drop the value and keep the 0.001 from before.
    canvas->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 0.001f);
    // A nested canvas sets its root's.
    Canvas* nested = MakeCanvas("Nested", WorldMode, T(canvas));
    nested->SetScaleFactor(3.0f);
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 3.0f);
}

TEST_F(CanvasTests, SortingSettersKeepTheirPreconditions)
{
    Canvas* root = MakeCanvas("Root", WorldMode);
    Canvas* nested = MakeCanvas("Nested", WorldMode, T(root));
    // An assertion and not an expectation, because without this link the nested canvas would be
    // its own sorting root and the checks below would mean nothing.
    ASSERT_EQ(nested->GetParentCanvas(), root);
    nested->SetSortingOrder(7);
    EXPECT_EQ(nested->GetSortingOrder(), 0) << "not a sorting root: nothing";
    // The 0 read above could be either canvas's own value. Giving the root 4 settles it: the
    // nested canvas reports the root's order, and its own 7 was dropped.
    root->SetSortingOrder(4);
    EXPECT_EQ(nested->GetSortingOrder(), 4) << "read through the sorting root";
    // Overriding makes the nested canvas its own sorting root, so the same call that did nothing
    // before now takes effect.
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(7);
    EXPECT_EQ(nested->GetSortingOrder(), 7);

    // Without a tag manager no sorting layer but the default is known.
    root->SetSortingLayerID(12345);
    EXPECT_EQ(root->GetSortingLayerID(), 0);
    Canvas* overlay = MakeCanvas("Overlay", OverlayMode);
    overlay->SetSortingLayerID(12345);
    EXPECT_EQ(overlay->GetSortingLayerID(), 0);

    // With sorting layers: a sorting root takes a known ID and its layer's value, an overlay
    // canvas and a nested canvas leave theirs, an unknown ID is the default layer.
    ScopedSortingLayers layers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    root->SetSortingLayerID(9);
    EXPECT_EQ(root->GetSortingLayerID(), 9);
    nested->SetSortingLayerID(7);
    EXPECT_EQ(nested->GetSortingLayerID(), 7) << "overriding: its own sorting root";
    // This one does not override, so it may not take layer 7. Asking for 7 while the root has 9
    // separates a dropped call from an accepted one.
    Canvas* plainNested = MakeCanvas("PlainNested", WorldMode, T(root));
    plainNested->SetSortingLayerID(7);
    EXPECT_EQ(plainNested->GetSortingLayerID(), 9) << "read through the sorting root, unchanged";
    // Layer 9 is known by now, so the 0 that remains comes from the overlay mode and not from an
    // unknown ID.
    overlay->SetSortingLayerID(9);
    EXPECT_EQ(overlay->GetSortingLayerID(), 0);
    // The root goes from 9 to an ID no layer has. It falls back to the default layer 0 and does
    // not keep the 9, unlike the scale factor setter, which keeps its old value for bad input.
    root->SetSortingLayerID(12345);
    EXPECT_EQ(root->GetSortingLayerID(), 0);
}

TEST_F(CanvasTests, ParentsNestingAndTheManagerList)
{
    Canvas* root = MakeCanvas("Root", OverlayMode);
    Canvas* middle = MakeCanvas("Middle", WorldMode, T(root));
    Canvas* leaf = MakeCanvas("Leaf", WorldMode, T(middle));
    EXPECT_EQ(middle->GetParentCanvas(), root);
    EXPECT_EQ(leaf->GetParentCanvas(), middle);
    // The two lists complement each other: a root canvas is in the manager's list, a plain nested
    // one only in its parent's. The steps below move canvases from one to the other and check both
    // sides.
    EXPECT_TRUE(InManagerList(root));
    EXPECT_FALSE(InManagerList(middle));
    EXPECT_TRUE(IsNestedIn(middle, root));

    // A disabled canvas on an active object still parents the canvases below it.
    middle->SetEnabled(false);
    EXPECT_EQ(leaf->GetParentCanvas(), middle);
    EXPECT_FALSE(IsNestedIn(middle, root));
    middle->SetEnabled(true);
    EXPECT_TRUE(IsNestedIn(middle, root));

    // Overriding: in the manager list, out of the parent's nested list, same root.
    leaf->SetOverrideSorting(true);
    // Overriding changes who sorts the canvas, not where it hangs: the sorting root becomes the
    // leaf itself, while the root canvas and the render mode read from it stay the same.
    EXPECT_TRUE(InManagerList(leaf));
    EXPECT_FALSE(IsNestedIn(leaf, middle));
    EXPECT_EQ(&leaf->GetRootCanvas(), root);
    EXPECT_EQ(leaf->GetRenderMode(), OverlayMode);
    EXPECT_EQ(&leaf->GetSortingRoot(), leaf);
    leaf->SetOverrideSorting(false);
    EXPECT_FALSE(InManagerList(leaf));
    EXPECT_TRUE(IsNestedIn(leaf, middle));

    // Moving a subtree out makes its canvas a root of its own.
    T(middle)->SetParent(nullptr, 0);
    EXPECT_EQ(middle->GetParentCanvas(), nullptr);
    EXPECT_TRUE(InManagerList(middle));
    EXPECT_FALSE(IsNestedIn(middle, root));

    // A destroyed parent leaves no link behind.
    const int32_t leafID = leaf->GetInstanceID();
    DestroyObjectChecked(&middle->GetGameObject());
    EXPECT_EQ(PPtrToObject(leafID), nullptr);
    EXPECT_TRUE(InManagerList(root));
}

TEST_F(CanvasTests, OverlayCanvasesAreListedBySortingOrder)
{
    // The canvas with the higher order is made first, so creation order would give the opposite
    // result and only the sorting order can satisfy the check.
    Canvas* later = MakeCanvas("Five", OverlayMode);
    later->SetSortingOrder(5);
    Canvas* earlier = MakeCanvas("MinusThree", OverlayMode);
    earlier->SetSortingOrder(-3);
    EXPECT_LT(earlier->GetRenderOrder(), later->GetRenderOrder());
}

TEST_F(CanvasTests, PlaceInFrontOfCameraUnlessTheCameraIsBelowTheCanvas)
{
    Canvas* canvas = MakeCanvas("Canvas", CameraMode);
    GameObject* cameraObject = MakeObject("Camera", nullptr, {"Transform", "Camera"});
    // The unrotated camera looks along positive z, so a plane distance of 10 puts the canvas at z
    // = 3 + 10 = 13, with x and y taken from the camera.
    T(cameraObject->QueryComponent<Camera>())->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    canvas->SetWorldCameraInstanceID(cameraObject->QueryComponent<Camera>()->GetInstanceID());
    canvas->SetPlaneDistance(10.0f);
    canvas->PlaceInFrontOfCamera();
    cameratest::ExpectVectorNear(T(canvas)->GetPosition(), Vector3f(1.0f, 2.0f, 13.0f));

    Canvas* holder = MakeCanvas("Holder", CameraMode);
    // This camera is a child of the canvas it renders. Moving the canvas in front of it would
    // carry the camera along, and the two would never settle, so the placement must leave the
    // canvas where it is.
    GameObject* inner = MakeObject("InnerCamera", T(holder), {"Transform", "Camera"});
    holder->SetWorldCameraInstanceID(inner->QueryComponent<Camera>()->GetInstanceID());
    T(holder)->SetPosition(Vector3f(5.0f, 5.0f, 5.0f));
    canvas->SetPlaneDistance(10.0f);
    holder->PlaceInFrontOfCamera();
    cameratest::ExpectVectorNear(T(holder)->GetPosition(), Vector3f(5.0f, 5.0f, 5.0f));
}

TEST_F(CanvasTests, VersionTwoDataGetsTheDefaultShaderChannels)
{
    Canvas* source = MakeCanvas("Canvas", OverlayMode);
    TypeTree tree;
    GenerateObjectTypeTree(*source, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // Only the version in the type tree is changed; the bytes stay those of the current layout.
    // The converting read goes by the tree, so it takes this data for version 2 and fills in 25 in
    // place of the stored 0.
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_TypeStrOffset)) == "Canvas")
            node.m_Version = 2;
    Canvas* old = Make<Canvas>();
    ASSERT_TRUE(ReadObjectConverting(*old, tree, bytes));
    EXPECT_EQ(old->GetAdditionalShaderChannels(), 25);
    Canvas* current = Make<Canvas>();
    // A freshly generated tree brings back the current version. The same bytes now yield the
    // stored 0, which shows that the 25 above came from the version and not from the data.
    GenerateObjectTypeTree(*source, tree, 0);
    ASSERT_TRUE(ReadObjectConverting(*current, tree, bytes));
    EXPECT_EQ(current->GetAdditionalShaderChannels(), 0);
}

TEST_F(CanvasTests, StreamRoundTripKeepsEveryFieldAndRepairsNonFiniteValues)
{
    Canvas* source = MakeCanvas("Canvas", CameraMode);
    // The values set here differ from what a new canvas holds, so a field skipped by the reader
    // would come out as its default in the second stream and break the byte comparison.
    source->SetWorldCameraInstanceID(4242);
    source->SetPlaneDistance(42.0f);
    source->SetPixelPerfectValue(true);
    source->SetSortingBucketNormalizedSize(0.25f);
    source->SetTargetDisplay(3);
    source->SetSortingOrder(-9);
    source->SetEnabled(false);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Canvas* copy = Make<Canvas>();
    ASSERT_TRUE(ReadObjectBytesExactly(*copy, bytes));
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    // Comparing bytes covers every serialized field at once, including those with no expectation
    // of their own below.
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(copy->GetStoredRenderMode(), int32_t(CameraMode));
    EXPECT_EQ(copy->GetPlaneDistance(), 42.0f);
    EXPECT_EQ(copy->GetSortingBucketNormalizedSize(), 0.25f);

    // Plane distance and bucket size that are not finite load as their defaults.
    source->SetPlaneDistance(std::numeric_limits<float>::infinity());
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Canvas* bad = Make<Canvas>();
    ASSERT_TRUE(ReadObjectBytesExactly(*bad, bytes));
    EXPECT_EQ(bad->GetPlaneDistance(), 100.0f);
}

TEST_F(CanvasTests, CanvasClassesTransferThroughEveryBackEnd)
{
    LogCapture quiet; // other classes' empty defaults report themselves
    // The sweep runs over all registered classes and returns the names it checked. Looking for the
    // three canvas classes among them keeps the test from passing when one is not registered and
    // was never visited.
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    for (const char* name : {"Canvas", "CanvasGroup", "CanvasRenderer"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
}

TEST_F(CanvasTests, ManagerSortsByModeThenPlaneDistanceOrSortingOrderThenInstanceID)
{
    Camera* camera = MakeObject("Camera", nullptr, {"Transform", "Camera"})->QueryComponent<Camera>();
    Canvas* world = MakeCanvas("World", WorldMode);
    Canvas* near = MakeCanvas("Near", CameraMode);
    near->SetWorldCameraInstanceID(camera->GetInstanceID());
    near->SetPlaneDistance(5.0f);
    Canvas* far = MakeCanvas("Far", CameraMode);
    far->SetWorldCameraInstanceID(camera->GetInstanceID());
    far->SetPlaneDistance(50.0f);
    Canvas* overlayHigh = MakeCanvas("OverlayHigh", OverlayMode);
    overlayHigh->SetSortingOrder(2);
    Canvas* overlayLow = MakeCanvas("OverlayLow", OverlayMode);
    Canvas* overlayLowToo = MakeCanvas("OverlayLowToo", OverlayMode);
    CanvasManager& manager = *GetCanvasManagerPtr();
    manager.SortCanvases();
    // Equal sorting orders: the smaller instance ID first.
    if (overlayLowToo->GetInstanceID() < overlayLow->GetInstanceID())
        std::swap(overlayLow, overlayLowToo);
    // Overlay canvases come first by rising order, then camera canvases from the farthest plane to
    // the nearest (50 before 5), then world canvases.
    std::vector<Canvas*> expected = {overlayLow, overlayLowToo, overlayHigh, far, near, world};
    std::vector<Canvas*> listed;
    // Keeps this test's canvases in the order the manager lists them and passes over any others,
    // so the comparison is about order alone.
    for (Canvas* c : manager.GetCanvases())
        if (std::find(expected.begin(), expected.end(), c) != expected.end())
            listed.push_back(c);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(manager.GetRenderOrder(*near) + 1, manager.GetRenderOrder(*world));
    // A canvas made without a game object is in no list. Its render order is the list's size, one
    // past the last valid index, so a caller must not index with it unchecked.
    Canvas* unlisted = Make<Canvas>();
    EXPECT_EQ(manager.GetRenderOrder(*unlisted), manager.GetCanvases().size());
}

TEST_F(CanvasTests, ReferencePixelsPixelPerfectAndACanvasBeingDestroyed)
{
    Canvas* root = MakeCanvas("Root", OverlayMode);
    Canvas* nested = MakeCanvas("Nested", WorldMode, T(root));
    ASSERT_EQ(nested->GetParentCanvas(), root);
    // Reference pixels per unit belong to the root canvas; below 0.0001 is 0.0001.
    nested->SetReferencePixelsPerUnit(50.0f);
    EXPECT_FLOAT_EQ(root->GetReferencePixelsPerUnit(), 50.0f);
    EXPECT_FLOAT_EQ(nested->GetReferencePixelsPerUnit(), 100.0f);
    root->SetReferencePixelsPerUnit(0.0f);
    EXPECT_FLOAT_EQ(root->GetReferencePixelsPerUnit(), 0.0001f);
    root->SetReferencePixelsPerUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(root->GetReferencePixelsPerUnit(), 0.0001f);

    // A nested canvas that does not override pixel perfect reads its parent's.
    nested->SetPixelPerfectValue(false);
    root->SetPixelPerfectValue(true);
    EXPECT_TRUE(nested->GetPixelPerfect());
    root->SetPixelPerfectValue(false);
    nested->SetPixelPerfectValue(true);
    EXPECT_FALSE(nested->GetPixelPerfect());

    // A canvas about to be destroyed parents no canvas found after it.
    root->WillDestroyGameObject();
    EXPECT_TRUE(root->IsBeingDestroyed());
    EXPECT_EQ(nested->GetParentCanvas(), nullptr) << "the hierarchy notice reached the canvas below";
    EXPECT_TRUE(InManagerList(nested));
    // The new canvas hangs under the root in the hierarchy, but the search for a parent must pass
    // over a canvas that is being destroyed.
    Canvas* late = MakeCanvas("Late", WorldMode, T(root));
    EXPECT_EQ(late->GetParentCanvas(), nullptr);
}

TEST_F(CanvasTests, ChangedSerializedValuesOfALiveCanvasTakeEffectAtTheChangeNotice)
{
    Canvas* root = MakeCanvas("Root", WorldMode);
    Canvas* nested = MakeCanvas("Nested", WorldMode, T(root));
    // The value 0.25 has a second use: its four bytes serve below to find the bucket size within
    // the serialized stream.
    nested->SetSortingBucketNormalizedSize(0.25f);
    nested->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_TRUE(IsNestedIn(nested, root));
    // The same canvas's bytes with override sorting on and a bucket size out of range.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*nested, bytes, 0));
    const float quarter = 0.25f, five = 5.0f;
    const uint8_t* q = reinterpret_cast<const uint8_t*>(&quarter);
    // Takes the first match, so no earlier field may hold the same four bytes. The plane distance
    // and the other values must therefore stay different from 0.25.
    auto at = std::search(bytes.begin(), bytes.end(), q, q + sizeof(float));
    ASSERT_NE(at, bytes.end());
    // Overwrites in place, so the stream keeps its length and the iterator stays valid for the
    // flag two bytes before it.
    std::memcpy(&*at, &five, sizeof(float));
    *(at - 2) = 1;  // m_OverrideSorting: the third of the four bools before the bucket size
    ASSERT_TRUE(ReadObjectBytesExactly(*nested, bytes));
    ASSERT_TRUE(nested->GetOverrideSorting());
    EXPECT_TRUE(IsNestedIn(nested, root)) << "nothing moves before the notice";

    // The notice acts on what the read only stored: the canvas leaves the root's nested list for
    // the manager's, keeps its parent link, and has its bucket size of 5 limited to 1.
    nested->AwakeAfterLoad(kAnimationAwakeFromLoad);
    EXPECT_FALSE(IsNestedIn(nested, root));
    EXPECT_TRUE(InManagerList(nested));
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_FLOAT_EQ(nested->GetSortingBucketNormalizedSize(), 1.0f);
}
