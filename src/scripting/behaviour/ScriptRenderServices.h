#pragma once
// What script behaviours ask of the cameras and render loops: the render manager's list of
// behaviours with OnRenderObject, and the image filters of a camera (OnRenderImage). The
// camera library installs itself; until then the Null services keep no list and find no
// camera, so neither message is ever called. Main thread only.
#include <cstdint>

#include "core/containers/IntrusiveList.h"

class Behaviour;
class GameObject;
class MonoBehaviour;
class Object;

// One image filter of a camera: the behaviour, the call that runs its OnRenderImage with the
// source and destination textures, whether it turns HDR into LDR, and its type (0 opaque,
// 1 normal, 2 after the final scale).
struct ScriptImageFilter
{
    MonoBehaviour* behaviour;
    void (*render)(MonoBehaviour& behaviour, Object* source, Object* destination);
    bool transformsToLDR;
    int32_t type;
};

class ScriptRenderServices
{
public:
    virtual ~ScriptRenderServices() = default;
    virtual void AddRenderObjectBehaviour(IntrusiveListNode<Behaviour>& node) = 0;
    // False when the game object has no camera.
    virtual bool AddImageFilter(GameObject& gameObject, const ScriptImageFilter& filter) = 0;
    virtual void RemoveImageFilter(GameObject& gameObject, MonoBehaviour& behaviour) = 0;
};

class NullScriptRenderServices : public ScriptRenderServices
{
public:
    void AddRenderObjectBehaviour(IntrusiveListNode<Behaviour>&) override {}
    bool AddImageFilter(GameObject&, const ScriptImageFilter&) override { return false; }
    void RemoveImageFilter(GameObject&, MonoBehaviour&) override {}
};

ScriptRenderServices& GetScriptRenderServices();
// Null restores the Null services.
void SetScriptRenderServices(ScriptRenderServices* services);
