// Renderer and sprite renderer properties animated through the animation binding registry:
// the renderers' own bindings claim their attributes, bind on the game object's renderer, and
// the animator's write-back swaps the sprite and the material slot, sets a shader property on
// the renderer's own sheet and switches shadow receiving; the scene's values come back with
// the default write-back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScriptingTestSupport.h"
#include "animation/BalanceAllocator.h"
#include "animation/animator/AnimatorBindings.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/module/AnimationModule.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/ValueArray.h"
#include "core/hash/CRC32.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererAnimationBinding.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "shaders/material/Material.h"

namespace animated_renderer_test
{
using namespace kinetor;

// Follows a curve from its attribute name to a change on a live renderer. CreateGenericBinding
// turns a name into a record, CurveSet wraps such records as an animation set, BuildBindingSet
// resolves them against the scene below a root transform, and the write calls push a ValueArray's
// contents into the objects. The order matters: registry before bindings, bindings before records,
// the binding set before the values made from its constant. What a test allocates from a
// CurveSet's allocator has to be released before that CurveSet goes out of scope.
uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

// The animation module, the registry and the renderers' bindings, registered with it as the
// renderer classes do when the module exists at their initialisation.
class AnimatedRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown leaves this registry standing, so a later test finds it already created.
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        // Has to exist before the initialise calls below, which put the renderers' bindings into
        // it.
        CreateAnimationBindingRegistry();
        // Remembers whether the module is this fixture's own, so that TearDown doesn't clean up
        // one that was running beforehand.
        m_StartedModule = GetIAnimation() == nullptr;
        if (m_StartedModule)
            InitializeAnimationModule();
        // Bindings made before this registry existed are registered nowhere: make them anew.
        CleanupRendererAnimationBindings();
        CleanupSpriteRendererAnimationBinding();
        InitializeRendererAnimationBindings();
        InitializeSpriteRendererAnimationBinding();
    }
    // Undoes SetUp from the inside out: the bindings go while the module and the registry still
    // exist, and the registry goes last.
    void TearDown() override
    {
        CleanupRendererAnimationBindings();
        CleanupSpriteRendererAnimationBinding();
        if (m_StartedModule)
            CleanupAnimationModule();
        DestroyAnimationBindingRegistry();
    }
    bool m_StartedModule = false;
};

TEST_F(AnimatedRendererTest, BindingsAreRegisteredInTheirSlots)
{
    const AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    const struct
    {
        int32_t slot;
        IAnimationBinding* binding;
        const RuntimeTypeInfo* type;
    } cases[] = {
        {kRendererMaterialSlotBindingKind, GetRendererAnimationBinding(kRendererMaterialSlotBindingKind), TypeOf<Renderer>()},
        {kRendererMaterialPropertyBindingKind, GetRendererAnimationBinding(kRendererMaterialPropertyBindingKind), TypeOf<Renderer>()},
        {kRendererGenericPropertyBindingKind, GetRendererAnimationBinding(kRendererGenericPropertyBindingKind), TypeOf<Renderer>()},
        {kSpriteRendererBindingKind, GetSpriteRendererAnimationBinding(), TypeOf<SpriteRenderer>()},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.binding, nullptr) << c.slot;
        EXPECT_EQ(registry.GetCustomBinding(c.slot), c.binding) << c.slot;
        // The entries are searched, not indexed, so their order is free; one entry has to carry
        // both the slot and the class.
        bool listed = false;
        for (const AnimationBindingRegistry::ClassEntry& entry : registry.GetClassEntries())
            listed |= entry.slot == c.slot && entry.type == c.type;
        EXPECT_TRUE(listed) << c.slot;
    }

    // Attributes by class: the sprite renderer inherits the renderer's, its own "m_Sprite" is
    // an object reference only, and other renderers do not have it.
    const struct
    {
        const RuntimeTypeInfo* type;
        const char* attribute;
        bool objectReference;
        // 0 where no custom binding claims the attribute. The class, the name and the
        // object-reference flag all count: "m_Sprite" is claimed as a reference but not as a
        // float, "material._Color.g" names one channel and is claimed while ".gb" is not, and
        // "material._Glow" on a Material gives 0 because the class isn't a renderer.
        int32_t customType;
    } attributes[] = {
        {TypeOf<SpriteRenderer>(), "m_Sprite", true, kSpriteRendererBindingKind},
        {TypeOf<SpriteRenderer>(), "m_Sprite", false, 0},
        {TypeOf<Renderer>(), "m_Sprite", true, 0},
        {TypeOf<SpriteRenderer>(), "m_Materials.Array.data[1]", true, kRendererMaterialSlotBindingKind},
        {TypeOf<SpriteRenderer>(), "m_Materials.Array.data[1]", false, 0},
        {TypeOf<SpriteRenderer>(), "material._Glow", false, kRendererMaterialPropertyBindingKind},
        {TypeOf<SpriteRenderer>(), "material._Color.g", false, kRendererMaterialPropertyBindingKind},
        {TypeOf<SpriteRenderer>(), "material._Color.gb", false, 0},
        {TypeOf<SpriteRenderer>(), "m_ReceiveShadows", false, kRendererGenericPropertyBindingKind},
        {TypeOf<Material>(), "material._Glow", false, 0},
    };
    for (const auto& a : attributes)
    {
        GenericBinding binding;
        registry.CreateGenericBinding("Hero", a.type, 0, a.attribute, a.objectReference, binding);
        EXPECT_EQ(binding.customType, a.customType) << a.type->className << " " << a.attribute << " " << a.objectReference;
        // The path is kept as the CRC32 of its text, and it is filled in even for the rows whose
        // customType is 0.
        EXPECT_EQ(binding.path, Crc("Hero"));
    }
}

// An animation set of float curves and object-reference curves, laid out the way the clip set
// builder lays it out: floats, then the object references as integers.
class CurveSet
{
public:
    CurveSet(std::vector<GenericBinding> floats, std::vector<GenericBinding> objects)
        : m_Floats(std::move(floats)), m_Objects(std::move(objects))
    {
        set.m_FloatBindingCount = uint32_t(m_Floats.size());
        // The set borrows the vectors' storage, so neither vector may be changed once the
        // constructor has run.
        set.m_FloatBindings = m_Floats.data();
        set.m_ObjectReferenceBindingCount = uint32_t(m_Objects.size());
        set.m_ObjectReferenceBindings = m_Objects.data();
        constant = CreateValueArrayConstant(kLastType, uint32_t(m_Floats.size() + m_Objects.size()), allocator);
        // Runs on through both loops while i starts again at 0 for the integers. Three floats and
        // two objects give float 0, float 1, float 2, integer 0, integer 1, so an entry's last
        // number is its index within its own type.
        uint32_t at = 0;
        for (uint32_t i = 0; i < m_Floats.size(); ++i)
            constant->m_ValueArray.Get()[at++] = ValueConstant{0, kFloatType, i};
        for (uint32_t i = 0; i < m_Objects.size(); ++i)
            constant->m_ValueArray.Get()[at++] = ValueConstant{0, kInt32Type, i};
        record.m_ValueConstant = constant;
        // Points at a member of this same object, so the set is usable only as long as the
        // CurveSet lives and stays in place.
        set.m_ClipBindings = &record;
    }
    // The body runs before the members are destroyed, so the allocator is still there to take the
    // constant back.
    ~CurveSet() { DestroyValueArrayConstant(constant, allocator); }
    // A copy's set would point into the first object's vectors and record, and both destructors
    // would free the same constant.
    CurveSet(const CurveSet&) = delete;

    BalanceAllocator allocator;
    animation::AnimationSet set;
    animation::ClipBindingRecord record;
    ValueArrayConstant* constant = nullptr;

private:
    std::vector<GenericBinding> m_Floats, m_Objects;
};

TEST_F(AnimatedRendererTest, CurvesWriteBackIntoTheSpriteRenderer)
{
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    GameObject* root = CreateGameObjectWithComponents("Root", true, {"Transform"});
    GameObject* hero = CreateGameObjectWithComponents("Hero", true, {"Transform"});
    ASSERT_TRUE(root != nullptr && hero != nullptr);
    // Puts the renderer's object below root, which is where the path "Hero" in the records is
    // resolved from.
    hero->GetTransform().SetParent(&root->GetTransform(), kLocalPositionStays);
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponentUnchecked(*hero, TypeOf<SpriteRenderer>()));
    ASSERT_NE(renderer, nullptr);
    Sprite* standing = MakeNative<Sprite>();
    Sprite* running = MakeNative<Sprite>();
    Material* plain = MakeNative<Material>();
    Material* flashing = MakeNative<Material>();
    // The starting sprite, material and shadow setting each differ from what the curves write
    // later, so both the write and the return to defaults are visible.
    renderer->SetSprite(standing->GetInstanceID());
    // The slot has to exist before a material is put into it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterialAt(0, plain->GetInstanceID());
    renderer->SetReceiveShadows(true);

    auto binding = [&](const char* attribute, bool objectReference) {
        GenericBinding b;
        registry.CreateGenericBinding("Hero", TypeOf<SpriteRenderer>(), 0, attribute, objectReference, b);
        return b;
    };
    // The order of these two lists fixes the indices used below: floats 0 to 2 are the glow, the
    // green channel and the shadow switch, and objects 0 and 1 are the sprite and the material
    // slot.
    CurveSet curves({binding("material._Glow", false), binding("material._Color.g", false), binding("m_ReceiveShadows", false)},
                    {binding("m_Sprite", true), binding("m_Materials.Array.data[0]", true)});
    // Built from null parts, as only the curves matter here, yet both builds and the default write
    // take an avatar.
    animation::AvatarConstant* avatar =
        animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), curves.allocator);
    // Counted after the curve constant and the avatar were allocated, so the comparison at the end
    // covers just the binding set, the skeleton bindings and the value array.
    const size_t before = curves.allocator.live.size();
    // Both builds come after the scene values are set and before the first curve write, because
    // the defaults put back later are the values from before those writes.
    AnimatorBindingSet* set = BuildBindingSet(curves.set, root->GetTransform(), *avatar, true, curves.allocator);
    SkeletonBindings* skeleton = BuildSkeletonBindings(root->GetTransform(), *avatar, curves.allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(skeleton, nullptr);

    // Every record bound to the renderer by its slot.
    const int32_t floatKinds[] = {kRendererMaterialPropertyBindingKind, kRendererMaterialPropertyBindingKind,
                                  kRendererGenericPropertyBindingKind};
    // Stops the test before the loop could index past a shorter array.
    ASSERT_EQ(set->floatCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->floats[i].kind, floatKinds[i]) << i;
        EXPECT_EQ(set->floats[i].targetObject, renderer) << i;
    }
    ASSERT_EQ(set->objectReferenceCount, 2u);
    EXPECT_EQ(set->objectReferences[0].kind, kSpriteRendererBindingKind);
    EXPECT_EQ(set->objectReferences[0].customBinding, GetSpriteRendererAnimationBinding());
    EXPECT_EQ(set->objectReferences[1].kind, kRendererMaterialSlotBindingKind);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(set->objectReferences[i].targetObject, renderer) << i;

    // Evaluated values land on the renderer.
    ValueArray* values = CreateValueArray(set->valueArrays->trimmedConstant, curves.allocator);
    ASSERT_NE(values, nullptr);
    // Float curves carry a switch too: the 0.0 in entry 2 turns shadow receiving off.
    values->m_FloatValues.Get()[0] = 0.25f;
    values->m_FloatValues.Get()[1] = 0.5f;
    values->m_FloatValues.Get()[2] = 0.0f;
    // Object references travel as instance IDs in the integer array, whose indices start at 0
    // again after the floats.
    values->m_IntValues.Get()[0] = running->GetInstanceID();
    values->m_IntValues.Get()[1] = flashing->GetInstanceID();
    // Floats and object references are written by separate calls, and neither covers the other's
    // curves.
    WriteFloatCurves(*set, *values);
    WriteObjectReferenceCurves(*set, *values);
    EXPECT_EQ(renderer->GetSprite(), running->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), flashing->GetInstanceID());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    FastPropertyName glow, color;
    glow.Init("_Glow");
    // The sheet is searched by property, without the channel: the ".g" curve writes one component
    // of the vector "_Color".
    color.Init("_Color");
    const ShaderPropertySheet* sheet = renderer->GetPropertyBlock();
    ASSERT_NE(sheet, nullptr);
    const int32_t glowIndex = sheet->FindProperty(glow.index, kShaderPropFloat);
    const int32_t colorIndex = sheet->FindProperty(color.index, kShaderPropVector);
    // The result is used as an index into the sheet next, so a negative one has to end the test
    // here.
    ASSERT_GE(glowIndex, 0);
    ASSERT_GE(colorIndex, 0);
    EXPECT_EQ(sheet->GetFloat(glowIndex), 0.25f);
    // Reads through the bound record instead of the sheet, which checks that reading and writing a
    // curve reach the same place.
    EXPECT_EQ(GetBoundCurveFloatValue(set->floats[0]), 0.25f);
    // Allows a few units of rounding in the last place for the colour channel, where the glow has
    // to match exactly.
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(set->floats[1]), 0.5f);
    EXPECT_EQ(GetBoundCurveObjectReference(set->objectReferences[0]), running->GetInstanceID());
    // The shared material is left alone.
    EXPECT_EQ(renderer->GetMaterial(0), flashing->GetInstanceID());
    EXPECT_FALSE(plain->HasProperty(glow.index));

    // Defaults: the scene's sprite, material and shadow setting back.
    DefaultValuesWrite write;
    write.avatar = avatar;
    // The same root the set was built against.
    write.animatorTransform = &root->GetTransform();
    WriteDefaultValues(set, skeleton, write);
    EXPECT_EQ(renderer->GetSprite(), standing->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), plain->GetInstanceID());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    // Nothing gave the renderer a glow before the curves ran, so its default is 0.
    EXPECT_EQ(GetBoundCurveFloatValue(set->floats[0]), 0.0f);

    // The value array was made from a constant belonging to the binding set, so it is released
    // before the set.
    DestroyValueArray(values, curves.allocator);
    DestroySkeletonBindings(skeleton, curves.allocator);
    DestroyBindingSet(set, curves.allocator);
    // The avatar and the curve constant are still allocated at this point, as they were when the
    // count was taken.
    EXPECT_EQ(curves.allocator.live.size(), before);
    animation::DestroyAvatarConstant(avatar, curves.allocator);
    DestroyObjectChecked(root, true);
    // Sprites and materials aren't part of root's hierarchy, so they are destroyed one by one,
    // after the renderer that refers to them.
    for (Object* o : std::initializer_list<Object*>{standing, running, plain, flashing})
        DestroySingleObject(o);
}

// A renderer destroyed between binding and write-back: its records unbind and the sprite
// write reaches nothing.
TEST_F(AnimatedRendererTest, DestroyedRendererIsSkipped)
{
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    GameObject* root = CreateGameObjectWithComponents("Root", true, {"Transform"});
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponentUnchecked(*root, TypeOf<SpriteRenderer>()));
    ASSERT_NE(renderer, nullptr);
    Sprite* sprite = MakeNative<Sprite>();
    GenericBinding b;
    // An empty path means the root object itself, which is where this renderer sits.
    registry.CreateGenericBinding("", TypeOf<SpriteRenderer>(), 0, "m_Sprite", true, b);
    // Also covers a set without any float curves.
    CurveSet curves({}, {b});
    animation::AvatarConstant* avatar =
        animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), curves.allocator);
    AnimatorBindingSet* set = BuildBindingSet(curves.set, root->GetTransform(), *avatar, true, curves.allocator);
    SkeletonBindings* skeleton = BuildSkeletonBindings(root->GetTransform(), *avatar, curves.allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(skeleton, nullptr);
    // Shows that the record really was bound, without which the check for kind 0 below would prove
    // nothing.
    ASSERT_EQ(set->objectReferences[0].targetObject, renderer);

    // Destroys the component alone; root has to survive, as its transform is used by the default
    // write below.
    DestroyObjectChecked(renderer, true);
    // The record is cleared by the destruction itself, before any write call has run.
    EXPECT_EQ(set->objectReferences[0].kind, 0);
    ValueArray* values = CreateValueArray(set->valueArrays->trimmedConstant, curves.allocator);
    ASSERT_NE(values, nullptr);
    // A live sprite's ID, so the write is skipped because of the unbound record and not for lack
    // of a value.
    values->m_IntValues.Get()[0] = sprite->GetInstanceID();
    // Nothing is left to compare afterwards: this call and the default write pass by returning
    // without touching the destroyed renderer.
    WriteObjectReferenceCurves(*set, *values);
    DefaultValuesWrite write;
    write.avatar = avatar;
    write.animatorTransform = &root->GetTransform();
    WriteDefaultValues(set, skeleton, write);

    DestroyValueArray(values, curves.allocator);
    DestroySkeletonBindings(skeleton, curves.allocator);
    DestroyBindingSet(set, curves.allocator);
    animation::DestroyAvatarConstant(avatar, curves.allocator);
    DestroyObjectChecked(root, true);
    DestroySingleObject(sprite);
}
} // namespace animated_renderer_test
