/*
 * Turns a JSON description into a GlslShaderSource and passes it to MakeGlslShader, which builds
 * the shader. The steps run in a fixed order: the keys, the program texts, the pass count, the
 * light modes, then the property lists. The pass count has to come before the light modes because
 * it sizes the pass states they write to. The first problem ends the call with null and an error
 * naming the path, and since nothing is built before the last line, there is nothing to undo.
 */
#include "datatools/ShaderDescription.h"

#include <algorithm>
#include <iterator>

#include "datatools/BuiltinShaders.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
constexpr int kMaxDescribedPasses = 16;

// Gives null for an absent key, so callers can tell "not given" from a value of the wrong type.
// The pointer leads into the description and lasts only as long as that does.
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
    static const char* const kKeys[] = {"program", "programES2", "passes", "textures", "cubemaps", "colors", "lightModes"};
    // Unknown keys are errors, so a misspelt optional key such as "texture" is reported instead of
    // being silently ignored.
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
        // IsInt comes first because GetInt may only be called on an integer. A count written as
        // 2.0 is refused too, since rapidjson keeps it as a double.
        if (!count->IsInt() || count->GetInt() < 1 || count->GetInt() > kMaxDescribedPasses)
        {
            error = jp + ".passes: expected a pass count from 1 to " + std::to_string(kMaxDescribedPasses);
            return nullptr;
        }
        passes = count->GetInt();
    }
    // The state a pass starts with: no culling, no depth writes, the default depth test.
    const SerializedShaderState state;
    // Each pass gets its own copy of the state, so a tag set on one pass below does not show up in
    // the others.
    source.passStates.assign(size_t(passes), state);
    if (const rapidjson::Value* modes = DescribedMember(description, "lightModes"))
    {
        // The exact size match keeps i inside passStates below. Without "passes" the list must
        // hold exactly one entry.
        if (!modes->IsArray() || modes->Size() != rapidjson::SizeType(passes))
        {
            error = jp + ".lightModes: expected one LightMode tag for each of the " + std::to_string(passes) + " passes";
            return nullptr;
        }
        for (rapidjson::SizeType i = 0; i < modes->Size(); ++i)
        {
            if (!(*modes)[i].IsString())
            {
                error = jp + ".lightModes[" + std::to_string(i) + "]: expected a LightMode tag or \"\"";
                return nullptr;
            }
            // An empty string leaves the pass without a LightMode entry: ["", "META"] tags only
            // the second of two passes.
            if ((*modes)[i].GetStringLength() != 0)
                source.passStates[i].m_Tags.tags[kShaderTagLightMode] = GetShaderTagID((*modes)[i].GetString());
        }
    }

    // Texture properties (type 4) of dimension 2 or 4 (cube), colour properties (type 0) white.
    struct PropertyList
    {
        const char* key;
        int dimension;
    };
    // One loop reads all three lists, with dimension 0 marking the colours. Properties are
    // appended as textures, cubemaps, colours, whatever order the keys have in the JSON.
    for (const PropertyList& list : {PropertyList{"textures", 2}, PropertyList{"cubemaps", 4}, PropertyList{"colors", 0}})
    {
        const char* key = list.key;
        const rapidjson::Value* names = DescribedMember(description, key);
        if (names == nullptr)
            continue;
        const std::string kp = jp + "." + key;
        if (!names->IsArray())
        {
            error = kp + ": expected a list of property names";
            return nullptr;
        }
        for (rapidjson::SizeType i = 0; i < names->Size(); ++i)
        {
            const rapidjson::Value& name = (*names)[i];
            if (!name.IsString() || name.GetStringLength() == 0)
            {
                error = kp + "[" + std::to_string(i) + "]: expected a property name";
                return nullptr;
            }
            SerializedProperty property;
            property.m_Name = name.GetString();
            property.m_Description = name.GetString();
            // For example "_Cube" under "cubemaps" becomes type 4 with dimension 4, while "_Color"
            // under "colors" keeps the default type and gets four default values of 1.
            if (list.dimension != 0)
            {
                property.m_Type = 4;
                property.m_DefTexture.m_TexDim = list.dimension;
            }
            else
                std::fill(std::begin(property.m_DefValue), std::end(property.m_DefValue), 1.0f);
            source.properties.push_back(property);
        }
    }
    return MakeGlslShader(source);
}
