/*
 * Starts and stops the scripting runtime over the test images, and makes and fills the components
 * that the tests transfer. StartScriptFieldWorld has to succeed before the other functions are
 * used, because classes are looked up by name in the running runtime and new script assets are
 * added to the manager it creates. The manager, the script assets and the temporary data folder
 * are kept in file-level variables until StopScriptFieldWorld releases them. Components are not
 * tracked: whoever asks for one destroys it. Field values are written straight into the managed
 * instance's memory, at the offset the runtime reports for the field's name.
 */
#include "ScriptFieldWorld.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ScriptFieldTestClasses.h"
#include "cilnat/Runtime.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/stream/WrappedEngineValues.h"

namespace
{
// The test images hold only what the serialization needs: the module tables' reports of the
// classes they miss are not part of what is tested.
int QuietConsole(int, const char*, va_list) { return 0; }

// The temporary folder that holds the metadata file the runtime starts from. It is deleted with
// its contents when the world stops.
std::string gDataDir;
MonoManager* gManager = nullptr;
// One script asset for each class name, made on first request and shared by later components of
// that class. The map owns them until the world stops.
std::map<std::string, MonoScript*> gScripts;

// The object model takes a registration function without parameters, so the caller's extra
// function reaches RegisterNativeClasses through this variable.
void (*gMoreClasses)() = nullptr;

void RegisterNativeClasses()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
    if (gMoreClasses != nullptr)
        gMoreClasses();
}

// The downcast is unchecked and holds because the type asked for is T's own.
template<class T>
T* MakeNativeObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
// The stride comes from the element class, so value types lie inline in the array while classes
// take one pointer for each element.
ScriptingArrayPtr NewArrayOf(ScriptingClassPtr element, uint32_t length)
{
    return ScriptingArrayNew(element, ScriptingClassArrayElementSize(element), length);
}

// Builds the managed list by writing its backing array and count directly, without calling its
// Add. The count may be smaller than the array, which gives a list with spare capacity.
ScriptingObjectPtr NewListOf(MonoBehaviour& behaviour, const char* field, ScriptingArrayPtr items, int32_t size)
{
    // The list class is taken from the field's declared type, so the array passed in must have
    // that list's element type; nothing here checks it.
    ScriptingClassPtr listClass = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(behaviour.GetClass(), field)));
    ScriptingObjectPtr list = NewConstructedObject(listClass);
    // The count is written 8 bytes after the array pointer. This relies on 8-byte pointers and on
    // the count directly following the array in the list's layout.
    const size_t itemsOffset = ScriptingFieldGetOffset(GetGenericListItemsField(listClass));
    *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + itemsOffset) = items;
    *reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + itemsOffset + 8) = size;
    return list;
}

// The immediate-mode GUI module as far as script fields need it: its style class.
class StyleOnlyGUIModule : public IIMGUI
{
public:
    int32_t GetScriptGUIValue(const void*) override { return 0; }
    void AddGUIBehaviour(IntrusiveListNode<Behaviour>&, int32_t) override {}
    bool RunBehaviourGUI(void*, void*&, const void*, int32_t) override { return false; }
    void ReleaseGUIState(void*) override {}
    // Looked up when asked for and not stored at construction, since the module is a static object
    // that exists before the runtime has any classes.
    void* GetGUIStyleClass() override { return EngineTestClass("GUIStyle"); }
};
StyleOnlyGUIModule gGUIModule;
} // namespace

bool StartScriptFieldWorld(void (*moreClasses)())
{
    // Must be set before the object model starts, because RegisterNativeClasses reads it when
    // called.
    gMoreClasses = moreClasses;
    InitializeObjectModel(&RegisterNativeClasses);
    CreateFileSystem();
    // The class library and the test classes are registered before the metadata file is written.
    // That call gets nothing but a path, so it can only draw on what is already registered.
    cilnat::RegisterCorlib();
    RegisterScriptFieldTestClasses();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/tolva-scriptdata-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::fprintf(stderr, "script field world: no temporary folder\n");
        return false;
    }
    gDataDir = pattern;
    if (!cilnat::WriteMetadataFile((gDataDir + "/global-metadata.dat").c_str()))
    {
        std::fprintf(stderr, "script field world: the metadata file could not be written\n");
        return false;
    }
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(gDataDir.c_str(), gDataDir.c_str(), 1, arguments))
    {
        std::fprintf(stderr, "script field world: the runtime did not start\n");
        return false;
    }
    InstallScriptFieldSerialization();
    gManager = MakeNativeObject<MonoManager>();
    const std::vector<core::string> names = {"TolvaEngine.CoreModule.dll", "TestScripts.dll"};
    // The second argument needs one number for each assembly name, so it is sized from the same
    // list.
    gManager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
    SetGameManagerByIndex(kScriptManagerIndex, gManager);
    // The module has to be in place before the manager wakes: the transfer tables are registered
    // during that wake, and their style row comes from this module's class.
    SetIIMGUI(&gGUIModule);
    // The previous hook is put back right after the wake, so messages logged later by the tests
    // themselves are not swallowed.
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&QuietConsole);
    gManager->AwakeAfterLoad(kDidLoadFromDisk);
    SetConsoleOutputHook(previous);
    return true;
}

// Takes the world down from the top: script assets first, then the manager, then the serialization
// and the runtime, and the object model last because the objects before it are destroyed through
// it.
void StopScriptFieldWorld()
{
    for (auto& [name, script] : gScripts)
        DestroySingleObject(script);
    gScripts.clear();
    // The index is cleared before the manager is destroyed, so that it never refers to a dead
    // object.
    SetGameManagerByIndex(kScriptManagerIndex, nullptr);
    SetIIMGUI(nullptr);
    DestroySingleObject(gManager);
    gManager = nullptr;
    RemoveScriptFieldSerialization();
    ShutdownScriptingRuntime();
    // With an error code passed in, a folder that cannot be removed is ignored instead of throwing
    // during shutdown.
    std::error_code ignored;
    std::filesystem::remove_all(gDataDir, ignored);
    CleanupObjectModel();
}

ScriptingClassPtr FieldTestClass(const char* name) { return FindScriptingClass("TestScripts.dll", "", name); }
ScriptingClassPtr EngineTestClass(const char* name) { return FindScriptingClass("TolvaEngine.CoreModule.dll", "TolvaEngine", name); }

MonoScript* ScriptAssetOf(const char* className)
{
    // The key becomes a std::string, so names are compared by their text and not by pointer.
    // Nothing is created here.
    auto found = gScripts.find(className);
    return found != gScripts.end() ? found->second : nullptr;
}

MonoBehaviour* NewScriptComponent(const char* className, bool withScriptAsset)
{
    // The asset is made before the component's instance, so that the component can name its
    // script. A second request for the same class reuses the first asset.
    if (withScriptAsset && ScriptAssetOf(className) == nullptr)
    {
        MonoScript* script = MakeNativeObject<MonoScript>();
        script->Init(core::string(kMemString), className, "", "TestScripts.dll", false);
        script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        gManager->AddScript(script->GetInstanceID());
        gScripts[className] = script;
    }
    MonoBehaviour* behaviour = MakeNativeObject<MonoBehaviour>();
    behaviour->CreateInstanceForClass(FieldTestClass(className));
    return behaviour;
}

// The offset counts from the start of the object, header included, so it is added to the object's
// own address. The field must exist, and InstanceField trusts its caller to name the field's real
// type.
char* InstanceFieldAddress(MonoBehaviour& behaviour, const char* fieldName)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(behaviour.GetClass(), fieldName);
    return ScriptingObjectBytes(behaviour.GetInstance()) + ScriptingFieldGetOffset(field);
}

void FillEverything(MonoBehaviour& b, MonoBehaviour& enemy)
{
    using namespace FieldTests;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    InstanceField<bool>(b, "flag") = true;
    // The integers are chosen so that a wrong width or sign shows. 200 and 60000 would turn
    // negative if read as signed, 4000000000 is beyond the int32 maximum, and -(1 << 40) cut to 32
    // bits would be 0.
    InstanceField<uint8_t>(b, "byteValue") = 200;
    InstanceField<int8_t>(b, "sbyteValue") = -5;
    InstanceField<int16_t>(b, "shortValue") = -300;
    InstanceField<uint16_t>(b, "ushortValue") = 60000;
    InstanceField<char16_t>(b, "charValue") = u'\u00e9';
    InstanceField<int32_t>(b, "intValue") = -123456;
    InstanceField<uint32_t>(b, "uintValue") = 4000000000u;
    InstanceField<int64_t>(b, "longValue") = -(int64_t(1) << 40);
    InstanceField<uint64_t>(b, "ulongValue") = uint64_t(1) << 63;
    InstanceField<float>(b, "floatValue") = 1.25f;
    InstanceField<double>(b, "doubleValue") = -2.5;
    // The text is UTF-8: its accented letter takes two bytes but is one UTF-16 unit in the managed
    // string, so the byte length of 6 differs from the 5 characters.
    InstanceField<ScriptingStringPtr>(b, "text") = ScriptingStringNew("h\xC3\xA9llo");
    InstanceField<Vector2>(b, "v2") = Vector2{1, 2};
    InstanceField<Vector3>(b, "v3") = Vector3{3, 4, 5};
    InstanceField<Vector4>(b, "v4") = Vector4{6, 7, 8, 9};
    InstanceField<Vector2Int>(b, "v2i") = Vector2Int{-1, -2};
    InstanceField<Vector3Int>(b, "v3i") = Vector3Int{-3, -4, -5};
    InstanceField<Quaternion>(b, "rotation") = Quaternion{0, 0, 0.5f, 1};
    InstanceField<Color>(b, "color") = Color{0.1f, 0.2f, 0.3f, 0.4f};
    InstanceField<Color32>(b, "color32") = Color32{1, 2, 3, 4};
    InstanceField<Rect>(b, "rect") = Rect{1, 2, 3, 4};
    InstanceField<RectInt>(b, "rectInt") = RectInt{5, 6, 7, 8};
    InstanceField<Bounds>(b, "bounds") = Bounds{Vector3{1, 1, 1}, Vector3{2, 2, 2}};
    InstanceField<BoundsInt>(b, "boundsInt") = BoundsInt{Vector3Int{1, 2, 3}, Vector3Int{4, 5, 6}};
    // An element off the diagonal, so that swapping rows and columns would move the 5 to m10 and
    // be noticed.
    InstanceField<Matrix4x4>(b, "matrix").m01 = 5;
    InstanceField<LayerMask>(b, "layers").m_Mask = 0x55;
    InstanceField<PropertyName>(b, "property").id = 77;
    ScriptingObjectPtr curve = NewConstructedObject(EngineTestClass("AnimationCurve"));
    // The key goes into the native curve behind the managed object, reached through its cached
    // pointer. The managed object is therefore constructed first.
    static_cast<::AnimationCurve*>(ScriptingObjectGetCachedPtr(curve))->AddKey(Keyframe{1.0f, 2.0f, 0.0f, 0.0f});
    InstanceField<ScriptingObjectPtr>(b, "curve") = curve;
    ScriptingObjectPtr offset = NewConstructedObject(EngineTestClass("RectOffset"));
    *static_cast<RectOffsetValue*>(ScriptingObjectGetCachedPtr(offset)) = RectOffsetValue{1, 2, 3, 4};
    InstanceField<ScriptingObjectPtr>(b, "offset") = offset;
    InstanceField<Mode>(b, "mode") = Mode::Run;
    InstanceField<ScriptingObjectPtr>(b, "enemy") = enemy.GetInstance();
    ScriptingObjectPtr item = NewConstructedObject(FieldTestClass("Item"));
    // Item describes the whole managed object, so the object pointer itself is cast. Inner below
    // is a value type and is written in place inside the component.
    reinterpret_cast<Item*>(item)->value = 99;
    InstanceField<ScriptingObjectPtr>(b, "item") = item;
    InstanceField<Inner>(b, "inner") = Inner{4, 0.5f};
    InstanceField<Buffers>(b, "buffers").ints.tail[1] = 31;
    InstanceField<Buffers>(b, "buffers").bytes.tail[1] = 7;
    // The last argument of ScriptingArrayElementPtr is the element size in bytes and has to match
    // the array's element: 1 for bool, 12 for Vector3, 64 for a matrix.
    ScriptingArrayPtr flags = NewArrayOf(common.boolean, 3);
    *static_cast<bool*>(ScriptingArrayElementPtr(flags, 1, 1)) = true;
    InstanceField<ScriptingArrayPtr>(b, "flags") = flags;
    ScriptingArrayPtr shorts = NewArrayOf(common.int16, 1);
    *static_cast<int16_t*>(ScriptingArrayElementPtr(shorts, 0, 2)) = -2;
    InstanceField<ScriptingArrayPtr>(b, "shorts") = shorts;
    ScriptingArrayPtr ints = NewArrayOf(common.int32, 2);
    *static_cast<int32_t*>(ScriptingArrayElementPtr(ints, 1, 4)) = 12;
    InstanceField<ScriptingArrayPtr>(b, "ints") = ints;
    ScriptingArrayPtr floats = NewArrayOf(common.single, 4);
    *static_cast<float*>(ScriptingArrayElementPtr(floats, 0, 4)) = 0.75f;
    // The array has room for 4 but the list counts 2, so a writer that took the array's length
    // would write two elements too many.
    InstanceField<ScriptingObjectPtr>(b, "floats") = NewListOf(b, "floats", floats, 2);
    ScriptingArrayPtr texts = NewArrayOf(common.string, 2);
    // Slot 1 stays null, so a null string inside an array is covered as well.
    ScriptingArraySetObject(texts, 0, ScriptingStringNew("abc"));
    InstanceField<ScriptingArrayPtr>(b, "texts") = texts;
    ScriptingArrayPtr points = NewArrayOf(EngineTestClass("Vector3"), 1);
    static_cast<Vector3*>(ScriptingArrayElementPtr(points, 0, 12))->y = 8;
    InstanceField<ScriptingObjectPtr>(b, "points") = NewListOf(b, "points", points, 1);
    ScriptingArrayPtr matrices = NewArrayOf(EngineTestClass("Matrix4x4"), 1);
    static_cast<Matrix4x4*>(ScriptingArrayElementPtr(matrices, 0, 64))->m23 = 6;
    InstanceField<ScriptingArrayPtr>(b, "matrices") = matrices;
    InstanceField<ScriptingArrayPtr>(b, "colors") = NewArrayOf(EngineTestClass("Color32"), 2);
    InstanceField<ScriptingArrayPtr>(b, "properties") = NewArrayOf(EngineTestClass("PropertyName"), 2);
    ScriptingArrayPtr curves = NewArrayOf(EngineTestClass("AnimationCurve"), 2);
    // Slot 0 stays null and slot 1 holds an empty curve, which covers both a missing and a present
    // wrapped value.
    ScriptingArraySetObject(curves, 1, NewConstructedObject(EngineTestClass("AnimationCurve")));
    InstanceField<ScriptingArrayPtr>(b, "curves") = curves;
    ScriptingArrayPtr offsets = NewArrayOf(EngineTestClass("RectOffset"), 1);
    // The same object is also in the field "offset", as the item below is in both "item" and
    // "itemArray".
    ScriptingArraySetObject(offsets, 0, offset);
    InstanceField<ScriptingArrayPtr>(b, "offsets") = offsets;
    ScriptingArrayPtr modes = NewArrayOf(FieldTestClass("Mode"), 2);
    *static_cast<Mode*>(ScriptingArrayElementPtr(modes, 1, 4)) = Mode::Run;
    InstanceField<ScriptingArrayPtr>(b, "modes") = modes;
    ScriptingArrayPtr enemies = NewArrayOf(FieldTestClass("Enemy"), 2);
    // Slot 1 stays null, so the array contributes one reference to the enemy and one zero.
    ScriptingArraySetObject(enemies, 0, enemy.GetInstance());
    InstanceField<ScriptingArrayPtr>(b, "enemies") = enemies;
    ScriptingArrayPtr itemArray = NewArrayOf(FieldTestClass("Item"), 1);
    ScriptingArraySetObject(itemArray, 0, item);
    InstanceField<ScriptingArrayPtr>(b, "itemArray") = itemArray;
    ScriptingArrayPtr inners = NewArrayOf(FieldTestClass("Inner"), 2);
    // An Inner is an int and a float, 8 bytes, so this writes at byte 8 of the elements.
    static_cast<Inner*>(ScriptingArrayElementPtr(inners, 1, 8))->a = 21;
    InstanceField<ScriptingObjectPtr>(b, "inners") = NewListOf(b, "inners", inners, 2);
}
