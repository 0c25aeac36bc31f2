// The renderer's animation bindings: which paths bind, what reads and writes reach, and the
// global-illumination notice of a new emission colour.
#include <gtest/gtest.h>

#include <map>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/RendererAnimationBinding.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "objects/modules/ModuleInterfaces.h"
#include "shaders/material/Material.h"

namespace
{
// Stands in for the animation module and keeps the bindings that the renderer code registers, so
// the tests can call them directly. A path goes through GenerateBinding, which packs it into an
// attribute, then through BindValue, which turns that into an index for one renderer, and after
// that floats or object IDs are read and written through the bound curve. Material slots change on
// the renderer itself, while material properties go to its property block and leave the shared
// material alone. The module has to be installed before the bindings are initialised, because
// without one none are made.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t bindingNumber, IAnimationBinding* binding) override
    {
        EXPECT_EQ(type, TypeOf<Renderer>());
        // A second registration under the same number would replace the first, so finding three
        // entries also shows that the three numbers differ. The pointers are only borrowed.
        bindings[bindingNumber] = binding;
    }
    // The renderer reaches only the registration.
    bool GetSkeletonIndicesOfBones(Object*, const uint32_t*, int32_t, int16_t*) override { return false; }
    const GenericBinding* GetClipGenericBindings(Object*, size_t& count) override
    {
        count = 0;
        return nullptr;
    }
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription*, Object*) override
    {
        return nullptr;
    }
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override { *evaluator = nullptr; }
    std::map<int32_t, IAnimationBinding*> bindings;
};

// Counts the emission notices and keeps the last one. The other calls do nothing and return fixed
// answers.
class RecordingEnlighten : public IEnlighten
{
public:
    bool SetEmissive(Object* renderer, const ColorRGBAf& colour) override
    {
        ++calls;
        lastRenderer = renderer;
        lastColor = colour;
        return true;
    }
    bool UpdateMaterials(int32_t) override { return false; }
    void SceneLoaded(int32_t, int32_t) override {}
    void UpdateScene(int32_t, bool, const char*, bool) override {}
    bool LoadSceneData(int32_t, int32_t, Object*, int32_t) override { return true; }
    void UpdateAllMaterials() override {}
    void ForceEnvironmentUpdate() override {}
    void BeginSceneLoad() override {}
    int calls = 0;
    Object* lastRenderer = nullptr;
    ColorRGBAf lastColor;
};

class RendererBindingTest : public testing::Test
{
protected:
    RendererBindingTest()
    {
        // Start-up makes the property name table before the classes; the graphics test
        // environment does not.
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        // Comes before the initialisation, which registers with whatever module is installed at
        // that moment and makes no bindings when there is none.
        SetIAnimation(&m_Animation);
        InitializeRendererAnimationBindings();
        m_Renderer = static_cast<TestRenderer*>(
            Object::Produce(TypeOf<TestRenderer>(), TypeOf<TestRenderer>(), 0, kMemTest, kCreateObjectDefault));
        m_Material = Material::CreateMaterial(nullptr, 0);
        m_Material->SetColor(GetPropertyID("_Color"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
        m_Material->SetFloat(GetPropertyID("_Glossiness"), 0.5f);
        // Slot 0 stays empty and the material sits in slot 1, so property reads have to look past
        // an empty slot to find it.
        m_Renderer->SetMaterialCount(2);
        m_Renderer->SetMaterialAt(1, m_Material->GetInstanceID());
    }
    ~RendererBindingTest() override
    {
        // Taken out before the objects are destroyed, since the recorder is a local of the
        // emission test and ends with that test's body.
        SetIEnlighten(nullptr);
        DestroySingleObject(m_Renderer);
        DestroySingleObject(m_Material);
        CleanupRendererAnimationBindings();
        SetIAnimation(nullptr);
    }
    // An unregistered kind makes at() throw, whereas operator[] would insert a null pointer that
    // is then followed.
    IAnimationBinding& Binding(int32_t kind) { return *m_Animation.bindings.at(kind); }
    // Generates and binds a path; false when it does not bind.
    bool Bind(int32_t kind, const char* path, bool pptr, BoundCurve& bound, GenericBinding* generated = nullptr)
    {
        GenericBinding binding;
        binding.isPPtrCurve = pptr;
        // A refused path returns before either output is written, so the caller's curve keeps what
        // it held.
        if (!Binding(kind).GenerateBinding(core::string(path), pptr, binding))
            return false;
        if (generated != nullptr)
            *generated = binding;
        // The target and the binding are filled in here because the later reads and writes are
        // given nothing but the curve. BindValue supplies the index.
        bound.targetObject = m_Renderer;
        bound.customBinding = &Binding(kind);
        return Binding(kind).BindValue(*m_Renderer, binding, bound) != nullptr;
    }

    RecordingAnimation m_Animation;
    TestRenderer* m_Renderer = nullptr;
    Material* m_Material = nullptr;
};
} // namespace

// Needs a state with no module installed, so it stays outside the fixture, whose destructor sets
// the module back to null.
TEST(RendererBindingRegistration, NoBindingsAreMadeWithoutAnAnimationModule)
{
    ASSERT_EQ(GetIAnimation(), nullptr);
    InitializeRendererAnimationBindings();
    for (int32_t kind : {kRendererMaterialSlotBindingKind, kRendererMaterialPropertyBindingKind, kRendererGenericPropertyBindingKind})
        EXPECT_EQ(GetRendererAnimationBinding(kind), nullptr) << kind;
}

TEST_F(RendererBindingTest, TheThreeBindingsRegisterUnderTheirKinds)
{
    ASSERT_EQ(m_Animation.bindings.size(), 3u);
    // The numbers are written out instead of the constants, so a changed constant makes this test
    // fail.
    for (int32_t kind : {21, 22, 26})
        EXPECT_EQ(m_Animation.bindings.at(kind), GetRendererAnimationBinding(kind)) << kind;
}

TEST_F(RendererBindingTest, PathsBindByTheirForm)
{
    // A property attribute has three parts: the masked name hash in the low 28 bits, the component
    // in bits 28 and 29, and the kind in bits 30 and 31 (0 vector, 1 colour, 2 float). For
    // "_Color.a" that is the hash with 3 << 28 and 1 << 30, or 0x70000000, on top. The letters
    // decide between the first two kinds: r to a mean a colour, z a vector.
    const uint32_t colourHash = ComputePropertyNameHash("_Color") & kMaterialPropertyNameMask;
    const uint32_t vectorHash = ComputePropertyNameHash("_Offset") & kMaterialPropertyNameMask;
    const uint32_t floatHash = ComputePropertyNameHash("_Glossiness") & kMaterialPropertyNameMask;
    const struct
    {
        int32_t kind;
        const char* path;
        bool pptr;
        bool binds;
        uint32_t attribute;
    } cases[] = {
        {21, "m_Materials.Array.data[2]", true, true, 2},
        {21, "m_Materials.Array.data[2]", false, false, 0},
        {21, "m_Materials.Array.data[-1]", true, false, 0},
        {21, "m_Materials.Array.data[2", true, false, 0},
        {21, "m_Other.Array.data[2]", true, false, 0},
        {22, "material._Color.r", false, true, colourHash | (0u << 28) | (1u << 30)},
        {22, "material._Color.a", false, true, colourHash | (3u << 28) | (1u << 30)},
        {22, "material._Offset.z", false, true, vectorHash | (2u << 28) | (0u << 30)},
        {22, "material._Glossiness", false, true, floatHash | (2u << 30)},
        {22, "material._Glossiness", true, false, 0},
        {22, "material._Color.rg", false, false, 0},
        {22, "material._Color.q", false, false, 0},
        {22, "material._Color.", false, false, 0},
        {22, "materials._Color.r", false, false, 0},
    };
    for (const auto& c : cases)
    {
        GenericBinding binding;
        EXPECT_EQ(Binding(c.kind).GenerateBinding(core::string(c.path), c.pptr, binding), c.binds) << c.path << " " << c.pptr;
        // For a refused path the attribute has no meaning, so the 0 in those rows is never
        // compared.
        if (c.binds)
        {
            EXPECT_EQ(binding.attribute, c.attribute) << c.path;
        }
    }
}

TEST_F(RendererBindingTest, MaterialSlotsAreSwappedOnlyInsideTheSlots)
{
    BoundCurve slot;
    ASSERT_TRUE(Bind(21, "m_Materials.Array.data[1]", true, slot));
    EXPECT_EQ(slot.customBindingIndex, 1);
    EXPECT_EQ(Binding(21).GetObjectReferenceValue(slot), m_Material->GetInstanceID());
    // Slots hold instance IDs, so 77 can be stored and read back though the test makes no object
    // with that ID.
    Binding(21).SetObjectReferenceValue(slot, 77);
    EXPECT_EQ(m_Renderer->GetMaterial(1), 77);

    BoundCurve outside;
    // Binding does not check the slot against the renderer's count; the range is tested at each
    // read and write. Slot 5 therefore binds, and then reads 0 and ignores the write.
    ASSERT_TRUE(Bind(21, "m_Materials.Array.data[5]", true, outside));
    Binding(21).SetObjectReferenceValue(outside, 88);
    EXPECT_EQ(Binding(21).GetObjectReferenceValue(outside), 0);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2) << "slot 5 of two changes nothing";
    EXPECT_EQ(Binding(21).GetFloatValue(slot), 0.0f);
}

TEST_F(RendererBindingTest, PropertyReadsComeFromTheMaterialUntilTheRendererWrites)
{
    const int32_t color = GetPropertyID("_Color");
    BoundCurve green;
    ASSERT_TRUE(Bind(22, "material._Color.g", false, green));
    // The generated attribute held a hash of the name. BindValue swaps it for the property ID in
    // the same low bits, so later reads and writes need no lookup by hash.
    EXPECT_EQ(uint32_t(green.customBindingIndex) & kMaterialPropertyNameMask, uint32_t(color)) << "bound to the name ID";
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(green), 0.2f);
    // The write creates an override in the renderer's property block, and from then on reads
    // prefer it to the material's 0.2.
    Binding(22).SetFloatValue(green, 0.9f);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(green), 0.9f);
    ASSERT_NE(m_Renderer->GetPropertyBlock(), nullptr);
    const ShaderPropertySheet& sheet = *m_Renderer->GetPropertyBlock();
    const int32_t index = sheet.FindProperty(color, kShaderPropVector);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(sheet.IsGammaFlagged(index)) << "a colour component is a gamma colour";
    EXPECT_FLOAT_EQ(m_Material->GetColor(color).y, 0.2f) << "the shared material never changes";

    BoundCurve gloss;
    ASSERT_TRUE(Bind(22, "material._Glossiness", false, gloss));
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(gloss), 0.5f);
    Binding(22).SetFloatValue(gloss, 0.25f);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(gloss), 0.25f);
    EXPECT_FLOAT_EQ(m_Material->GetFloat(GetPropertyID("_Glossiness")), 0.5f);

    // A name the property table never saw reads 0.
    BoundCurve unknown;
    GenericBinding generated;
    // An invented hash with the float kind in the top bits. It goes straight to BindValue, which
    // is why the target has to be set by hand below.
    generated.attribute = 0x0ABCDEF1u | (2u << 30);
    ASSERT_NE(Binding(22).BindValue(*m_Renderer, generated, unknown), nullptr);
    unknown.targetObject = m_Renderer;
    // An unknown name still binds, with all the name bits set as the mark for "no property".
    // Reading through it gives 0 instead of failing.
    EXPECT_EQ(uint32_t(unknown.customBindingIndex) & kMaterialPropertyNameMask, kMaterialPropertyNameMask);
    EXPECT_EQ(Binding(22).GetFloatValue(unknown), 0.0f);
}

TEST_F(RendererBindingTest, OnlyTheBlueEmissionChannelNotifiesGlobalIllumination)
{
    RecordingEnlighten enlighten;
    SetIEnlighten(&enlighten);
    const struct
    {
        // The letters b and z both name component 2, so both notify. Writing r, g and b in turn
        // thus gives one notice, not three.
        const char* path;
        // The notice also depends on this index: 3 and 0xFFFD give one, 0xFFFE does not, although
        // the path is a blue emission channel in each case.
        uint16_t realtimeLightmap;
        int calls;
    } cases[] = {
        {"material._EmissionColor.r", 3, 0},
        {"material._EmissionColor.g", 3, 0},
        {"material._EmissionColor.b", 3, 1},
        {"material._EmissionColor.z", 0xFFFD, 1},
        {"material._EmissionColor.b", 0xFFFE, 0},
        {"material._Color.b", 3, 0},
    };
    for (const auto& c : cases)
    {
        enlighten.calls = 0;
        m_Renderer->SetLightmapIndices(0xFFFF, c.realtimeLightmap);
        BoundCurve bound;
        ASSERT_TRUE(Bind(22, c.path, false, bound));
        Binding(22).SetFloatValue(bound, 0.75f);
        EXPECT_EQ(enlighten.calls, c.calls) << c.path << " " << c.realtimeLightmap;
        if (c.calls != 0)
        {
            EXPECT_EQ(enlighten.lastRenderer, m_Renderer);
            // The notice carries the value just written, so the write has to take effect before
            // the colour is passed on.
            EXPECT_FLOAT_EQ(enlighten.lastColor.b, 0.75f);
        }
    }
}

TEST_F(RendererBindingTest, ReceiveShadowsSwitchesAroundZero)
{
    BoundCurve bound;
    GenericBinding generated;
    ASSERT_TRUE(Bind(26, "m_ReceiveShadows", false, bound, &generated));
    // The binding reports a bool, although its values travel as floats.
    EXPECT_EQ(Binding(26).BindValue(*m_Renderer, generated, bound), TypeOf<bool>());
    const struct
    {
        float value;
        bool receive;
    } cases[] = {{0.0005f, false}, {-0.5f, true}, {0.0f, false}, {0.002f, true}, {-0.0009f, false}};
    // The distance from zero decides, not the sign: -0.5 switches shadows on, while 0.0005 and
    // -0.0009 count as zero. The limit lies between 0.0009 and 0.002.
    for (const auto& c : cases)
    {
        Binding(26).SetFloatValue(bound, c.value);
        EXPECT_EQ(m_Renderer->GetReceiveShadows(), c.receive) << c.value;
        // Reads give exactly 1 or 0 from the stored flag, so the float that was written does not
        // come back: after -0.5 the answer is 1.
        EXPECT_EQ(Binding(26).GetFloatValue(bound), c.receive ? 1.0f : 0.0f);
    }
    // The generic binding accepts only the names it knows, so another field name is refused when
    // the path is generated or bound.
    EXPECT_FALSE(Bind(26, "m_CastShadows", false, bound));
}
