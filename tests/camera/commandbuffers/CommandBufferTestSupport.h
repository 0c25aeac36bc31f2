#pragma once
// The command buffer tests' world: the image filter tests' recording device, shaders and
// render textures, plus buffers the test owns, a node queue, and a plug-in callback that
// counts how often each buffer ran.
#include <gtest/gtest.h>

#include <map>

#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "camera/imagefilters/ImageFilterTestSupport.h"
#include "core/logging/Log.h"
#include "graphics/scene/RenderNodeQueue.h"

namespace commandbuffertest
{
// Plug-in event IDs heard by CountEvent, by ID.
inline std::map<int32_t, int32_t>& HeardEvents()
{
    static std::map<int32_t, int32_t> heard;
    return heard;
}
inline void CountEvent(int32_t eventID, void*)
{
    ++HeardEvents()[eventID];
}

class CommandBufferWorld : public imagefiltertest::ImageFilterWorld
{
protected:
    CommandBufferWorld()
    {
        InitializeLogMessageOnceSet();
        ClearLogMessageOnceSet();
        HeardEvents().clear();
    }
    ~CommandBufferWorld() override
    {
        for (RenderingCommandBuffer* buffer : buffers)
        {
            buffer->CleanupAfterExecute();
            buffer->Release();
        }
        ClearLogMessageOnceSet();
    }
    // A buffer the world releases at the end.
    RenderingCommandBuffer* MakeBuffer(const char* name = "Test Buffer")
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, name);
        buffers.push_back(buffer);
        return buffer;
    }
    // A buffer whose only command tells CountEvent the ID.
    RenderingCommandBuffer* MakeCountingBuffer(int32_t eventID)
    {
        RenderingCommandBuffer* buffer = MakeBuffer();
        buffer->IssuePluginEvent(&CountEvent, uint32_t(eventID));
        return buffer;
    }
    void Run(RenderingCommandBuffer& buffer, uint32_t restoreFlags = 0)
    {
        buffer.Execute(context, queue, restoreFlags, nullptr, kCommandBufferGraphicsQueue, nullptr);
    }
    Material* MakeMaterial(const char* shaderName, int passCount)
    {
        Shader* shader = AddNamedShader(shaderName, passCount);
        Material* material = Material::CreateMaterial(shader, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }
    static RenderTargetIdentifier Builtin(int32_t type) { return RenderTargetIdentifier{type, -1, 0}; }
    static RenderTargetIdentifier Temporary(const char* name) { return RenderTargetIdentifier{0, GetPropertyID(name), 0}; }
    static RenderTargetIdentifier ObjectTarget(const Object* object)
    {
        return RenderTargetIdentifier{0, -1, object != nullptr ? object->GetInstanceID() : 0};
    }

    RenderNodeQueue queue{kMemTest};
    std::vector<RenderingCommandBuffer*> buffers;
};
} // namespace commandbuffertest
