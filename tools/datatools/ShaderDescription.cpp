#include "datatools/ShaderDescription.h"

#include "datatools/BuiltinShaders.h"

namespace
{
constexpr int kMaxDescribedPasses = 16;

const rapidjson::Value* DescribedMember(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value::ConstMemberIterator it = object.FindMember(key);
    return it != object.MemberEnd() ? &it->value : nullptr;
}
} // namespace

Shader* MakeDescribedShader(const std::string& name, const rapidjson::Value& description, const std::string& jp, std::string& error)
{
    if (!description.IsObject())
    {
        error = jp + ": expected an object";
        return nullptr;
    }
    static const char* const kKeys[] = {"program", "programES2", "passes", "textures"};
    for (rapidjson::Value::ConstMemberIterator it = description.MemberBegin(); it != description.MemberEnd(); ++it)
    {
        bool known = false;
        for (const char* key : kKeys)
            known = known || it->name == key;
        if (!known)
        {
            error = jp + "." + it->name.GetString() + ": not a key of a shader description";
            return nullptr;
        }
    }

    GlslShaderSource source;
    source.name = name;
    const rapidjson::Value* program = DescribedMember(description, "program");
    if (program == nullptr || !program->IsString() || program->GetStringLength() == 0)
    {
        error = jp + ".program: expected the GLSL ES 3.00 text";
        return nullptr;
    }
    source.program = program->GetString();
    if (const rapidjson::Value* es2 = DescribedMember(description, "programES2"))
    {
        if (!es2->IsString())
        {
            error = jp + ".programES2: expected the GLSL ES 1.00 text";
            return nullptr;
        }
        source.programES2 = es2->GetString();
    }

    int passes = 1;
    if (const rapidjson::Value* count = DescribedMember(description, "passes"))
    {
        if (!count->IsInt() || count->GetInt() < 1 || count->GetInt() > kMaxDescribedPasses)
        {
            error = jp + ".passes: expected a pass count from 1 to " + std::to_string(kMaxDescribedPasses);
            return nullptr;
        }
        passes = count->GetInt();
    }
    // The state a pass starts with: no culling, no depth writes, the default depth test.
    const SerializedShaderState state;
    source.passStates.assign(size_t(passes), state);

    if (const rapidjson::Value* textures = DescribedMember(description, "textures"))
    {
        if (!textures->IsArray())
        {
            error = jp + ".textures: expected a list of property names";
            return nullptr;
        }
        for (rapidjson::SizeType i = 0; i < textures->Size(); ++i)
        {
            const rapidjson::Value& texture = (*textures)[i];
            if (!texture.IsString() || texture.GetStringLength() == 0)
            {
                error = jp + ".textures[" + std::to_string(i) + "]: expected a property name";
                return nullptr;
            }
            SerializedProperty property;
            property.m_Name = texture.GetString();
            property.m_Description = texture.GetString();
            property.m_Type = 4;
            property.m_DefTexture.m_TexDim = 2;
            source.properties.push_back(property);
        }
    }
    return MakeGlslShader(source);
}
