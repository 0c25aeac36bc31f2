// The material bindings over real materials: a script-made material on a shader, its float
// and colour values, texture scale and offset, and keywords.
#include "EngineTestWorld.h"

#include "api/rendering/Material.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "shaders/shader/Shader.h"

namespace EngineTests
{
namespace
{
TEST_F(EngineTest, AScriptMaterialReachesItsValuesAndKeywords)
{
    ::Shader* shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(shader->GetInstanceID());
    shader->SetName("Script/Shader");
    // Kept so that the last check can compare the copy's shader with this very object.
    Ref<TolvaEngine::Shader> managedShader(reinterpret_cast<TolvaEngine::Shader*>(GetScriptingWrapper(shader)));
    Ref<TolvaEngine::Material> material = cilnat::NewObject<TolvaEngine::Material>(managedShader);
    auto* native = static_cast<::Material*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(material.Get())));
    // Native is dereferenced from here on, so a missing one has to end the test.
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    // The material was given no name of its own and takes its shader's.
    EXPECT_STREQ(native->GetName(), "Script/Shader");
    EXPECT_EQ(native->GetShaderInstanceID(), shader->GetInstanceID());

    material->SetFloat(int32_t(GetPropertyID("_Amount")), 2.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(int32_t(GetPropertyID("_Amount"))), 2.5f);
    // Integers are stored as floats, so the native side reads the 3 back through GetFloat.
    material->SetInt(int32_t(GetPropertyID("_Count")), 3);
    EXPECT_FLOAT_EQ(native->GetFloat(GetPropertyID("_Count")), 3.0f);
    material->SetColor(int32_t(GetPropertyID("_Tint")), TolvaEngine::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(material->GetColor(int32_t(GetPropertyID("_Tint"))).g, 0.25f);
    EXPECT_TRUE(material->HasProperty(int32_t(GetPropertyID("_Tint"))));

    // Scale and offset are one stored vector: each setter replaces its own half only.
    const int32_t texture = int32_t(GetPropertyID("_MainTex"));
    // Two-component setters on a four-component value: a setter that wrote the whole vector would
    // wipe the half set by the other.
    material->SetTextureScale(texture, TolvaEngine::Vector2(2, 3));
    material->SetTextureOffset(texture, TolvaEngine::Vector2(0.5f, 0.25f));
    EXPECT_EQ(material->GetTextureScale(texture).x, 2.0f);
    EXPECT_EQ(material->GetTextureScale(texture).y, 3.0f);
    EXPECT_EQ(material->GetTextureOffset(texture).x, 0.5f);
    EXPECT_EQ(material->GetTextureOffset(texture).y, 0.25f);
    // With 2, 3 as scale and 0.5, 0.25 as offset, only the scale changes, to 4, 5.
    material->SetTextureScale(texture, TolvaEngine::Vector2(4, 5));
    EXPECT_EQ(material->GetTextureOffset(texture).x, 0.5f) << "a new scale keeps the offset";
    // Goes through the overload that takes a name, to show that it resolves to the same property
    // as the ID used for writing.
    EXPECT_EQ(material->GetTextureScale(Str("_MainTex")).y, 5.0f) << "the name reads what its ID holds";

    // Enabled in reverse alphabetical order on purpose of the next check: the keywords come back
    // sorted and separated by a space, not in the order they were enabled.
    material->EnableKeyword(Str("B_KEY"));
    material->EnableKeyword(Str("A_KEY"));
    EXPECT_EQ(native->GetShaderKeywords(), "A_KEY B_KEY");
    material->DisableKeyword(Str("B_KEY"));
    EXPECT_EQ(native->GetShaderKeywords(), "A_KEY");

    // Copies the material as it stands now, after B_KEY was disabled, so only A_KEY carries over.
    Ref<TolvaEngine::Material> copy = cilnat::NewObject<TolvaEngine::Material>(material);
    auto* nativeCopy = static_cast<::Material*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(copy.Get())));
    ASSERT_NE(nativeCopy, nullptr);
    m_Made.push_back(nativeCopy->GetInstanceID());
    EXPECT_EQ(nativeCopy->GetShaderKeywords(), "A_KEY");
    // Compares managed pointers: the getter hands back the shader's existing wrapper, not a second
    // one for the same native shader.
    EXPECT_EQ(copy->get_shader().Get(), managedShader.Get());
}
} // namespace
} // namespace EngineTests
