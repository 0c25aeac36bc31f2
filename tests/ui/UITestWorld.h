#pragma once
// The UI library's tests: the engine-object world of the script API tests with the UI image
// "TolvaEngine.UI.dll", test components implementing the library's interfaces, and a fixture
// that makes UI objects, runs rebuild passes and steps coroutines frame by frame.
#include "EngineTestWorld.h"

#include <string>
#include <vector>

#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "support/FrameClock.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/Graphic.h"
#include "ui/core/RectClipperRegistry.h"
#include "ui/layout/LayoutInterfaces.h"

class DelayedCallManager;
class GameObject;

namespace UITests
{
using cilnat::Ref;
using EngineTests::Record;
using EngineTests::Str;
using EngineTests::Text;
using namespace TolvaEngine;
using namespace TolvaEngine::UI;

// What the test components saw, in order ("<name>:<event>").
std::vector<std::string>& Calls();

// A rebuild element that is not an engine object.
class RecordingElement : public System::Object, public IRebuildElement
{
    CIL_CLASS(RecordingElement, System::Object, IRebuildElement)
public:
    RecordingElement() {}
    CIL_FIELD(public, Ref<System::String>, name);
    CIL_FIELD(public, Ref<Transform>, target);
    CIL_FIELD(public, int32_t, throwInStage) = -1;
    CIL_FIELD(public, bool, throwOnLayoutDone);
    CIL_FIELD(public, bool, destroyed);
    // Registered for graphic rebuild from this stage (-1: never); the result is recorded.
    CIL_FIELD(public, int32_t, registerInStage) = -1;
    CIL_FIELD(public, Ref<RecordingElement>, toRegister);
    // Unregistered from the rebuild lists in this stage (-1: never).
    CIL_FIELD(public, int32_t, unregisterInStage) = -1;
    CIL_FIELD(public, Ref<RecordingElement>, toUnregister);

public:
    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage executing));
    CIL_OVERRIDE_METHOD(public, Ref<Transform>, get_transform, ()) { return target; }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ());
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ());
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return destroyed; }
    static Ref<RecordingElement> Make(const char* name, Ref<Transform> target = nullptr);
};

class RecordingClipper : public System::Object, public IRectClipper
{
    CIL_CLASS(RecordingClipper, System::Object, IRectClipper)
public:
    RecordingClipper() {}
    CIL_FIELD(public, Ref<System::String>, name);
    CIL_OVERRIDE_METHOD(public, void, RunClipping, ());
};

// A concrete graphic: the base's quad, with its geometry and material steps recorded.
class TestGraphic : public Graphic
{
    CIL_CLASS(TestGraphic, Graphic)
public:
    TestGraphic() {}
    CIL_OVERRIDE_METHOD(protected, void, RebuildGeometry, ());
    CIL_OVERRIDE_METHOD(protected, void, ApplyMaterial, ());

public:
    void UseHelperPath() { set_legacyMeshGeneration(false); }
    void Populate(Ref<VertexHelper> vh) { OnPopulateMesh(vh); }
};

// Records the helper's vertex count it is given.
class CountingModifier : public MonoBehaviour, public IMeshModifier
{
    CIL_CLASS(CountingModifier, MonoBehaviour, IMeshModifier)
public:
    CountingModifier() {}
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (Ref<Mesh> mesh));
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (Ref<VertexHelper> verts));
};

// Records the material it is given and hands on the one in `replacement`.
class TestMaterialFilter : public MonoBehaviour, public IMaterialFilter
{
    CIL_CLASS(TestMaterialFilter, MonoBehaviour, IMaterialFilter)
public:
    TestMaterialFilter() {}
    CIL_FIELD(public, Ref<Material>, replacement);
    CIL_OVERRIDE_METHOD(public, Ref<Material>, FilterMaterial, (Ref<Material> baseMaterial));
};

class TestSource : public MonoBehaviour, public ILayoutSource
{
    CIL_CLASS(TestSource, MonoBehaviour, ILayoutSource)
public:
    TestSource() {}
    CIL_FIELD(public, float, minW) = -1.0f;
    CIL_FIELD(public, float, preferredW) = -1.0f;
    CIL_FIELD(public, float, minH) = -1.0f;
    CIL_FIELD(public, int32_t, sourcePriority);

public:
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ());
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ());
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return minW; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ()) { return preferredW; }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return minH; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return sourcePriority; }
};

class TestGroupDriver : public MonoBehaviour, public ILayoutGroupDriver
{
    CIL_CLASS(TestGroupDriver, MonoBehaviour, ILayoutGroupDriver)
public:
    TestGroupDriver() {}
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ());
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ());
};

class TestSelfDriver : public MonoBehaviour, public ILayoutSelfDriver
{
    CIL_CLASS(TestSelfDriver, MonoBehaviour, ILayoutSelfDriver)
public:
    TestSelfDriver() {}
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ());
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ());
};

// A plain behaviour to host coroutines.
class TweenHost : public MonoBehaviour
{
    CIL_CLASS(TweenHost, MonoBehaviour)
public:
    TweenHost() {}
};

// The frame's delta times, which the time natives of the tests answer.
struct TestTime
{
    static float& Delta();
    static float& UnscaledDelta();
};

class UITest : public EngineTests::EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with the given native components (by class name).
    ::GameObject* NewObject(const char* name, std::vector<std::string> classes);
    Ref<RectTransform> NewRect(const char* name, Ref<Transform> parent = nullptr);
    Ref<Canvas> NewCanvas(const char* name);
    template<class T>
    Ref<T> Add(Ref<Component> on)
    {
        return Ref<T>::FromObject(AddScript(on, System::TypeOps::Of<T>().Object()));
    }
    // A test graphic on a new object under the parent, with the rect (x, y, width, height).
    Ref<TestGraphic> NewGraphic(const char* name, Ref<Transform> parent, float width = 100.0f, float height = 50.0f);
    // One rebuild pass, as the canvases' will-render notice runs it.
    static void RunRebuild() { Canvas::UpdateCanvasesNow(); }
    // One frame of the coroutines.
    void StepFrame();
    static std::vector<std::string> ErrorLogs();
    static void SetRectSize(Ref<RectTransform> rect, float width, float height);

private:
    System::Object* AddScript(Ref<Component> on, System::Object* type);
    FrameClock m_Clock;
    DelayedCallManager* m_Delayed = nullptr;
};
} // namespace UITests
