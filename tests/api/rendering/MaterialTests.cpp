// Materials: the name-based members and their ID twins, the halves of the scale-and-offset
// vector, the main colour and texture, and creation.
#include <functional>

#include "NativeRecorder.h"
#include "api/rendering/Material.h"

namespace RenderingTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Material;
using TolvaEngine::Shader;
using TolvaEngine::Texture;
using TolvaEngine::Vector2;

class MaterialTest : public NativeTest
{
protected:
    // Creating a Material without arguments records no call, so a test can compare the whole log
    // right after this without clearing it.
    Ref<Material> NewMaterial() { return cilnat::NewObject<Material>(); }
};

// A name-based member and its ID twin, each giving its result as text.
struct Twin
{
    const char* what;
    // Setters give an empty string, so for them the recorded calls are the whole comparison;
    // getters give their value as text as well.
    std::function<std::string(Material*, Ref<System::String>)> byName;
    std::function<std::string(Material*, int32_t)> byID;
};

std::string Text(Color c) { return Format("%g %g %g %g", c.r, c.g, c.b, c.a); }
std::string Text(Vector2 v) { return Format("%g %g", v.x, v.y); }

TEST_F(MaterialTest, EveryNameBasedMemberConvertsTheNameThenDoesWhatItsIDTwinDoes)
{
    // Both lambdas of a row must pass the same values, or the logs differ for a reason that has
    // nothing to do with the name conversion. Two getters answer by ID: GetFloat gives a quarter
    // of it and HasProperty is true for even ones, so "_Glow" (ID 105) reads 26.25 and 0, and
    // "_BumpMap" (ID 108) reads 27 and 1.
    const Twin twins[] = {
        {"SetFloat", [](Material* m, Ref<System::String> n) { m->SetFloat(n, 1.5f); return std::string(); },
         [](Material* m, int32_t id) { m->SetFloat(id, 1.5f); return std::string(); }},
        {"SetInt", [](Material* m, Ref<System::String> n) { m->SetInt(n, 3); return std::string(); },
         [](Material* m, int32_t id) { m->SetInt(id, 3); return std::string(); }},
        {"SetColor", [](Material* m, Ref<System::String> n) { m->SetColor(n, Color(1, 0, 0.5f, 1)); return std::string(); },
         [](Material* m, int32_t id) { m->SetColor(id, Color(1, 0, 0.5f, 1)); return std::string(); }},
        {"SetTexture", [](Material* m, Ref<System::String> n) { m->SetTexture(n, nullptr); return std::string(); },
         [](Material* m, int32_t id) { m->SetTexture(id, nullptr); return std::string(); }},
        {"SetTextureOffset", [](Material* m, Ref<System::String> n) { m->SetTextureOffset(n, Vector2(0.5f, 0.25f)); return std::string(); },
         [](Material* m, int32_t id) { m->SetTextureOffset(id, Vector2(0.5f, 0.25f)); return std::string(); }},
        {"SetTextureScale", [](Material* m, Ref<System::String> n) { m->SetTextureScale(n, Vector2(2, 3)); return std::string(); },
         [](Material* m, int32_t id) { m->SetTextureScale(id, Vector2(2, 3)); return std::string(); }},
        {"GetFloat", [](Material* m, Ref<System::String> n) { return Format("%g", m->GetFloat(n)); },
         [](Material* m, int32_t id) { return Format("%g", m->GetFloat(id)); }},
        {"GetColor", [](Material* m, Ref<System::String> n) { return Text(m->GetColor(n)); },
         [](Material* m, int32_t id) { return Text(m->GetColor(id)); }},
        {"GetTexture", [](Material* m, Ref<System::String> n) { return Id(m->GetTexture(n)); },
         [](Material* m, int32_t id) { return Id(m->GetTexture(id)); }},
        {"GetTextureOffset", [](Material* m, Ref<System::String> n) { return Text(m->GetTextureOffset(n)); },
         [](Material* m, int32_t id) { return Text(m->GetTextureOffset(id)); }},
        {"GetTextureScale", [](Material* m, Ref<System::String> n) { return Text(m->GetTextureScale(n)); },
         [](Material* m, int32_t id) { return Text(m->GetTextureScale(id)); }},
        {"HasProperty", [](Material* m, Ref<System::String> n) { return Format("%d", int(m->HasProperty(n))); },
         [](Material* m, int32_t id) { return Format("%d", int(m->HasProperty(id))); }},
    };
    Ref<Material> material = NewMaterial();
    for (const Twin& twin : twins)
    {
        SCOPED_TRACE(twin.what);
        // The cast gives the list one element type; with a bare nullptr it could not be deduced.
        for (const char* name : {"_Glow", "_BumpMap", static_cast<const char*>(nullptr)})
        {
            Calls().clear();
            Ref<System::String> text = name != nullptr ? System::String::New(name) : Ref<System::String>();
            const std::string byName = twin.byName(material.Get(), text);
            // Copied, because Calls() refers to the one shared log, which the next step clears.
            std::vector<std::string> nameCalls = Calls();

            Calls().clear();
            // The conversion is made by hand after the clearing, so the ID side's log starts with
            // the same PropertyToID line and the two logs can be compared whole: for "_Glow" both
            // hold "PropertyToID _Glow" and "SetFloat 105 1.5".
            const int32_t id = Shader::PropertyToID(text);
            const std::string byID = twin.byID(material.Get(), id);
            EXPECT_EQ(byName, byID);
            EXPECT_EQ(nameCalls, Calls());
            // front() below is undefined on an empty log, hence ASSERT here rather than EXPECT.
            ASSERT_FALSE(nameCalls.empty());
            EXPECT_EQ(nameCalls.front(), std::string("PropertyToID ") + (name != nullptr ? name : "<null>"));
        }
    }
    // A null name runs the ID path with -1.
    Calls().clear();
    material->SetFloat(Ref<System::String>(), 2.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"PropertyToID <null>", "SetFloat -1 2"}));
}

TEST_F(MaterialTest, OffsetAndScaleAreTheTwoHalvesOfOneVector)
{
    Ref<Material> material = NewMaterial();
    // x and y are the scale, z and w the offset. The four values differ, so a swapped half or
    // component shows.
    Answer().vector4 = TolvaEngine::Vector4(2.0f, 3.0f, 0.5f, 0.25f);
    EXPECT_EQ(Text(material->GetTextureScale(7)), "2 3");
    EXPECT_EQ(Text(material->GetTextureOffset(7)), "0.5 0.25");
    // Both getters fetch the full vector and keep their half, so the same call appears twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GetTextureScaleAndOffset 7", "GetTextureScaleAndOffset 7"}));
}

TEST_F(MaterialTest, ResultsTheEngineDoesNotWriteAreZero)
{
    Ref<Material> material = NewMaterial();
    // The natives now leave their out parameters untouched, so the zeros checked here come from
    // the Material methods themselves.
    Answer().writeResults = false;
    EXPECT_EQ(Text(material->GetColor(5)), "0 0 0 0");
    EXPECT_EQ(Text(material->GetTextureOffset(5)), "0 0");
    EXPECT_EQ(Text(material->GetTextureScale(5)), "0 0");
}

TEST_F(MaterialTest, MainColourAndTextureGoThroughTheShadersPropertyNames)
{
    Ref<Material> material = NewMaterial();
    // The recorder makes an ID from 100 plus the length of the name, so "_Color" gives 106 and
    // "_MainTex" 108.
    const int32_t color = 100 + 6;   // "_Color"
    const int32_t texture = 100 + 8; // "_MainTex"
    // The log is left to grow over the whole sequence. Each accessor converts its name again, so
    // keeping an ID between calls would drop PropertyToID lines and fail the comparison.
    material->set_color(Color(1, 1, 1, 1));
    material->get_color();
    material->set_mainTexture(nullptr);
    material->get_mainTexture();
    material->set_mainTextureScale(Vector2(2, 2));
    material->get_mainTextureScale();
    material->set_mainTextureOffset(Vector2(0.5f, 0));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "PropertyToID _Color", Format("SetColor %d 1 1 1 1", color),
                           "PropertyToID _Color", Format("GetColor %d", color),
                           "PropertyToID _MainTex", Format("SetTexture %d null", texture),
                           "PropertyToID _MainTex", Format("GetTexture %d", texture),
                           "PropertyToID _MainTex", Format("SetTextureScale %d 2 2", texture),
                           "PropertyToID _MainTex", Format("GetTextureScaleAndOffset %d", texture),
                           "PropertyToID _MainTex", Format("SetTextureOffset %d 0.5 0", texture),
                       }));
}

TEST_F(MaterialTest, ConstructorsBindTheNewHandle)
{
    Ref<Shader> shader = cilnat::NewObject<Shader>();
    Ref<Material> fromShader = cilnat::NewObject<Material>(shader);
    // The argument type picks the native: a Shader leads to CreateWithShader, a Material to
    // CreateWithMaterial. Both get the new object first and the source second.
    Ref<Material> copy = cilnat::NewObject<Material>(fromShader);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CreateWithShader " + Id(fromShader) + " " + Id(shader),
                                                 "CreateWithMaterial " + Id(copy) + " " + Id(fromShader)}));
}

TEST_F(MaterialTest, KeywordsRaiseTheirSignatureUntilTheEngineRegistersThem)
{
    Ref<Material> material = NewMaterial();
    // RegisterRecordingNatives binds nothing for EnableKeyword, and this test rests on that: the
    // call raises with the full signature, parameter type included, and no line is logged.
    const testsupport::Raised raised = testsupport::Catch([&] { material->EnableKeyword(System::String::New("_EMISSION")); });
    EXPECT_EQ(raised.className, "System.MissingMethodException");
    EXPECT_EQ(raised.message, "TolvaEngine.Material::EnableKeyword(System.String)");
    EXPECT_TRUE(Calls().empty());
}
} // namespace
} // namespace RenderingTests
