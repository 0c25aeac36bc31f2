/*
 * Builds parsed shader forms and turns them into live Shader objects, with the global services
 * they rely on set up around each test. The constructor prepares the persistent manager, the
 * built-in resources and the shader services, and the destructor takes them down after destroying
 * the objects made here. MakeShader and MakeErrorShader record instance IDs for that cleanup, so
 * tests need not destroy their shaders themselves.
 */
#include "ShaderObjectTestSupport.h"

#include "files/persistent/PersistentManager.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

SerializedShader MakeOneSubShaderSource(const char* name, std::initializer_list<SerializedPass> passes)
{
    SerializedShader source;
    source.m_Name = name;
    SerializedSubShader subShader;
    for (const SerializedPass& pass : passes)
        subShader.m_Passes.push_back(pass);
    source.m_SubShaders.push_back(subShader);
    return source;
}

SerializedProperty MakeShaderProperty(const char* name, int32_t type, float x, float y, float z, float w)
{
    SerializedProperty property;
    property.m_Name = name;
    // The name doubles as the description, and the texture default below is filled in whatever the
    // type.
    property.m_Description = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    property.m_DefTexture.m_TexDim = 2;
    property.m_DefTexture.m_DefaultName = "white";
    return property;
}

ShaderObjectTest::ShaderObjectTest(GfxDeviceRenderer renderer) : ShaderRuntimeTest(renderer)
{
    // A manager that already exists is left to its owner; the flag makes the destructor release
    // only one created here.
    if (GetPersistentManagerPtr() == nullptr)
    {
        CreatePersistentManager();
        m_OwnsPersistentManager = true;
    }
    GetBuiltinResourceManager().RegisterResources();
    InstallShaderObjectServices();
}

ShaderObjectTest::~ShaderObjectTest()
{
    // Newest first. IDs are looked up again because a test may already have destroyed an object.
    // An error shader made twice leaves the same ID twice, and the second lookup then finds
    // nothing.
    for (size_t i = m_Objects.size(); i-- > 0;)
    {
        if (Object* object = InstanceIDToLoadedObject(m_Objects[i]))
            DestroySingleObject(object);
    }
    // The cached materials the tests made go with the objects above; any made before this test
    // (by other suites of the program) are destroyed rather than forgotten.
    Material::DestroyCachedMaterials();
    Material::CleanupClass();
    // Set up again at once, so later tests in the same process find the class initialised.
    Material::InitializeClass();
    Shader::CleanupDefaultShaders();
    Shader::FreePendingLists();
    UninstallShaderObjectServices();
    GetBuiltinResourceManager().DestroyAllResources();
    if (m_OwnsPersistentManager)
        ReleasePersistentManager();
}

Shader* ShaderObjectTest::MakeShader(const char* name, const SerializedShader& source, bool awake)
{
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName(name);
    shader->GetParsedFormForWriting() = source;
    shader->AwakeAfterRead();
    // Without this call the form stays pending, which lets a test add program data or inspect the
    // form before the build consumes it.
    if (awake)
        shader->AwakeAfterLoad(kDidLoadFromDisk);
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

Shader* ShaderObjectTest::MakeErrorShader()
{
    // The object must carry the instance ID of the built-in row, since the error shader is looked
    // up under it; ID 0, as in MakeShader, would make an ordinary shader.
    const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath);
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), id, kMemBaseObject, kCreateObjectDefault));
    shader->GetParsedFormForWriting() = MakeOneSubShaderSource("Hidden/InternalErrorShader", {MakeTestPass("E", "evs", "efs")});
    shader->AwakeAfterRead();
    shader->AwakeAfterLoad(kDidLoadFromDisk);
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

void ShaderObjectTest::Destroy(Object* object)
{
    DestroySingleObject(object);
}
