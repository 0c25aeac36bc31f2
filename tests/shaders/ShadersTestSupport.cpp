/*
 * Starts and stops the object model, the test classes and the shader keyword, tag and property
 * name tables around the whole test run, and supplies the helpers that make and destroy objects
 * for single tests.
 */
#include "ShadersTestSupport.h"

#include "files/init/RegisterFilesClasses.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/tags/ShaderTags.h"

void TestShaderTexture::RegisterClass()
{
    RegisterObjectClass<TestShaderTexture>(
        ObjectClassDescription{"TestShaderTexture", "", 91400, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestShaderTexture)

TestShaderTexture* MakeTestShaderTexture()
{
    return static_cast<TestShaderTexture*>(
        Object::Produce(TypeOf<TestShaderTexture>(), TypeOf<TestShaderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void DestroyTestObject(Object* object)
{
    DestroySingleObject(object);
}

ScopedLinearColorSpace::ScopedLinearColorSpace()
{
    m_Settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Settings->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, m_Settings);
}

// The slot is emptied before the object is destroyed, so the manager table never points at a dead
// one. It is left null, so what it held before the scope does not come back.
ScopedLinearColorSpace::~ScopedLinearColorSpace()
{
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(m_Settings);
}

namespace
{
void RegisterShaderTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    TestShaderTexture::RegisterClass();
}

class ShadersEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterShaderTestClasses);
        InitializeObjectModelGraphics();
        ShaderKeywordMap::Create();
        InitializeShaderTags();
        InitializePropertyNameRegistry();
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp, the object model last.
        CleanupPropertyNameRegistry();
        CleanupShaderTags();
        ShaderKeywordMap::Destroy();
        CleanupObjectModel();
    }
};

// Initialised at namespace scope, so the environment is registered before the tests run;
// googletest owns the object and deletes it.
testing::Environment* const gShadersEnvironment = testing::AddGlobalTestEnvironment(new ShadersEnvironment);
}
