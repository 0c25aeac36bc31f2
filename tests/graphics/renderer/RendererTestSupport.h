#pragma once
// A renderer kind for the renderer tests (type 5, which no engine renderer uses), a component
// that records the visibility messages its game object receives, the update function the
// update-manager tests register for the test kind, and helpers that make game objects with
// renderers and a tag manager with sorting layers.
#include <string>
#include <vector>

#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "objects/gameobject/GameObject.h"

inline constexpr int32_t kTestRendererType = 5;

class TestRenderer : public Renderer
{
    TOLVA_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kTestRendererType, label, mode) {}
    void OnEnteredScene() override { ++entered; }
    void OnLeftScene() override { ++left; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    int entered = 0;
    int left = 0;
    // How often the test update function refreshed it.
    int refreshed = 0;
};

// Records "OnBecameVisible:<game object>" and "OnBecameInvisible:<game object>".
class VisibilityRecorder : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(VisibilityRecorder, Tolva::Component)
public:
    VisibilityRecorder(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    // The messages the recorder says it receives (none unless a test sets them).
    uint32_t GetSupportedMessages() override { return supportedMessages; }
    uint32_t supportedMessages = 0;
};
std::vector<std::string>& VisibilityMessages();

void RegisterRendererTestClasses();

// The test kind's update function: world matrix from the transform, bounds a unit box around
// its position, stamps as the update manager's contract says.
void UpdateTestRenderers(RendererUpdateJobData* data, uint32_t firstIndex, const TransformAccess* transforms, uint64_t systemMask,
                         uint32_t count);

// An active game object with a Transform and the named components.
GameObject* MakeRendererObject(const char* name, const std::vector<std::string>& components = {"TestRenderer"});
TestRenderer* RendererOf(GameObject& go);
void DestroyRendererObject(GameObject* go);

