// The device client's display-list recording and the commands of its threaded dynamic buffer.
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"

namespace
{
const char* const kNestedRecording = "GfxDevice: a display-list recording is already open; recordings do not nest";
}

// Points the writer and the current flags at one context. Depth is an index into m_Contexts, 0 for
// the command queue and 1 for an open list, so a change of m_RecordingDepth has to be followed by
// this call.
void GfxDeviceClient::SwitchToContext(int32_t depth)
{
    m_CurrentContext = &m_Contexts[depth];
    // The command queue is null in mode 1: then only a recording stream is ever written.
    m_Writer.SetStream(m_CurrentContext->stream != nullptr ? m_CurrentContext->stream : m_Contexts[0].stream);
}

void GfxDeviceClient::ResetRecordingContext(RecordingContext& context)
{
    context.deviceFlag = false;
    context.recordingInvalid = false;
    context.shadersSet = false;
    for (bool& active : context.stageActive)
        active = false;
    if (context.stream != nullptr)
        context.stream->ResetWriting();
    context.patches.Clear();
}

// The new context starts with a copy of the outer stageActive flags, so the recording knows which
// stages are in force around it. shadersSet and deviceFlag start false, so what EndRecording saves
// is what was set during the recording.
bool GfxDeviceClient::BeginRecording()
{
    // There are two contexts only: the command queue's and the display list's.
    if (m_RecordingDepth != 0)
    {
        ErrorString(kNestedRecording);
        return false;
    }
    const RecordingContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    RecordingContext& context = m_Contexts[m_RecordingDepth];
    std::memcpy(context.stageActive, previous.stageActive, sizeof(context.stageActive));
    context.shadersSet = false;
    context.deviceFlag = false;
    SwitchToContext(m_RecordingDepth);
    // Set even when the device isn't threaded, so that calls which test this flag are written to
    // the list's stream instead of acting at once.
    m_Serializing = true;
    return true;
}

// Closes the recording, builds the list and calls it once in the outer context. The caller owns
// the list it gets through outList; with a null outList the list is released here. An invalid
// recording gives a null list and false, though its calls still ran.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (m_RecordingDepth == 0)
    {
        if (outList != nullptr)
            *outList = nullptr;
        return false;
    }
    RecordingContext& context = *m_CurrentContext;
    // The end marker has to be in the stream before its data and size are taken for the list.
    m_Writer.Write<uint32_t>(kGfxCmdEndOfDisplayList);
    const bool valid = !context.recordingInvalid;
    DisplayListSavedState state;
    state.shadersSet = context.shadersSet;
    std::memcpy(state.stageActive, context.stageActive, sizeof(state.stageActive));
    state.deviceFlag = context.deviceFlag;
    ThreadedDisplayList* list = TOLVA_NEW_ALIGNED(ThreadedDisplayList, GetMemoryLabel(), 16)(
        *this, context.stream->GetWriteData(), context.stream->GetRecordedSize(), context.patches, state);
    ResetRecordingContext(context);

    --m_RecordingDepth;
    // Back at depth 0, only a threaded device goes on serializing. The outer context has to be in
    // place before the list is called, or the call would be written into the list's own stream.
    m_Serializing = m_RecordingDepth != 0 || m_Threaded;
    SwitchToContext(m_RecordingDepth);

    // The recorded calls take effect now, usable or not.
    list->Call(properties);
    if (!valid)
    {
        list->Release();
        list = nullptr;
    }
    if (outList != nullptr)
        *outList = list;
    else if (list != nullptr)
        list->Release();
    return valid;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    const size_t patchBytes = list.GetPatchBlockSize();
    if (m_Serializing)
    {
        // The worker drops this reference once it has replayed the call.
        list.AddRef();
        m_Writer.Write<uint32_t>(kGfxCmdCallDisplayList);
        m_Writer.Write(static_cast<const void*>(&list));
        if (patchBytes > 0)
        {
            // The block's size isn't written. It is padded to a multiple of 4, so 10 patch bytes
            // take 12, and the reader has to derive the same length from the list.
            uint8_t* block =
                static_cast<uint8_t*>(m_Writer.GetStream()->GetWritePointer(GfxCommandWriter::RoundUp4(patchBytes), 4));
            if (block != nullptr)
                list.WritePatchBlock(block, properties, &GetBuiltinParamValues());
        }
        m_Writer.Submit();
    }
    else
    {
        dynamic_array<uint8_t> block(kMemTempAlloc);
        block.resize_uninitialized(patchBytes);
        list.WritePatchBlock(block.data(), properties, &GetBuiltinParamValues());
        list.ApplyPatchBlock(block.data());
        m_Worker->RunDisplayList(list);
    }
    const DisplayListSavedState& state = list.GetSavedState();
    // Running the list can change the active stages without the client's own calls, so the state
    // saved at EndRecording is taken over here. A list that set no shaders leaves stageActive as
    // it was.
    if (state.shadersSet)
    {
        m_CurrentContext->shadersSet = true;
        std::memcpy(m_CurrentContext->stageActive, state.stageActive, sizeof(state.stageActive));
    }
    SetDeviceFlag(state.deviceFlag);
}

void GfxDeviceClient::WriteDynamicVBOChunk(const GfxCmdDynamicVBORelease& release, const void* vertices,
                                           const void* indices)
{
    GfxCommandWriter& writer = BeginCommand(kGfxCmdDynamicVBOReleaseChunk);
    writer.Write(release);
    writer.WriteStreamed(vertices, size_t(release.vertexCount) * release.vertexStride);
    // Index bytes follow only for a non-zero indexCount, so the reader has to test the same field
    // of release.
    if (release.indexCount != 0)
        writer.WriteStreamed(indices, size_t(release.indexCount) * release.indexSize);
    EndCommand(kGfxCmdDynamicVBOReleaseChunk);
}

void GfxDeviceClient::WriteDynamicVBODraw(const GfxCmdDynamicVBODraw& draw, const ChunkDrawRange* ranges)
{
    GfxCommandWriter& writer = BeginCommand(kGfxCmdDynamicVBODrawChunk);
    writer.Write(draw);
    writer.WriteArray(ranges, draw.rangeCount);
    EndCommand(kGfxCmdDynamicVBODrawChunk);
}
