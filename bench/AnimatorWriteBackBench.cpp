// The animator's write-back of 1,000 bound local positions and 1,000 bound float fields of
// components (WriteTransformCurves and WriteFloatCurves over a binding set built by
// BuildBindingSet) against calling SetLocalPosition on the same transforms and assigning
// the same fields directly. Each round writes the other of two value sets, so every value
// changes. The "ratio" counter is the write-back's time over the baseline's (goal: at most
// 1.5).
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "animation/animator/AnimatorBindings.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ValueArray.h"
#include "core/hash/CRC32.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

// A component with one animated float.
class BenchAnimatedComponent : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(BenchAnimatedComponent, Tolva::Component)
public:
    BenchAnimatedComponent(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The float binding in the benchmark hashes this same name, so renaming the field here
        // means changing the hash there too.
        transfer.Transfer(value, "m_Value");
    }
    float value = 0.0f;
};
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BenchAnimatedComponent)
void BenchAnimatedComponent::RegisterClass()
{
    RegisterObjectClass<BenchAnimatedComponent>(
        ObjectClassDescription{"BenchAnimatedComponent", "", 90790, false, false, nullptr, nullptr, nullptr});
}

namespace
{
using namespace kinetor;
using namespace kinetor::animation;
constexpr uint32_t kCount = 1000;

// Adds the Transform before AwakeAfterLoad and joins the parent only afterwards, keeping the local
// position. A null parent leaves the object as a root.
GameObject* MakeObject(const std::string& name, Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemDefault, kCreateObjectDefault));
    go->SetName(name.c_str());
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemDefault, kCreateObjectDefault));
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    return go;
}

void BM_AnimatorWriteBackVsDirectWrites(benchmark::State& state)
{
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterAnimationClasses();
            // Registered while the object model is initialized, since
            // TypeOf<BenchAnimatedComponent>() is read for its type ID further down.
            BenchAnimatedComponent::RegisterClass();
        });
    // Created before the binding set is built and destroyed at the very end, after the set is
    // gone.
    CreateAnimationBindingRegistry();
    memory::KinetorAllocator allocator(kMemDefault);

    GameObject* rootObject = MakeObject("Root", nullptr);
    Transform& root = rootObject->GetTransform();
    std::vector<Transform*> transforms;
    std::vector<BenchAnimatedComponent*> components;
    std::vector<GenericBinding> floats;
    std::vector<AnimationSetTransformBinding> positions;
    const int32_t classID = TypeOf<BenchAnimatedComponent>()->persistentTypeID;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // Each node gets a name of its own, so the path hashes tell the nodes apart.
        const std::string name = "Node" + std::to_string(i);
        GameObject* go = MakeObject(name, &root);
        transforms.push_back(&go->GetTransform());
        components.push_back(static_cast<BenchAnimatedComponent*>(AddComponentUnchecked(*go, TypeOf<BenchAnimatedComponent>())));
        // The path is relative to the root: the nodes are its direct children, so the hash covers
        // just "Node7", for example, without "Root" in front.
        const uint32_t path = ComputeCRC32(name.data(), name.size());
        GenericBinding b;
        b.path = path;
        // The last argument is the length of the name and has to change along with it.
        b.attribute = ComputeCRC32("m_Value", 7);
        b.typeID = classID;
        floats.push_back(b);
        positions.push_back(AnimationSetTransformBinding{path, 1});
    }

    // The set: 1,000 floats, then 1,000 positions, none constant.
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, 2 * kCount, allocator);
    // The array was created with the placeholder type kLastType, so each entry gets its real type
    // here. Floats take entries 0 to 999 and positions 1,000 to 1,999.
    for (uint32_t i = 0; i < kCount; ++i)
    {
        constant->m_ValueArray.Get()[i] = ValueConstant{0, kFloatType, i};
        // The index restarts at 0 for positions, so entry 1,005 refers to position 5. It carries
        // the same path hash as its transform binding, while the float entries carry 0.
        constant->m_ValueArray.Get()[kCount + i] = ValueConstant{positions[i].m_PathHash, kPositionType, i};
    }
    ClipBindingRecord record;
    record.m_ValueConstant = constant;
    // The set keeps raw pointers to the two vectors, the record and, through it, the value
    // constant. The vectors must not grow from here on, and the counts must match their sizes.
    AnimationSet set;
    set.m_FloatBindingCount = kCount;
    set.m_FloatBindings = floats.data();
    set.m_TransformBindingCount = kCount;
    // Constant transforms start at this index, so setting it to the full count leaves that range
    // empty and each position is treated as animated.
    set.m_FirstConstantTransformIndex = kCount;
    set.m_TransformBindings = positions.data();
    set.m_ClipBindings = &record;
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), allocator);
    // Comes after the nodes and their components exist, because the targets are looked up under
    // the root at this point.
    AnimatorBindingSet* bindings = BuildBindingSet(set, root, *avatar, true, allocator);

    ValueArray* values[2] = {CreateValueArray(constant, allocator), CreateValueArray(constant, allocator)};
    for (int v = 0; v < 2; ++v)
        for (uint32_t i = 0; i < kCount; ++i)
        {
            // The two sets differ in each record: float 5 is 5 in one and 6 in the other, and
            // position 5 goes from (5, 0, 1) to (5, 1, 1).
            values[v]->m_FloatValues.Get()[i] = float(i) + float(v);
            values[v]->m_PositionValues.Get()[i] = {float(i), float(v), 1.0f, 0.0f};
        }

    bench::SideBySide sides;
    int round = 0;
    for (auto _ : state)
    {
        // The lowest bit of the round number picks the set. In round 0 the write-back gets set 0
        // and the direct writes set 1; in round 1 they swap.
        const ValueArray& engineValues = *values[round & 1];
        const ValueArray& baselineValues = *values[(round + 1) & 1];
        sides.Round(
            [&] {
                // Positions go first and floats second, and the direct writes below keep the same
                // order in two separate loops.
                WriteTransformCurves(*bindings, engineValues, nullptr, 0);
                WriteFloatCurves(*bindings, engineValues);
            },
            [&] {
                const math::float3* p = baselineValues.m_PositionValues.Get();
                const float* f = baselineValues.m_FloatValues.Get();
                // Value i belongs to transform i because the nodes, the bindings and the values
                // were filled in the same order. The fourth component of the stored position is
                // not used.
                for (uint32_t i = 0; i < kCount; ++i)
                    transforms[i]->SetLocalPosition(Vector3f(p[i].x, p[i].y, p[i].z));
                for (uint32_t i = 0; i < kCount; ++i)
                    components[i]->value = f[i];
            });
        ++round;
        // Reading a field that both sides write keeps the stores from being optimized away.
        benchmark::DoNotOptimize(components[kCount - 1]->value);
    }
    sides.Report(state);
    // Every record bound, so the write-back really reaches the scene.
    uint32_t bound = 0;
    // A float record counts when it was bound as a float field, and a transform record when it has
    // a target object. With each one bound the counter shows 2,000; a path or attribute that
    // matched nothing would lower it.
    for (uint64_t i = 0; i < bindings->floatCount; ++i)
        bound += bindings->floats[i].kind == kBoundFloat ? 1u : 0u;
    for (uint64_t i = 0; i < bindings->transformCount; ++i)
        bound += bindings->transforms[i].targetObject != nullptr ? 1u : 0u;
    state.counters["bound_records"] = double(bound);

    // The value arrays and the binding set were built from the constant, so they are released
    // before it.
    DestroyValueArray(values[0], allocator);
    DestroyValueArray(values[1], allocator);
    DestroyBindingSet(bindings, allocator);
    DestroyAvatarConstant(avatar, allocator);
    DestroyValueArrayConstant(constant, allocator);
    // The scene goes after the binding set, whose transform records point at target objects in it.
    DestroyObjectChecked(rootObject, true);
    DestroyAnimationBindingRegistry();
}
} // namespace

BENCHMARK(BM_AnimatorWriteBackVsDirectWrites);

TOLVA_BENCHMARK_MAIN()
