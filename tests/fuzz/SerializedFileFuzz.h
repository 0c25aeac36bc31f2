#pragma once
// The class the serialized-file fuzz target reads objects into, and its start-up.
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/init/RegisterAnimationClasses.h"
#include "audio/init/RegisterAudioClasses.h"
#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/renderer/Renderer.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "scripting/init/ScriptingServices.h"
#include "scriptdata/ScriptFieldWorld.h"
#include "text/init/RegisterTextClasses.h"

class FuzzObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(FuzzObject, EditorExtension)
public:
    FuzzObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Other, "m_Other");
    }
    int32_t m_Value = 0;
    std::string m_Name;
    std::vector<int32_t> m_Values;
    ObjectReference m_Other;
};

inline constexpr int32_t kFuzzObjectClassID = 90500; // a test class ID that no engine class uses

inline void FuzzObject::RegisterClass()
{
    RegisterObjectClass<FuzzObject>(ObjectClassDescription{"FuzzObject", "", kFuzzObjectClassID, false, false, nullptr, nullptr, nullptr});
}
// Each fuzz program includes this header from one source file only.
TOLVA_IMPLEMENT_OBJECT_TRANSFER(FuzzObject)

// A renderer kind of the target, so files can hold renderers' serialized form (the renderer
// class itself is abstract).
class FuzzRenderer : public Renderer
{
    TOLVA_DECLARE_OBJECT_CLASS(FuzzRenderer, Renderer)
public:
    FuzzRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(5, label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
inline constexpr int32_t kFuzzRendererClassID = 90501;
inline void FuzzRenderer::RegisterClass()
{
    RegisterObjectClass<FuzzRenderer>(ObjectClassDescription{"FuzzRenderer", "", kFuzzRendererClassID, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(FuzzRenderer)

// The classes the target adds to the engine's own.
inline void RegisterFuzzClasses()
{
    FuzzObject::RegisterClass();
    RegisterPlayerClasses();
    RegisterPhysics2DClasses();
    RegisterPhysicsClasses();
    RegisterShadersClasses();
    // The settings managers of these libraries are in the player's globalgamemanagers.
    RegisterGraphicsClasses();
    FuzzRenderer::RegisterClass();
    RegisterCameraClasses();
    // Scenes carry their render and lightmap settings.
    RegisterLightingClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterTextClasses();
}

// The object model inside the script field world (its runtime, script classes and field
// serialization), so script components read their fields.
inline void StartFuzzObjectModel()
{
    static bool started = false;
    if (!started)
    {
        if (!StartScriptFieldWorld(&RegisterFuzzClasses))
            std::abort();
        InstallPhysicsModuleInterfaces();
        started = true;
    }
}
