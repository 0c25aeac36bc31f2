#pragma once
// The render loop tests' world: the shader run-time tests' recording device and test shaders,
// nodes drawn through callbacks that record which node each draw was, and a render loop
// context over those nodes.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ShaderRuntimeTestSupport.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/instancing/RenderNode.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/tags/ShaderTags.h"

namespace renderlooptest
{
// Every node drawn, in draw order (one entry per node of a batch too).
inline std::vector<uint32_t>& DrawnNodes()
{
    static std::vector<uint32_t> drawn;
    return drawn;
}
inline std::vector<uint32_t>& CustomDrawnNodes()
{
    static std::vector<uint32_t> drawn;
    return drawn;
}
inline void DrawOne(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t)
{
    DrawnNodes().push_back(nodeIndex);
}
inline void DrawMany(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    for (uint32_t i = 0; i < batch.count; ++i)
        DrawnNodes().push_back(batch.references[i].nodeIndex);
}
inline void DrawCustom(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t, void*)
{
    CustomDrawnNodes().push_back(nodeIndex);
    DrawnNodes().push_back(nodeIndex);
}

class RenderLoopTest : public ShaderRuntimeTest
{
protected:
    RenderLoopTest() : errorShader("Hidden/Error", 900)
    {
        SerializedShader source;
        source.m_Name = "Hidden/Error";
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeTestPass("", "error vs", "error fs"));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(errorShader, source);
        services.errorShader = &errorShader;
        DrawnNodes().clear();
        CustomDrawnNodes().clear();
        // Grab passes need render textures of any size.
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        // References AddNode hands out stay valid.
        nodes.reserve(1024);
        slots.reserve(1024);
    }
    ~RenderLoopTest() override
    {
        for (SharedMaterialData* material : materials)
            material->Release();
        ReleaseRenderLoopContext(&holder);
    }

    // A shader whose sub-shaders have the passes of the given light modes ("" for a pass
    // without one, "grab" for a grab pass) and, per sub-shader, an optional "RenderType" and
    // whether its FORWARDADD passes support shadows.
    struct SubShaderLayout
    {
        std::vector<std::string> passes;
        const char* renderType = nullptr;
        bool additiveShadows = false;
    };
    TestShaderObject& MakeShader(const std::vector<SubShaderLayout>& subShaders, const char* queue = nullptr)
    {
        SerializedShader source;
        source.m_Name = "Loop" + std::to_string(shaders.size());
        for (const SubShaderLayout& layout : subShaders)
        {
            SerializedSubShader subShader;
            for (const std::string& mode : layout.passes)
            {
                if (mode == "grab")
                {
                    SerializedPass grab;
                    grab.m_Type = 2;
                    subShader.m_Passes.push_back(grab);
                    continue;
                }
                subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs", mode.empty() ? nullptr : mode.c_str()));
                if (layout.additiveShadows && mode == "FORWARDADD")
                    subShader.m_Passes.back().m_State.m_Tags.tags[kShaderTagShadowSupport] = kShaderTagTrue;
            }
            if (layout.renderType != nullptr)
                subShader.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(layout.renderType);
            if (queue != nullptr)
                subShader.m_Tags.tags[kShaderTagQueue] = GetShaderTagID(queue);
            source.m_SubShaders.push_back(subShader);
        }
        TestShaderObject& shader = shaders.emplace_back(source.m_Name.c_str(), 1000 + int32_t(shaders.size()));
        BuildTestShader(shader, source);
        return shader;
    }
    SharedMaterialData* MakeMaterial()
    {
        SharedMaterialData* material = SharedMaterialData::Create();
        material->ownerMaterial = int32_t(materials.size()) + 1;
        materials.push_back(material);
        return material;
    }
    // A node with one material slot (queue -1: the shader's) drawn through the recording
    // callbacks, at x along the view axis.
    RenderNode& AddNode(SharedMaterialData* material, int32_t queue, float z = 0.0f)
    {
        RenderNode& node = nodes.emplace_back();
        slots.emplace_back();
        slots.back().sharedData = material;
        slots.back().renderQueue = queue;
        node.materialCount = 1;
        node.drawCallback = &DrawOne;
        node.batchDrawCallback = &DrawMany;
        node.batchKey = 1;
        node.worldBounds.center = Vector3f(0.0f, 0.0f, z);
        return node;
    }
    RenderNode& AddCustomDrawNode(int32_t queue)
    {
        RenderNode& node = AddNode(nullptr, queue);
        node.drawCallback = nullptr;
        node.batchDrawCallback = nullptr;
        node.customDrawCallback = &DrawCustom;
        return node;
    }
    // The context over the nodes made so far (their material slots fixed now).
    RenderLoopContext& MakeContext()
    {
        ReleaseRenderLoopContext(&holder);
        CreateRenderLoopContext(nullptr, nullptr, &holder);
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].materials = &slots[i];
        holder->nodes = nodes.data();
        holder->nodeCount = int32_t(nodes.size());
        return *holder;
    }

    TestShaderServices services;
    TestShaderObject errorShader;
    std::list<TestShaderObject> shaders;
    std::vector<SharedMaterialData*> materials;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    RenderLoopContext* holder = nullptr;
};
} // namespace renderlooptest
