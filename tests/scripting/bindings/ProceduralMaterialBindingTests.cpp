// The "TolvaEngine.ProceduralMaterial" natives as the script API's wrappers call them: float
// inputs go through the material's normalisation, and a frozen material raises.
#include "graphics/procedural/ProceduralMaterial.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

// Sets up a material with one integer input and reaches it through its scripting wrapper, first
// usable and then frozen. Writes and rebuilds must raise once the material is frozen, each naming
// the material and the refused method, while reads go on working.
TEST(ProceduralMaterialBindings, FloatsGoThroughTheMaterialAndAFrozenMaterialRaises)
{
    ProceduralMaterial* material = MakeNative<ProceduralMaterial>();
    ASSERT_NE(material, nullptr);
    material->SetName("Stone");
    SubstanceInput level;
    level.name = "level";
    level.internalType = 4; // integer
    material->GetDataForWriting().inputs = {level};
    Ptr self = GetScriptingWrapper(material);
    ASSERT_NE(self, nullptr);
    auto set = Binding<void(Ptr, Ptr, float)>("TolvaEngine.ProceduralMaterial::SetProceduralFloat(System.String,System.Single)");
    auto get = Binding<float(Ptr, Ptr)>("TolvaEngine.ProceduralMaterial::GetProceduralFloat(System.String)");
    auto rebuild = Binding<void(Ptr)>("TolvaEngine.ProceduralMaterial::RebuildTextures()");
    set(self, ScriptingStringNew("level"), 2.6f);
    // The input is an integer one, so the 2.6 just set is stored rounded, as 3, and not cut to 2.
    EXPECT_EQ(3.0f, get(self, ScriptingStringNew("level")));
    // An input the material does not have reads as 0 and raises nothing.
    EXPECT_EQ(0.0f, get(self, ScriptingStringNew("missing")));
    EXPECT_EQ(Catch([&] { rebuild(nullptr); }).className, "System.NullReferenceException");

    // Only the flag is set and the input data stays in place, which is what lets the value be read
    // again at the end.
    material->GetDataForWriting().flags |= kSubstanceFrozen;
    const Raised rebuilt = Catch([&] { rebuild(self); });
    EXPECT_EQ(rebuilt.className, "System.InvalidOperationException");
    EXPECT_EQ(rebuilt.message,
              "ProceduralMaterial Stone has been frozen with FreezeAndReleaseSourceData() and RebuildTextures() cannot be used anymore.");
    const Raised setAfter = Catch([&] { set(self, ScriptingStringNew("level"), 1.0f); });
    EXPECT_EQ(setAfter.className, "System.InvalidOperationException");
    EXPECT_EQ(setAfter.message,
              "ProceduralMaterial Stone has been frozen with FreezeAndReleaseSourceData() and SetProceduralFloat() cannot be used anymore.");
    // Still 3: the refused call raised before its 1.0 could reach the input.
    EXPECT_EQ(3.0f, get(self, ScriptingStringNew("level")));
    DestroySingleObject(material);
}
