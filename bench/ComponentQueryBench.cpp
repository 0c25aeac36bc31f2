// GetComponent of a native type through the scripting fast path against the object model's
// own QueryComponentByType on the same game object, 1,000 calls a side, in rounds of one
// benchmark whose order alternates. The game object holds a Transform and three script
// components; the searched type (Behaviour) matches the second entry. Counter "ratio", goal
// at most 1.5.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "cilnat/Class.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace TolvaEngine
{
class Object : public System::Object
{
    CIL_CLASS(Object, System::Object)
public:
    Object() {}
    CIL_FIELD(internal, void*, m_CachedPtr);
};
class Component : public Object
{
    CIL_CLASS(Component, Object)
public:
    Component() {}
};
class Behaviour : public Component
{
    CIL_CLASS(Behaviour, Component)
public:
    Behaviour() {}
};
class MonoBehaviour : public Behaviour
{
    CIL_CLASS(MonoBehaviour, Behaviour)
public:
    static constexpr bool kCilReceivesEngineMessages = true;
    MonoBehaviour() {}
};
class Transform : public Component
{
    CIL_CLASS(Transform, Component)
public:
    Transform() {}
};
} // namespace TolvaEngine

namespace ComponentQueryBench
{
// The main engine assembly's image, through which the engine finds its module classes.
class Marker : public System::Object
{
    CIL_CLASS(Marker, System::Object)
public:
    Marker() {}
};
class Filler : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Filler, TolvaEngine::MonoBehaviour)
public:
    Filler() {}
};

constexpr int kCalls = 1000;

struct World
{
    GameObject* object = nullptr;
    ScriptingObjectPtr behaviourType = nullptr;
};

void RegisterClasses()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
}

World* StartWorld()
{
    static World* world = []() -> World* {
        InitializeObjectModel(&RegisterClasses);
        CreateFileSystem();
        cilnat::RegisterCorlib();
        {
            cilnat::ImageBuilder image("TolvaEngine.dll");
            image.Class<Marker>("TolvaEngine", "Marker");
        }
        {
            cilnat::ImageBuilder image("TolvaEngine.CoreModule.dll");
            image.Class<TolvaEngine::Object>("TolvaEngine", "Object");
            image.Class<TolvaEngine::Component>("TolvaEngine", "Component");
            image.Class<TolvaEngine::Behaviour>("TolvaEngine", "Behaviour");
            image.Class<TolvaEngine::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
            image.Class<TolvaEngine::Transform>("TolvaEngine", "Transform");
        }
        {
            cilnat::ImageBuilder image("Assembly-CSharp.dll");
            image.Class<Filler>("", "Filler");
        }
        char dir[] = "/tmp/component_query_benchXXXXXX";
        if (mkdtemp(dir) == nullptr)
            return nullptr;
        const std::string path = std::string(dir) + "/global-metadata.dat";
        if (!cilnat::WriteMetadataFile(path.c_str()))
            return nullptr;
        const char* arguments[] = {""};
        const bool started = InitializeScriptingRuntime(dir, dir, 1, arguments);
        std::remove(path.c_str());
        rmdir(dir);
        if (!started)
            return nullptr;
        MonoManager* manager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        const std::vector<core::string> names = {core::string("TolvaEngine.dll"), core::string("TolvaEngine.CoreModule.dll"),
                                                 core::string("Assembly-CSharp.dll")};
        manager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
        SetGameManagerByIndex(kScriptManagerIndex, manager);
        manager->AwakeAfterLoad(kDidLoadFromDisk);

        World* w = new World();
        ScriptingClassPtr filler = FindScriptingClass("Assembly-CSharp.dll", "", "Filler");
        w->behaviourType =
            ScriptingClassGetSystemType(FindScriptingClass("TolvaEngine.CoreModule.dll", "TolvaEngine", "Behaviour"));
        w->object = CreateGameObjectWithComponents("Holder", true, {"Transform"});
        for (int j = 0; j < 3; ++j)
            static_cast<MonoBehaviour*>(AddComponentUnchecked(*w->object, TypeOf<MonoBehaviour>()))->CreateInstanceForClass(filler);
        return w;
    }();
    return world;
}

__attribute__((noinline)) void RunFastPath(const World& world)
{
    for (int i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(GetComponentFastPath(*world.object, world.behaviourType));
}

__attribute__((noinline)) void RunQueryByType(const World& world)
{
    const RuntimeTypeInfo* type = TypeOf<Behaviour>();
    for (int i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(world.object->QueryComponentByType(type));
}
} // namespace ComponentQueryBench

using namespace ComponentQueryBench;

static void BM_GetComponentFastPathVsQueryByType(benchmark::State& state)
{
    World* world = StartWorld();
    if (world == nullptr || world->behaviourType == nullptr || GetComponentFastPath(*world->object, world->behaviourType) == nullptr)
        return state.SkipWithError("the scripting world did not start");
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager->FindNativeTypeForClass(ScriptingClassFromSystemType(world->behaviourType)) != TypeOf<Behaviour>())
        return state.SkipWithError("the searched class has no native type: the fast path would not be measured");
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { RunFastPath(*world); }, [&] { RunQueryByType(*world); });
    const double calls = double(state.iterations()) * kCalls;
    sides.Report(state);
    state.counters["query_ns"] = sides.BaselineSeconds() * 1e9 / calls;
    state.counters["fast_path_ns"] = sides.EngineSeconds() * 1e9 / calls;
}
BENCHMARK(BM_GetComponentFastPathVsQueryByType);

TOLVA_BENCHMARK_MAIN()
