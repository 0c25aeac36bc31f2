// "TolvaEngine.Graphics::Internal_DrawTexture": the managed argument record reaches the GUI
// texture drawing field by field, with the material converted to the native one. The culling
// group's Dispose and FinalizerFailure free the engine group the managed object holds.
#include <vector>

#include "camera/gui/GUITextureDrawing.h"
#include "lighting/culling/CullingGroup.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "support/LogCapture.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"

using namespace BindingTests;

namespace
{
class RecordedDrawing : public GUITextureDrawing
{
public:
    RecordedDrawing() { SetGUITextureDrawing(this); }
    ~RecordedDrawing() override { SetGUITextureDrawing(nullptr); }
    void DrawGUITexture(const GUITextureDrawArguments& arguments) override { draws.push_back(arguments); }
    std::vector<GUITextureDrawArguments> draws;
};

// The record as the script API lays it out.
struct ManagedDrawTextureArguments
{
    float screenRect[4];
    float sourceRect[4];
    int32_t borders[4];
    uint8_t color[4];
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
    int32_t pass;
    float borderWidths[4];
    float cornerRadii[4];
};
} // namespace

TEST(GraphicsBindings, DrawTextureHandsTheRecordToTheGUITextureDrawing)
{
    RecordedDrawing drawing;
    Material* material = Material::CreateMaterial(nullptr, 0);
    ManagedDrawTextureArguments arguments{{1, 2, 30, 40}, {0, 0.5f, 1, 0.5f}, {3, 4, 5, 6}, {10, 20, 30, 255}, nullptr,
                                          GetScriptingWrapper(material), 2, {1, 2, 3, 4}, {0, 0, 5, 0}};
    auto draw = Binding<void(const ManagedDrawTextureArguments*)>(
        "TolvaEngine.Graphics::Internal_DrawTexture(TolvaEngine.Internal_DrawTextureArguments&)");
    draw(&arguments);
    ASSERT_EQ(drawing.draws.size(), 1u);
    const GUITextureDrawArguments& drawn = drawing.draws[0];
    EXPECT_EQ(drawn.screenRect.x, 1);
    EXPECT_EQ(drawn.screenRect.height, 40);
    EXPECT_EQ(drawn.sourceRect.y, 0.5f);
    EXPECT_EQ(drawn.leftBorder, 3);
    EXPECT_EQ(drawn.rightBorder, 4);
    EXPECT_EQ(drawn.topBorder, 5);
    EXPECT_EQ(drawn.bottomBorder, 6);
    EXPECT_EQ(drawn.color.g, 20);
    EXPECT_EQ(drawn.color.a, 255);
    EXPECT_EQ(drawn.borderScale, 1.0f);
    EXPECT_EQ(drawn.texture, nullptr);
    EXPECT_EQ(drawn.material, material);
    EXPECT_EQ(drawn.pass, 2);
    EXPECT_EQ(drawn.borderWidths.y, 2.0f);
    EXPECT_EQ(drawn.borderWidths.w, 4.0f);
    EXPECT_EQ(drawn.cornerRadii.z, 5.0f);

    // A destroyed material's wrapper hands no material on.
    DestroySingleObject(material);
    draw(&arguments);
    ASSERT_EQ(drawing.draws.size(), 2u);
    EXPECT_EQ(drawing.draws[1].material, nullptr);
}

// Both take the engine group out of the managed object's first field and destroy it once; only
// the finalizer's call reports that Dispose was missed. A later call, or one without an object,
// frees and reports nothing.
TEST(GraphicsBindings, CullingGroupDisposeAndFinalizerFailureFreeTheGroupOnce)
{
    const struct
    {
        const char* signature;
        size_t reports;
    } cases[] = {
        {"TolvaEngine.CullingGroup::Dispose()", 0},
        {"TolvaEngine.CullingGroup::FinalizerFailure()", 1},
    };
    for (const auto& c : cases)
    {
        auto call = Binding<void(ScriptingObjectPtr)>(c.signature);
        LogCapture log;
        ScriptingObjectPtr managed = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "CullingGroup"));
        ASSERT_NE(managed, nullptr);
        const size_t before = GetActiveCullingGroups().size();
        CullingGroup* group = CreateCullingGroup();
        group->SetActive(true);
        NativeRecordField(managed) = group;
        ASSERT_EQ(GetActiveCullingGroups().size(), before + 1) << c.signature;

        call(managed);
        EXPECT_EQ(NativeRecordField(managed), nullptr) << c.signature;
        EXPECT_EQ(GetActiveCullingGroups().size(), before) << c.signature;
        call(managed);
        call(nullptr);
        EXPECT_EQ(GetActiveCullingGroups().size(), before) << c.signature;
        EXPECT_EQ(log.Count(kCullingGroupNotDisposedMessage), c.reports) << c.signature;
    }
}
