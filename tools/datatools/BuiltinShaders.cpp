#include "datatools/BuiltinShaders.h"

#include <cstring>
#include <utility>

#include "files/serialized/SerializedFileWriter.h"
#include "objects/base/Object.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"

namespace
{
// Local identifiers of the two shaders in the built-in resources file.
constexpr int64_t kErrorShaderLocalID = 17;
constexpr int64_t kClearShaderLocalID = 68;

const char kVertexBlock[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
    "}\n"
    "#endif\n";

const char kVertexBlockES2[] =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tolva_ObjectToWorld;\n"
    "uniform highp mat4 tolva_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * _glesVertex);\n"
    "}\n"
    "#endif\n";

SerializedSubProgram MakeSubProgram(const std::string& program, int32_t type)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = type;
    sub.m_ProgramCode.resize_uninitialized(program.size());
    std::memcpy(sub.m_ProgramCode.data(), program.data(), program.size());
    return sub;
}
} // namespace

GlslShaderSource GetErrorShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/InternalErrorShader";
    source.program = std::string(kVertexBlock) +
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = std::string(kVertexBlockES2) +
                        "#ifdef FRAGMENT\n"
                        "void main()\n"
                        "{\n"
                        "    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
                        "}\n"
                        "#endif\n";
    return source;
}

GlslShaderSource GetClearShaderSource()
{
    GlslShaderSource source;
    source.name = "Hidden/Internal-Clear";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_Type = 0;
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = 0.0f;
    color.m_DefValue[3] = 1.0f;
    source.properties.push_back(color);
    source.program = std::string(kVertexBlock) +
                     "#ifdef FRAGMENT\n"
                     "#version 300 es\n"
                     "uniform mediump vec4 _Color;\n"
                     "layout(location = 0) out mediump vec4 SV_Target0;\n"
                     "void main()\n"
                     "{\n"
                     "    SV_Target0 = _Color;\n"
                     "}\n"
                     "#endif\n";
    source.programES2 = std::string(kVertexBlockES2) +
                        "#ifdef FRAGMENT\n"
                        "uniform mediump vec4 _Color;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_FragColor = _Color;\n"
                        "}\n"
                        "#endif\n";
    return source;
}

Shader* MakeGlslShader(const GlslShaderSource& source)
{
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName(source.name.c_str());
    SerializedShader& form = shader->GetParsedFormForWriting();
    form = SerializedShader();
    form.m_Name = source.name.c_str();
    for (const SerializedProperty& property : source.properties)
        form.m_PropInfo.m_Props.push_back(property);

    // Both stages run the one GLSL text; each stage's entry per program type names its own
    // record. Both platforms' blocks hold all the records.
    std::vector<dynamic_array<uint8_t>> records;
    SerializedPass pass;
    const std::pair<int32_t, const std::string*> programs[] = {{kBuiltinGlslProgramType, &source.program},
                                                               {kBuiltinGlslES2ProgramType, &source.programES2}};
    for (int32_t stage = 1; stage <= 2; ++stage)
    {
        for (const std::pair<int32_t, const std::string*>& program : programs)
        {
            if (program.second->empty())
                continue;
            SerializedSubProgram sub = MakeSubProgram(*program.second, program.first);
            dynamic_array<uint8_t> record(kMemTempAlloc);
            WriteShaderSubProgramBlob(sub, record);
            records.push_back(record);
            SerializedSubProgram entry;
            entry.m_GpuProgramType = program.first;
            entry.m_BlobIndex = uint32_t(records.size() - 1);
            pass.programs[stage].m_SubPrograms.push_back(entry);
        }
        pass.m_ProgramMask |= 1u << stage;
    }
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    form.m_SubShaders.push_back(subShader);

    dynamic_array<uint8_t> programData(kMemTempAlloc);
    BuildShaderProgramData(records, programData);
    ShaderAssetData& asset = shader->GetAssetData();
    asset.m_BlocksToWrite = ShaderProgramBlocks();
    AddShaderProgramBlock(asset.m_BlocksToWrite, kBuiltinShaderPlatform, programData);
    AddShaderProgramBlock(asset.m_BlocksToWrite, kBuiltinShaderES2Platform, programData);
    return shader;
}

bool WriteBuiltinResources(const std::string& folder, std::string& error)
{
    Shader* errorShader = MakeGlslShader(GetErrorShaderSource());
    Shader* clearShader = MakeGlslShader(GetClearShaderSource());
    SerializedFileBuilder builder(true);
    builder.AddObject(errorShader, kErrorShaderLocalID);
    builder.AddObject(clearShader, kClearShaderLocalID);
    SerializedFileDescription description;
    const std::string path = folder + "/" + kBuiltinResourcesFileName;
    const bool written = builder.Build(description) && WriteSerializedFileToPath(description, path.c_str());
    DestroySingleObject(clearShader);
    DestroySingleObject(errorShader);
    if (!written)
        error = "cannot write " + path;
    return written;
}
