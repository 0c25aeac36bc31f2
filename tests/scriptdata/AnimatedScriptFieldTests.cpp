// Animated script fields through the animation binding registry: the script's table is built
// from the component's type tree with the offsets inside the managed object, ints and enums
// bind as kinds 10 and 11, object references to engine classes as kind 9, and references
// typed as scripts do not bind.
#include "ScriptFieldTestSupport.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/ScriptFieldBinding.h"
#include "animation/module/AnimationScriptCalls.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/hash/CRC32.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "scripting/animation/ScriptingAnimationCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ObjectServices.h"

namespace
{
struct ScriptOnGameObject
{
    explicit ScriptOnGameObject(const char* className)
    {
        // Made with its script asset, which the component on the game object then takes.
        DestroySingleObject(NewScriptComponent(className, true));
        go = CreateGameObjectWithComponents("Animated", true, {"Transform"});
        behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
        behaviour->CreateInstanceForClass(FieldTestClass(className));
    }
    ~ScriptOnGameObject() { DestroyObjectChecked(go, true); }
    GameObject* go;
    MonoBehaviour* behaviour;
};

GenericBinding ScriptBinding(const MonoBehaviour& behaviour, const char* attribute, bool pptr)
{
    GenericBinding binding;
    GetAnimationBindingRegistry()->CreateGenericBinding("", TypeOf<MonoBehaviour>(), behaviour.GetScriptInstanceID(), attribute, pptr,
                                                        binding);
    return binding;
}
} // namespace

TEST(AnimatedScriptFields, BindThroughTheScriptTable)
{
    InstallScriptingAnimationCalls();
    CreateAnimationBindingRegistry();
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    ScriptOnGameObject script("Everything");
    ASSERT_NE(script.behaviour->GetScriptInstanceID(), 0);
    Transform& transform = script.go->GetTransform();

    // Kinds and values by field.
    const struct
    {
        const char* field;
        const RuntimeTypeInfo* type;
        int32_t kind;
        bool enumFlag;
    } cases[] = {
        {"intValue", TypeOf<int>(), kBoundInt, false},
        {"mode", TypeOf<int>(), kBoundEnum, true},
        {"floatValue", TypeOf<float>(), kBoundFloat, false},
        {"flag", TypeOf<bool>(), kBoundBool, false},
        {"v3.y", TypeOf<float>(), kBoundFloat, false},
    };
    for (const auto& c : cases)
    {
        const GenericBinding binding = ScriptBinding(*script.behaviour, c.field, false);
        EXPECT_EQ(binding.isIntCurve != 0, c.enumFlag) << c.field;
        BoundCurve bound;
        EXPECT_EQ(registry.BindFloatCurve(binding, transform, bound), c.type) << c.field;
        EXPECT_EQ(bound.kind, c.kind) << c.field;
        EXPECT_EQ(bound.targetObject, script.behaviour) << c.field;
        const char* name = c.field[0] == 'v' ? "v3" : c.field;
        char* address = InstanceFieldAddress(*script.behaviour, name) + (c.field[0] == 'v' ? 4 : 0);
        EXPECT_EQ(bound.valuePointer, address) << c.field;
    }
    EXPECT_EQ(registry.GetScriptTableCount(), 1u) << "one table per script class";

    // An enum writes like an int.
    BoundCurve mode;
    registry.BindFloatCurve(ScriptBinding(*script.behaviour, "mode", false), transform, mode);
    EXPECT_TRUE(SetBoundCurveFloatValue(mode, 2.5f));
    EXPECT_EQ(InstanceField<int32_t>(*script.behaviour, "mode"), 3);
    EXPECT_FALSE(SetBoundCurveFloatValue(mode, 3.0f));

    // A reference typed as a script does not bind.
    BoundCurve enemy;
    EXPECT_EQ(registry.BindObjectReferenceCurve(ScriptBinding(*script.behaviour, "enemy", true), transform, enemy), nullptr);
    EXPECT_EQ(enemy.kind, kUnboundCurve);
    // An int field is no object reference, and a float curve on a reference binds nothing.
    BoundCurve wrong;
    EXPECT_EQ(registry.BindObjectReferenceCurve(ScriptBinding(*script.behaviour, "intValue", true), transform, wrong), nullptr);
    EXPECT_EQ(wrong.kind, kUnboundCurve);

    // The scripting layer resetting its classes drops the script tables.
    GlobalCallbacks::Get().scriptingDomainUnloading.Invoke();
    EXPECT_EQ(registry.GetScriptTableCount(), 0u);
    DestroyAnimationBindingRegistry();
}

TEST(AnimatedScriptFields, ObjectReferences)
{
    InstallScriptingAnimationCalls();
    CreateAnimationBindingRegistry();
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    ScriptOnGameObject script("ReferenceScript");
    Transform& transform = script.go->GetTransform();
    // This world has no native texture class: the field's class maps to the base Object,
    // and a script reference maps to MonoBehaviour. Neither binds.
    ASSERT_EQ(FindNativeClassForScriptingClass(EngineTestClass("Texture2D")), TypeOf<Object>());
    BoundCurve texture, enemy;
    EXPECT_EQ(registry.BindObjectReferenceCurve(ScriptBinding(*script.behaviour, "texture", true), transform, texture), nullptr);
    EXPECT_EQ(texture.kind, kUnboundCurve);
    EXPECT_EQ(registry.BindObjectReferenceCurve(ScriptBinding(*script.behaviour, "enemy", true), transform, enemy), nullptr);
    EXPECT_EQ(enemy.kind, kUnboundCurve);

    // A bound reference field holds the managed object of the engine object it is given.
    BoundCurve field{InstanceFieldAddress(*script.behaviour, "enemy"), kBoundScriptObjectReference, 0, nullptr, script.behaviour};
    EXPECT_EQ(GetBoundCurveObjectReference(field), 0);
    const int32_t id = script.behaviour->GetInstanceID();
    EXPECT_TRUE(SetBoundCurveObjectReference(field, id));
    EXPECT_EQ(InstanceField<void*>(*script.behaviour, "enemy"), static_cast<void*>(script.behaviour->GetInstance()));
    EXPECT_EQ(GetBoundCurveObjectReference(field), id);
    EXPECT_FALSE(SetBoundCurveObjectReference(field, id));
    EXPECT_TRUE(SetBoundCurveObjectReference(field, 0));
    EXPECT_EQ(GetBoundCurveObjectReference(field), 0);
    DestroyAnimationBindingRegistry();
}

TEST(AnimatedScriptFields, AReferenceDereferencesAsAScriptBehaviourOnlyWhenItIsOne)
{
    ScriptOnGameObject script("Everything");
    struct Case
    {
        const char* what;
        int32_t instanceID;
        Object* expected;
    };
    const Case cases[] = {
        {"the script behaviour", script.behaviour->GetInstanceID(), script.behaviour},
        {"its transform", script.go->GetTransform().GetInstanceID(), nullptr},
        {"its game object", script.go->GetInstanceID(), nullptr},
        {"no object", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PPtrToMonoBehaviour(c.instanceID), c.expected);
    }
}
