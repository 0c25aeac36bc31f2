// The start-up class and module lists: what they hold and in which order. The player's
// start-up cycle test runs them through InitializeEngine.
#include <string>
#include <vector>

#include "files/modules/ModuleCallbacks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/TypeManager.h"
#include "scripting/bindings/BuildClassList.h"
#include "scripting/bindings/StaticModuleList.h"
#include "scripting/bindings/BindingTestSupport.h"

namespace
{
// Every engine class of the program in its registration order (class names with their
// namespaces); the build keeps those whose libraries exist, in this order.
const std::vector<std::string> kProgramClassOrder = {
    "Behaviour", "Tolva::Component", "EditorExtension", "Camera", "GameObject", "Renderer", "GUIElement", "GUITexture",
    "GUILayer", "MonoBehaviour", "Shader", "NamedObject", "Material", "Sprite", "SpriteRenderer", "ProceduralMaterial",
    "TextAsset", "Texture", "Texture2D", "RenderTexture", "Transform", "UI::RectTransform", "MeshFilter", "Mesh",
    "Rigidbody", "Collider", "BoxCollider", "SphereCollider", "MeshCollider", "CapsuleCollider", "CharacterController",
    "Animator", "RuntimeAnimatorController", "TextRenderingPrivate::GUIText", "TextRendering::Font", "UI::Canvas",
    "UI::CanvasGroup", "UI::CanvasRenderer", "AudioClip", "SampleClip", "AudioListener", "AudioBehaviour", "AudioSource",
    "AudioMixer", "AudioMixerSnapshot", "Rigidbody2D", "Collider2D", "PolygonCollider2D", "BoxCollider2D", "Joint2D",
    "DistanceJoint2D", "AnchoredJoint2D", "EdgeCollider2D", "PhysicsMaterial2D", "PreloadData", "Cubemap", "Texture3D",
    "Texture2DArray", "MeshRenderer", "LowerResBlitTexture", "BuildSettings", "GlobalGameManager", "GameManager",
    "DelayedCallManager", "GraphicsSettings", "InputManager", "PlayerSettings", "ResourceManager",
    "RuntimeInitializeOnLoadManager", "ScriptMapper", "TagManager", "TimeManager", "QualitySettings", "MonoManager",
    "MasterServerInterface", "NetworkManager", "MonoScript", "PhysicsManager", "TolvaConnectSettings",
    "CloudWebServicesManager", "AudioManager", "Physics2DSettings", "AnimatorController", "FlareLayer", "LightProbes",
    "RenderSettings", "LevelGameManager", "LightmapSettings", "AnimationClip", "Motion", "AudioMixerGroup",
    "CircleCollider2D", "TextRenderingPrivate::TextMesh", "Animation", "Effector2D", "AreaEffector2D", "SpriteMask"};

// Joins namespace and class name in the form the lists use. A null or empty namespace gives the
// bare name, so "UI" and "RectTransform" become "UI::RectTransform" while "Camera" stays as it is.
std::string Namespaced(const RuntimeTypeInfo* type)
{
    const std::string space = type->classNamespace != nullptr ? type->classNamespace : "";
    return space.empty() ? std::string(type->className) : space + "::" + type->className;
}
} // namespace

TEST(BuildClassList, FollowsTheProgramOrderAndNamesRegisteredClasses)
{
    // Guards the table above against an accidental edit, since the checks below take it as the
    // reference.
    ASSERT_EQ(kProgramClassOrder.size(), 97u);
    size_t next = 0;
    for (const BuildClassEntry& entry : GetBuildClassList())
    {
        // The search starts just after the previous match, so entries must follow the table's
        // order and cannot repeat. After "Camera" at index 3 the search begins at 4; a later
        // "Behaviour", at index 0, would run to the end and fail.
        size_t found = next;
        while (found < kProgramClassOrder.size() && kProgramClassOrder[found] != entry.name)
            ++found;
        ASSERT_LT(found, kProgramClassOrder.size()) << entry.name << " out of order or not a program class";
        next = found + 1;
        // A class this test world registers (the object, files and scripting libraries') has
        // the same name and namespace; the player's start-up cycle test checks them all.
        const std::string name = entry.name;
        // Finds the second colon of "::", so the class name starts one past it. In
        // "UI::RectTransform" that colon is at index 3 and the lookup uses the text from index 4;
        // without a colon the whole name is used.
        const size_t colon = name.rfind(':');
        // A name with no registered type is skipped here; only its place in the order has been
        // checked.
        if (const RuntimeTypeInfo* type = FindTypeByName(colon == std::string::npos ? name.c_str() : name.c_str() + colon + 1))
        {
            EXPECT_EQ(Namespaced(type), name);
        }
    }
    // Together with the loop this means the lists are equal: 97 entries matched at rising
    // positions in a table of 97 leave no gap.
    EXPECT_EQ(GetBuildClassList().size(), 97u);
    // These two must be registered, so at least two namespaced classes are checked even if the
    // loop's lookup found none.
    EXPECT_EQ(Namespaced(FindTypeByName("Component")), "Tolva::Component");
    EXPECT_EQ(Namespaced(FindTypeByName("RectTransform")), "UI::RectTransform");
}

// Registers two types under one ID in a registry of its own, so the clash stays out of the global
// type table.
TEST(BuildClassList, ADuplicateClassIDIsReported)
{
    RuntimeTypeRegistry registry;
    RuntimeTypeInfo first = TOLVA_UNREGISTERED_TYPE_INFO;
    RuntimeTypeInfo second = TOLVA_UNREGISTERED_TYPE_INFO;
    RuntimeTypeRegistration registration{};
    registration.info = RuntimeTypeInfo TOLVA_UNREGISTERED_TYPE_INFO;
    registration.info.className = "Original";
    registration.info.persistentTypeID = 4242;
    registration.destination = &first;
    registry.RegisterRuntimeType(registration);
    // The same registration is reused with a new name and destination; the ID 4242 is left as it
    // was, and that causes the conflict.
    registration.info.className = "Latecomer";
    registration.destination = &second;
    // Capturing starts after the first registration, so the single entry expected below belongs to
    // the second one.
    LogEntryCapture log;
    registry.RegisterRuntimeType(registration);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "ClassID 4242 (Latecomer) conflicts with that of another class (Original). Please resolve the conflict.");
}

TEST(StaticModuleList, FifteenRowsRegisteredOnce)
{
    const auto modules = GetStaticModuleList();
    ASSERT_EQ(modules.size(), 15u);
    const char* const named[] = {"Animation", "Audio", "CloudWebServices", "Physics", "Physics2D",
                                 "SpriteMask", "TextRendering", "UI", "TolvaConnect"};
    for (size_t i = 0; i < modules.size(); ++i)
    {
        // The first nine rows have names; rows 9 to 14 must have a null name, which EXPECT_STREQ
        // could not tell from a wrong text as clearly.
        if (i < std::size(named))
            EXPECT_STREQ(modules[i].name, named[i]);
        else
            EXPECT_EQ(modules[i].name, nullptr) << i;
    }
    ModuleCallbacks callbacks;
    SetGeneratedModuleList(&RegisterStaticModules);
    InitializeModules(callbacks);
    // The second call must add nothing: each callback list is expected to hold 15 entries, not 30.
    InitializeModules(callbacks);
    // Clears the global list function so that later tests do not register these modules.
    SetGeneratedModuleList(nullptr);
    EXPECT_EQ(callbacks.second.GetNumRegistered(), 15u);
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), 15u);
    EXPECT_EQ(callbacks.cleanup.GetNumRegistered(), 15u);
    // The "Physics" row creates the 3D physics module interfaces and its cleanup destroys them.
    ASSERT_EQ(GetIPhysics(), nullptr);
    callbacks.initialize.Invoke();
    EXPECT_NE(GetIPhysics(), nullptr);
    EXPECT_NE(GetIRaycast(), nullptr);
    // Besides proving the cleanup, this removes the global physics interfaces again, which the
    // null check before the initialise step depends on if the test is repeated.
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
}
