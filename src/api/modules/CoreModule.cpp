// The classes of "TolvaEngine.CoreModule.dll".
#include "api/attributes/AssemblyIsEditorAssembly.h"
#include "api/attributes/ContextMenu.h"
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/HeaderFileAttribute.h"
#include "api/attributes/NativeClassNameAttribute.h"
#include "api/attributes/NativeContainerAttributes.h"
#include "api/attributes/PreferBinarySerialization.h"
#include "api/attributes/RangeAttribute.h"
#include "api/attributes/RequiredComponentAttribute.h"
#include "api/attributes/ScriptApiVersionAttribute.h"
#include "api/attributes/SelectionRootAttribute.h"
#include "api/attributes/SerializeField.h"
#include "api/attributes/SerializePrivateVariables.h"
#include "api/attributes/SpaceAttribute.h"
#include "api/attributes/TextAreaAttribute.h"
#include "api/attributes/TooltipAttribute.h"
#include "api/attributes/TypeInferenceRuleAttribute.h"
#include "api/components/Camera.h"
#include "api/curves/AnimationCurve.h"
#include "api/display/Display.h"
#include "api/curves/Gradient.h"
#include "api/events/EventCallback.h"
#include "api/input/Cursor.h"
#include "api/input/Input.h"
#include "api/input/SendMouseEvents.h"
#include "api/input/TouchScreenKeyboard.h"
#include "api/connection/ConnectionClasses.h"
#include "api/events/EventClasses.h"
#include "api/internal/FloatLimits.h"
#include "api/internal/ReflectionExtensions.h"
#include "api/logging/Debug.h"
#include "api/internal/ObjectStack.h"
#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/IntVectors.h"
#include "api/math/Mathf.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Plane.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Ray.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/math/Vector4.h"
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/objects/GameObject.h"
#include "api/objects/TrackedReference.h"
#include "api/playables/PlayableHandle.h"
#include "api/properties/PropertyName.h"
#include "api/runtime/Application.h"
#include "api/runtime/RuntimeServices.h"
#include "api/time/Time.h"
#include "api/ui/GUIElement.h"
#include "api/ui/GUIStateCache.h"
#include "api/ui/Graphics.h"
#include "cilnat/System/DefaultMemberAttribute.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
namespace
{
using namespace cilnat;

// Engine objects, game objects and components, logging, runtime services and the application.
void RegisterEngineObjects(ImageBuilder& image)
{
    using namespace TolvaEngine;
    // The single flags are powers of two and the last two entries are sums of them. DontSave is 4
    // + 16 + 32 = 52. HideAndDontSave is 1 + 4 + 8 + 16 + 32 = 61, which leaves out
    // HideInInspector (2). A changed flag value means recomputing both sums.
    EnumWithValues<HideFlags>(image, "TolvaEngine", "HideFlags",
                              {{"None", 0}, {"HideInHierarchy", 1}, {"HideInInspector", 2}, {"DontSaveInEditor", 4},
                               {"NotEditable", 8}, {"DontSaveInBuild", 16}, {"DontUnloadUnusedAsset", 32}, {"DontSave", 52},
                               {"HideAndDontSave", 61}});
    image.Class<TolvaEngine::Object>("TolvaEngine", "Object", kLayoutClass);
    EnumWithValues<SendMessageOptions>(image, "TolvaEngine", "SendMessageOptions", {{"RequireReceiver", 0}, {"DontRequireReceiver", 1}});
    image.Class<GameObject>("TolvaEngine", "GameObject", kSealed);
    // Component and Behaviour carry the public flag alone, neither sealed nor abstract, so other
    // types can derive from them.
    image.Class<Component>("TolvaEngine", "Component", kTypeAttrPublic);
    image.Class<Behaviour>("TolvaEngine", "Behaviour", kTypeAttrPublic);
    // ValueType takes no flags argument, here or in the other struct entries, so a struct's
    // visibility and layout are not chosen at the call.
    image.ValueType<LayerMask>("TolvaEngine", "LayerMask");
    image.Class<Texture>("TolvaEngine", "Texture", kTypeAttrPublic);
    image.Class<RenderTexture>("TolvaEngine", "RenderTexture", kTypeAttrPublic);
    // Color and SolidColor are two names for 2, so a stored value cannot tell which one was
    // written. Numbering starts at 1, so a zeroed field matches none of the names.
    EnumWithValues<CameraClearFlags>(image, "TolvaEngine", "CameraClearFlags",
                                     {{"Skybox", 1}, {"Color", 2}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});
    image.Class<Camera>("TolvaEngine", "Camera", kSealed);
    // A delegate declared inside Camera. It takes the nested form of public visibility, and
    // NestedIn records Camera as its enclosing class; the two belong together.
    image.Class<Camera::CameraEventHandler>("TolvaEngine", "CameraEventHandler", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Camera>();
    image.Class<Events::EventCallback>("TolvaEngine.Events", "EventCallback", kSealed);
    // The number after the backtick is the metadata suffix for the count of type parameters. It
    // has to agree with the template argument and with the list of parameter names: 1 with T0
    // here, 2 with T0 and T1 on the next line. The suffix also keeps these two distinct from the
    // plain EventCallback above.
    image.Class<Events::EventCallbackDefinition<1>>("TolvaEngine.Events", "EventCallback`1", kSealed, {"T0"});
    image.Class<Events::EventCallbackDefinition<2>>("TolvaEngine.Events", "EventCallback`2", kSealed, {"T0", "T1"});

    // The numbers do not rank severity: Exception is 4 and Log is 3, while Error is 0. Code that
    // filters by level cannot simply compare them.
    EnumWithValues<LogType>(image, "TolvaEngine", "LogType",
                            {{"Error", 0}, {"Assert", 1}, {"Warning", 2}, {"Log", 3}, {"Exception", 4}});
    image.Interface<ILogHandler>("TolvaEngine", "ILogHandler");
    image.Interface<IScriptLogger>("TolvaEngine", "IScriptLogger");
    image.Class<ScriptLogger>("TolvaEngine", "ScriptLogger", kTypeAttrPublic);
    // Not public, so scripts in other assemblies cannot name this type, although they can name the
    // logger types around it.
    image.Class<DebugLogHandler>("TolvaEngine", "DebugLogHandler", kTypeAttrNotPublic | kTypeAttrSealed);
    image.Class<Debug>("TolvaEngine", "Debug", kSealed);

    image.Class<TolvaLogWriter>("TolvaEngine", "TolvaLogWriter", kTypeAttrNotPublic);
    image.Class<UnhandledExceptionHandler>("TolvaEngine", "UnhandledExceptionHandler", kTypeAttrNotPublic | kTypeAttrSealed);
    // The serializable flag marks the exception as one that .NET's formatters may serialise.
    image.Class<TolvaException>("TolvaEngine", "TolvaException", kTypeAttrPublic | kTypeAttrSerializable | kTypeAttrSealed);
    image.Class<TolvaSynchronizationContext>("TolvaEngine", "TolvaSynchronizationContext", kTypeAttrNotPublic | kTypeAttrSealed);
    // WorkRequest is a struct nested in the synchronization context, so it is registered as a
    // value type and then attached to its enclosing class, which has to be the class that declares
    // it in C++.
    image.ValueType<TolvaSynchronizationContext::WorkRequest>("TolvaEngine", "WorkRequest")
        .NestedIn<TolvaSynchronizationContext>();

    image.Class<Application>("TolvaEngine", "Application", kSealed);
    image.Class<Application::LowMemoryHandler>("TolvaEngine", "LowMemoryHandler", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Application>();
    image.Class<Application::LogMessageHandler>("TolvaEngine", "LogMessageHandler", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Application>();
    image.Class<BeforeRenderCallbacks>("TolvaEngine", "BeforeRenderCallbacks", kStaticClass);
    // Follows its enclosing static class. The short name OrderedCallback is registered and the
    // nesting is recorded separately, so the string does not contain the outer name.
    image.ValueType<BeforeRenderCallbacks::OrderedCallback>("TolvaEngine", "OrderedCallback")
        .NestedIn<BeforeRenderCallbacks>();
    image.Class<ClassLibraryInitializer>("TolvaEngine", "ClassLibraryInitializer", kStaticClass);
    image.Class<ManagedStreamHelpers>("TolvaEngine", "ManagedStreamHelpers", kStaticClass);
}

// Input, touches and the on-screen keyboard, the cursor, displays, the legacy GUI elements with
// gizmos and graphics entry points, and the mouse-event dispatcher.
void RegisterInputAndDisplays(ImageBuilder& image)
{
    using namespace TolvaEngine;
    // KeyCode takes its values from the TOLVA_KEY_CODES list instead of a table written here. The
    // returned record must be called keyCode, because the helper macro below refers to the
    // variable by that name.
    cilnat::ClassInfo* keyCode = image.Enum<KeyCode>("TolvaEngine", "KeyCode");
// Turns one list entry into one AddEnumValue call. The # operator makes the registered name from
// the entry's own identifier, so name and code come from the same place. The semicolon belongs to
// the macro, which is why the expansion below has none.
#define TOLVA_KEY_CODE_VALUE(name, code) cilnat::AddEnumValue(keyCode, #name, code);
    // Expands the helper for the entries of the list, so a key added to the list is registered
    // without an edit here. The helper is undefined straight afterwards to keep its name out of
    // the rest of the code.
    TOLVA_KEY_CODES(TOLVA_KEY_CODE_VALUE)
#undef TOLVA_KEY_CODE_VALUE
    EnumWithValues<IMECompositionMode>(image, "TolvaEngine", "IMECompositionMode", {{"Auto", 0}, {"On", 1}, {"Off", 2}});
    // The C++ enumerators are not consulted for these pairs, so a new or renumbered phase must be
    // entered here too, or scripts see a different set of names from the native code.
    EnumWithValues<TouchPhase>(image, "TolvaEngine", "TouchPhase",
                               {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
    EnumWithValues<TouchType>(image, "TolvaEngine", "TouchType", {{"Direct", 0}, {"Indirect", 1}, {"Stylus", 2}});
    image.ValueType<Touch>("TolvaEngine", "Touch");
    image.Class<Input>("TolvaEngine", "Input", kSealed);
    EnumWithValues<TouchScreenKeyboardType>(image, "TolvaEngine", "TouchScreenKeyboardType",
                                            {{"Default", 0}, {"ASCIICapable", 1}, {"NumbersAndPunctuation", 2}, {"URL", 3},
                                             {"NumberPad", 4}, {"PhonePad", 5}, {"NamePhonePad", 6}, {"EmailAddress", 7}});
    image.ValueType<TouchScreenKeyboard_InternalConstructorHelperArguments>("TolvaEngine",
                                                                            "TouchScreenKeyboard_InternalConstructorHelperArguments");
    // Sequential layout is added to the sealed flags, so the order of this class's fields is part
    // of its declared layout and should not be changed casually.
    image.Class<TouchScreenKeyboard>("TolvaEngine", "TouchScreenKeyboard", kSealed | kTypeAttrSequentialLayout);
    EnumWithValues<CursorLockMode>(image, "TolvaEngine", "CursorLockMode", {{"None", 0}, {"Locked", 1}, {"Confined", 2}});
    image.Class<Cursor>("TolvaEngine", "Cursor", kSealed);

    image.Class<Display>("TolvaEngine", "Display", kSealed);
    // Nested in Display, whose entry comes just before it. Moving the delegate out of Display in
    // C++ would also mean dropping NestedIn and the nested visibility flag.
    image.Class<Display::DisplaysUpdatedCallback>("TolvaEngine", "DisplaysUpdatedCallback", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Display>();

    image.Class<Gizmos>("TolvaEngine", "Gizmos", kSealed);
    image.ValueType<Internal_DrawTextureArguments>("TolvaEngine", "Internal_DrawTextureArguments");
    image.Class<Graphics>("TolvaEngine", "Graphics", kSealed);
    image.Class<GUIElement>("TolvaEngine", "GUIElement", kTypeAttrPublic);
    image.Class<GUILayer>("TolvaEngine", "GUILayer", kSealed);
    image.Class<GUITexture>("TolvaEngine", "GUITexture", kSealed);
    // Removes only the public bit from the shared static-class flags, which makes the class
    // internal to its assembly and leaves the other bits alone.
    image.Class<GUIStateCache>("TolvaEngine", "GUIStateCache", kStaticClass & ~kTypeAttrPublic);
    // The flags are spelled out without before-field-init. In .NET metadata that flag lets a type
    // initialiser run earlier than the first use of the type, so adding it is more than a cosmetic
    // change.
    image.Class<SendMouseEvents>("TolvaEngine", "SendMouseEvents", kTypeAttrNotPublic | kTypeAttrAbstract | kTypeAttrSealed);
    // HitInfo is attached to SendMouseEvents, which itself is not public, so scripts outside the
    // assembly cannot reach the struct through its enclosing class.
    image.ValueType<SendMouseEvents::HitInfo>("TolvaEngine", "HitInfo").NestedIn<SendMouseEvents>();
}
} // namespace

// Builds the core image in one pass over a single builder: attributes first, then engine objects,
// scripts, input and networking, then utilities, math, curves and playables, and last rendering,
// scenes, events and the player connection. The helpers return nothing that is used here; each
// receives the same image. A type left out of this chain is not described by this registration.
void RegisterCoreModule(ImageBuilder& image)
{
    using namespace TolvaEngine;
    using namespace TolvaEngineInternal;
    using Bindings::HeaderFileAttribute;

    // Attributes of scripts and of the engine's own description.
    image.Class<SerializeField>("TolvaEngine", "SerializeField", kSealed);
    // The namespace appears twice, as a C++ qualifier and as a string. The compiler does not
    // compare the two, or the type names beside them, so a misspelt string still builds and the
    // type is registered under the wrong name.
    image.Class<Serialization::FormerlySerializedAsAttribute>("TolvaEngine.Serialization", "FormerlySerializedAsAttribute", kSealed);
    image.Class<RequiredComponentAttribute>("TolvaEngine", "RequiredComponentAttribute", kSealed);
    image.Class<RangeAttribute>("TolvaEngine", "RangeAttribute", kSealed);
    image.Class<SpaceAttribute>("TolvaEngine", "SpaceAttribute", kSealed);
    image.Class<TextAreaAttribute>("TolvaEngine", "TextAreaAttribute", kSealed);
    image.Class<SelectionRootAttribute>("TolvaEngine", "SelectionRootAttribute", kSealed);
    image.Class<TooltipAttribute>("TolvaEngine", "TooltipAttribute", kSealed);
    image.Class<NativeClassNameAttribute>("TolvaEngine", "NativeClassNameAttribute", kSealed);
    image.Class<ScriptApiVersionAttribute>("TolvaEngine", "ScriptApiVersionAttribute", kSealed);
    image.Class<SerializePrivateVariables>("TolvaEngine", "SerializePrivateVariables", kSealed);
    image.Class<PreferBinarySerialization>("TolvaEngine", "PreferBinarySerialization", kSealed);
    image.Class<ContextMenu>("TolvaEngine", "ContextMenu", kSealed);
    image.Class<AssemblyIsEditorAssembly>("TolvaEngine", "AssemblyIsEditorAssembly", kSealed);
    // The markers of native containers and of the jobs that hold them.
    image.Class<Collections::NativeContainerAttribute>("TolvaEngine.Collections", "NativeContainerAttribute", kSealed);
    // In this group the C++ qualifier is Collections:: while the registered namespace is the full
    // TolvaEngine.Collections. The shorter form compiles because of the using directive for
    // TolvaEngine at the top of the function.
    image.Class<Collections::NativeContainerIsAtomicWriteOnlyAttribute>("TolvaEngine.Collections",
                                                                        "NativeContainerIsAtomicWriteOnlyAttribute", kSealed);
    image.Class<Collections::NativeContainerSupportsDeallocateOnJobCompletionAttribute>(
        "TolvaEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", kSealed);
    image.Class<Collections::NativeContainerSupportsMinMaxWriteRestrictionAttribute>(
        "TolvaEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", kSealed);
    image.Class<Collections::DeallocateOnJobCompletionAttribute>("TolvaEngine.Collections", "DeallocateOnJobCompletionAttribute", kSealed);
    image.Class<Collections::NativeDisableParallelForRestrictionAttribute>("TolvaEngine.Collections",
                                                                          "NativeDisableParallelForRestrictionAttribute", kSealed);
    image.Class<Collections::NativeFixedLengthAttribute>("TolvaEngine.Collections", "NativeFixedLengthAttribute", kSealed);
    image.Class<Collections::NativeMatchesParallelForLengthAttribute>("TolvaEngine.Collections",
                                                                     "NativeMatchesParallelForLengthAttribute", kSealed);
    image.Class<Collections::ReadOnlyAttribute>("TolvaEngine.Collections", "ReadOnlyAttribute", kSealed);
    image.Class<Collections::WriteOnlyAttribute>("TolvaEngine.Collections", "WriteOnlyAttribute", kSealed);
    // These rules live in TolvaEngineInternal, not in TolvaEngine, as does the attribute
    // registered after them. The record returned by Enum is extended one value at a time, with
    // numbers 0 to 3 that must match the C++ enum.
    ClassInfo* rules = image.Enum<TypeInferenceRules>("TolvaEngineInternal", "TypeInferenceRules");
    AddEnumValue(rules, "TypeNamedByFirstArgument", 0);
    AddEnumValue(rules, "TypeNamedBySecondArgument", 1);
    AddEnumValue(rules, "ArrayOfTypeNamedByFirstArgument", 2);
    AddEnumValue(rules, "TypeOfFirstArgument", 3);
    image.Class<TypeInferenceRuleAttribute>("TolvaEngineInternal", "TypeInferenceRuleAttribute", kSealed);

    // Adds the base types such as Object, Component and Behaviour, and runs ahead of the script,
    // input and networking groups.
    RegisterEngineObjects(image);
    RegisterCoreModuleScripts(image);
    RegisterInputAndDisplays(image);
    RegisterCoreNetworking(image);

    // Internals and utility classes.
    image.Class<FloatLimits>("TolvaEngineInternal", "FloatLimits", kStaticClass);
    image.Class<ReflectionExtensions>("TolvaEngineInternal", "ReflectionExtensions", kStaticClass);
    image.Class<ScriptingDelegates>("TolvaEngineInternal", "ScriptingDelegates", kStaticClass);
    image.Class<ObjectStack>("TolvaEngineInternal", "ObjectStack", kTypeAttrPublic);
    // Carries both public and sequential layout and is not sealed, so other classes can derive
    // from it; the order of its fields is part of its declared layout.
    image.Class<TrackedReference>("TolvaEngine", "TrackedReference", kTypeAttrPublic | kTypeAttrSequentialLayout);

    // Math and time.
    image.Class<Mathf>("TolvaEngine", "Mathf", kStaticClass);
    image.Class<Time>("TolvaEngine", "Time", kSealed);
    // The two indexed value types name their indexer "Item", as compilers of scripts expect.
    constexpr uint32_t kReadOnlyStatic = kFieldAttrPrivate | kFieldAttrInitOnly;
    // The fields are stored in Vector3Statics but registered here as private members of Vector3,
    // which is where scripts see them. Each entry pairs a name with the address of its storage,
    // and a mismatched pair of the same type would still compile. The DefaultMember attribute
    // names Item as the indexer, so v[1] in a script means get_Item(1), which is y.
    image.ValueType<Vector3>("TolvaEngine", "Vector3")
        .StaticField("zeroVector", &Vector3Statics::zeroVector, kReadOnlyStatic)
        .StaticField("oneVector", &Vector3Statics::oneVector, kReadOnlyStatic)
        .StaticField("upVector", &Vector3Statics::upVector, kReadOnlyStatic)
        .StaticField("downVector", &Vector3Statics::downVector, kReadOnlyStatic)
        .StaticField("leftVector", &Vector3Statics::leftVector, kReadOnlyStatic)
        .StaticField("rightVector", &Vector3Statics::rightVector, kReadOnlyStatic)
        .StaticField("forwardVector", &Vector3Statics::forwardVector, kReadOnlyStatic)
        .StaticField("backVector", &Vector3Statics::backVector, kReadOnlyStatic)
        .StaticField("positiveInfinityVector", &Vector3Statics::positiveInfinityVector, kReadOnlyStatic)
        .StaticField("negativeInfinityVector", &Vector3Statics::negativeInfinityVector, kReadOnlyStatic)
        .ClassConstructor(&Vector3::ClassConstructor)
        .Attribute<Attr<System::Reflection::DefaultMemberAttribute, Literal("Item")>>()
        .Attribute<Attr<HeaderFileAttribute, Literal("Runtime/Math/Vector3.h")>>();
    // Has the same kinds of static vector as Vector3 except forward and back, which lie along z
    // and have no counterpart in two components.
    image.ValueType<Vector2>("TolvaEngine", "Vector2")
        .StaticField("zeroVector", &Vector2Statics::zeroVector, kReadOnlyStatic)
        .StaticField("oneVector", &Vector2Statics::oneVector, kReadOnlyStatic)
        .StaticField("upVector", &Vector2Statics::upVector, kReadOnlyStatic)
        .StaticField("downVector", &Vector2Statics::downVector, kReadOnlyStatic)
        .StaticField("leftVector", &Vector2Statics::leftVector, kReadOnlyStatic)
        .StaticField("rightVector", &Vector2Statics::rightVector, kReadOnlyStatic)
        .StaticField("positiveInfinityVector", &Vector2Statics::positiveInfinityVector, kReadOnlyStatic)
        .StaticField("negativeInfinityVector", &Vector2Statics::negativeInfinityVector, kReadOnlyStatic)
        .ClassConstructor(&Vector2::ClassConstructor);
    // Of these four vectors only zero and one have getters on Vector4; the two infinity vectors
    // are registered as private fields without one. Each name must stay paired with its own
    // address, since all four share a type and the compiler would accept a swap.
    image.ValueType<Vector4>("TolvaEngine", "Vector4")
        .StaticField("zeroVector", &Vector4Statics::zeroVector, kReadOnlyStatic)
        .StaticField("oneVector", &Vector4Statics::oneVector, kReadOnlyStatic)
        .StaticField("positiveInfinityVector", &Vector4Statics::positiveInfinityVector, kReadOnlyStatic)
        .StaticField("negativeInfinityVector", &Vector4Statics::negativeInfinityVector, kReadOnlyStatic)
        .ClassConstructor(&Vector4::ClassConstructor);
    image.ValueType<Vector2Int>("TolvaEngine", "Vector2Int");
    image.ValueType<Vector3Int>("TolvaEngine", "Vector3Int");
    image.ValueType<RectInt>("TolvaEngine", "RectInt");
    image.ValueType<BoundsInt>("TolvaEngine", "BoundsInt");
    // Registers a single static, the identity, with the same private init-only flags as the
    // vectors, spelled out here. The class constructor has to be passed explicitly, as it is for
    // the other types with static fields.
    image.ValueType<Quaternion>("TolvaEngine", "Quaternion")
        .StaticField("identityQuaternion", &QuaternionStatics::identityQuaternion, kFieldAttrPrivate | kFieldAttrInitOnly)
        .ClassConstructor(&Quaternion::ClassConstructor)
        .Attribute<Attr<System::Reflection::DefaultMemberAttribute, Literal("Item")>>()
        .Attribute<Attr<HeaderFileAttribute, Literal("Runtime/Math/Quaternion.h")>>();
    // Two statics of the same type: zeroMatrix must point at the zero matrix and identityMatrix at
    // the identity, and nothing but the names guards against exchanging them.
    image.ValueType<Matrix4x4>("TolvaEngine", "Matrix4x4")
        .StaticField("zeroMatrix", &Matrix4x4Statics::zeroMatrix, kFieldAttrPrivate | kFieldAttrInitOnly)
        .StaticField("identityMatrix", &Matrix4x4Statics::identityMatrix, kFieldAttrPrivate | kFieldAttrInitOnly)
        .ClassConstructor(&Matrix4x4::ClassConstructor);
    image.ValueType<Color>("TolvaEngine", "Color");
    image.ValueType<Color32>("TolvaEngine", "Color32");
    image.ValueType<Rect>("TolvaEngine", "Rect");
    image.ValueType<Ray>("TolvaEngine", "Ray");
    image.ValueType<RangeInt>("TolvaEngine", "RangeInt");
    image.ValueType<Bounds>("TolvaEngine", "Bounds");
    image.ValueType<BoneWeight>("TolvaEngine", "BoneWeight");
    image.ValueType<Plane>("TolvaEngine", "Plane");
    image.Class<Random>("TolvaEngine", "Random", kSealed);

    // Curves and gradients, each owning a native object.
    image.ValueType<Keyframe>("TolvaEngine", "Keyframe");
    // Once and Clamp are both 1, so after storage the two modes are the same and a value of 1 can
    // be read back under either name. Default is 0, which makes it the mode of a zeroed field. The
    // entries are not in numeric order, so take care when looking for a free value.
    ClassInfo* wrapMode = image.Enum<WrapMode>("TolvaEngine", "WrapMode");
    AddEnumValue(wrapMode, "Once", 1);
    AddEnumValue(wrapMode, "Loop", 2);
    AddEnumValue(wrapMode, "Clamp", 1);
    AddEnumValue(wrapMode, "Default", 0);
    AddEnumValue(wrapMode, "PingPong", 4);
    AddEnumValue(wrapMode, "ClampForever", 8);
    // Sealed with sequential layout, while Gradient below is public with sequential layout but not
    // sealed. Keep that difference when copying either entry, because it decides whether scripts
    // may derive from the class.
    image.Class<AnimationCurve>("TolvaEngine", "AnimationCurve", kSealed | kTypeAttrSequentialLayout);
    image.ValueType<GradientColorKey>("TolvaEngine", "GradientColorKey");
    image.ValueType<GradientAlphaKey>("TolvaEngine", "GradientAlphaKey");
    image.Class<Gradient>("TolvaEngine", "Gradient", kTypeAttrPublic | kTypeAttrSequentialLayout);

    // Playable handles and property names.
    image.ValueType<Playables::PlayableHandle>("TolvaEngine.Playables", "PlayableHandle");
    image.ValueType<Playables::PlayableOutputHandle>("TolvaEngine.Playables", "PlayableOutputHandle");
    // The null output is private here, unlike the public nullPlayable fields of the animation
    // playables, so scripts cannot read this field directly. Its storage is in
    // PlayableOutputStatics, and the class constructor is registered along with it.
    image.ValueType<Playables::PlayableOutput>("TolvaEngine.Playables", "PlayableOutput")
        .StaticField("m_NullPlayableOutput", &Playables::PlayableOutputStatics::m_NullPlayableOutput,
                     kFieldAttrPrivate | kFieldAttrInitOnly)
        .ClassConstructor(&Playables::PlayableOutput::ClassConstructor);
    image.ValueType<PropertyName>("TolvaEngine", "PropertyName");
    image.Class<PropertyNameUtils>("TolvaEngine", "PropertyNameUtils", kTypeAttrPublic);

    // The remaining groups add to the same image after the math, curve and playable types above.
    RegisterCoreRendering(image);
    RegisterCoreScenesAndAssets(image);

    // Persistent events and the player connection.
    RegisterEventClasses(image);
    RegisterPlayerConnectionClasses(image);
}
} // namespace api
