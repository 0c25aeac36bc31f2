// The render worker. Its dispatch reads each command's payload in the order the command table
// gives and calls the real device operation of the same name, with the client's handles
// replaced by the real objects they hold.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/device/RenderPassSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/GfxCommandPayloads.h"
#include "gfx/threaded/GfxCommandReader.h"
#include "gfx/threaded/GfxCommandTable.h"
#include "gfx/threaded/GfxRenderWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"

namespace
{
const char* const kIllegalBufferWrite = "Illegal offset/size in BeginBufferWrite()";
// The log positions of the worker's two reports, fixed so that they read the same in every
// build (log readers match them).
constexpr int kIllegalBufferWriteLogLine = 1668;
constexpr int kUnhandledCommandLogLine = 2191;

// The worker's waits for commands: when the current one began and the total since
// BeginFrameStats, in nanoseconds of the steady clock.
std::atomic<uint64_t> gWaitStart{0};
std::atomic<uint64_t> gWaitTotal{0};

// Takes the steady clock, which never runs backwards, so the difference of two readings cannot be
// negative and can be added to an unsigned total.
uint64_t NowNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
// Reads one pointer-sized value from the stream and gives it back as the client's object. A cast
// from a void pointer adjusts nothing, so T has to be the type the pointer had when it was
// written. Null comes back as null, and the stream moves on by one pointer either way, so callers
// test the result and not the stream.
template<class T>
T* HandleOf(GfxCommandReader& reader)
{
    return static_cast<T*>(const_cast<void*>(reader.Read<const void*>()));
}

// Reads a client surface handle and goes straight to the surface behind it. The result can be null
// when no real surface has been made for the record, which is why several commands below test it
// before they call the device.
RenderSurfaceBase* RealSurface(GfxCommandReader& reader)
{
    return RealSurfaceOf(HandleOf<RenderSurfaceBase>(reader));
}

// Reads a buffer handle and returns the real buffer stored in its proxy. Null means either that
// the client sent no buffer or that the proxy has no real buffer. The device call gets the same
// null in both cases.
GfxBuffer* RealBuffer(GfxCommandReader& reader)
{
    const GfxBuffer* handle = HandleOf<GfxBuffer>(reader);
    return handle != nullptr ? static_cast<const ThreadedBuffer*>(handle)->realBuffer : nullptr;
}

// Same step for compute programs: the client holds a cell, and the real program was stored in it
// by the create command. Commands run in stream order, so a cell used after its create command
// already has its answer.
GfxComputeProgram* RealProgram(GfxCommandReader& reader)
{
    const ClientComputeProgram* cell = HandleOf<ClientComputeProgram>(reader);
    return cell != nullptr ? cell->realProgram : nullptr;
}

// One counted list of UpdateComputeResources, copied out of the stream (its 8-byte values
// sit at 4-byte alignment).
template<class Entry>
std::vector<Entry> ReadComputeList(GfxCommandReader& reader)
{
    // The count stands in front of its entries. A negative count is taken as zero: -1 gives an
    // empty vector, and no entry bytes are read.
    const int32_t count = reader.Read<int32_t>();
    std::vector<Entry> entries(size_t(std::max(count, 0)));
    // The whole list is fetched as one block, so three entries ask for three times sizeof(Entry)
    // bytes. An empty list must not ask for any, since the next list's count follows directly.
    const void* bytes = entries.empty() ? nullptr : reader.ReadInPlace(entries.size() * sizeof(Entry), 4);
    if (bytes != nullptr)
        std::memcpy(entries.data(), bytes, entries.size() * sizeof(Entry));
    else
        entries.clear();
    // When the block could not be read the list comes back empty, so the count derived from it is
    // 0 and the device is not told of entries that were never filled in.
    return entries;
}

// Turns the four lists of the command into the parallel arrays that the device takes. The entries
// are grouped by item in the stream and by value for the device, so element i of each array in a
// group belongs to the same entry.
void RunUpdateComputeResources(GfxCommandReader& reader, GfxDevice& real)
{
    // The four lists lie back to back without any marker between them, so they have to be read in
    // this order: textures, samplers, buffers, random writes. Reading one out of turn would take
    // another list's count for its own.
    const std::vector<GfxCmdComputeTextureEntry> textures = ReadComputeList<GfxCmdComputeTextureEntry>(reader);
    const std::vector<int32_t> samplers = ReadComputeList<int32_t>(reader);
    const std::vector<GfxCmdComputeBufferBinding> buffers = ReadComputeList<GfxCmdComputeBufferBinding>(reader);
    const std::vector<GfxCmdComputeRandomWrite> writes = ReadComputeList<GfxCmdComputeRandomWrite>(reader);
    // The device takes one array per value.
    std::vector<int32_t> values[11];
    // Arrays 0 to 2 hold the texture values, 3 to 6 the buffer values and 7 to 10 the random write
    // values. Two textures, for example, leave exactly two elements in each of arrays 0, 1 and 2.
    for (const GfxCmdComputeTextureEntry& t : textures)
    {
        values[0].push_back(t.textureID);
        values[1].push_back(t.mip);
        values[2].push_back(t.bindPoint);
    }
    for (const GfxCmdComputeBufferBinding& b : buffers)
    {
        values[3].push_back(b.value);
        values[4].push_back(b.binding);
        values[5].push_back(b.counter);
        values[6].push_back(b.counterOffset);
    }
    // The flags are unsigned, so they get an array of their own and do not go with the signed
    // values. They are pushed in the same loop, which keeps them in step with arrays 7 to 10.
    std::vector<uint32_t> flags;
    for (const GfxCmdComputeRandomWrite& w : writes)
    {
        values[7].push_back(w.bufferValue);
        values[8].push_back(w.textureID);
        values[9].push_back(w.mip);
        flags.push_back(w.flags);
        values[10].push_back(int32_t(w.slot));
    }
    // The structure only borrows the arrays. Its pointers are taken once the last push_back is
    // done, because a growing vector may move its elements, and the vectors live until the device
    // call returns.
    GfxComputeResources resources;
    resources.textureCount = int32_t(textures.size());
    resources.textureIDs = values[0].data();
    resources.textureMips = values[1].data();
    resources.textureBindPoints = values[2].data();
    resources.samplerCount = int32_t(samplers.size());
    resources.samplerSlots = samplers.data();
    resources.bufferCount = int32_t(buffers.size());
    resources.bufferValues = values[3].data();
    resources.bufferBindings = values[4].data();
    resources.bufferCounters = values[5].data();
    resources.bufferCounterOffsets = values[6].data();
    resources.randomWriteCount = int32_t(writes.size());
    resources.randomWriteBufferValues = values[7].data();
    resources.randomWriteTextureIDs = values[8].data();
    resources.randomWriteMips = values[9].data();
    resources.randomWriteFlags = flags.data();
    resources.randomWriteSlots = values[10].data();
    real.UpdateComputeResources(resources);
}

// Reads a flag that was written as a full 32-bit word; any value but zero is true. ReadBool is the
// other form used for flags, and each command has to use the form its flag was written in, or the
// reads after it go out of step.
bool ReadWordBool(GfxCommandReader& reader)
{
    return reader.Read<uint32_t>() != 0;
}

// Finds the real declaration behind a client proxy. The first use asks the real device with the
// proxy's channels and keeps the answer in the proxy, so later draws with the same proxy skip the
// lookup. While the device answers null, each use asks again. A null declaration stays null.
VertexDeclaration* RealDeclaration(GfxDevice& real, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* proxy = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (proxy->realDeclaration == nullptr)
        proxy->realDeclaration = real.GetVertexDeclaration(proxy->channels);
    return proxy->realDeclaration;
}

// Makes a copy of the streams in which client buffers are replaced by real ones. The source stays
// as the client wrote it: if recorded bytes were changed in place, a second replay of them would
// take a real buffer for a proxy. A count of zero or less gives an empty list.
void ToRealStreams(const VertexStreamSource* streams, int32_t count, dynamic_array<VertexStreamSource>& real)
{
    real.assign(streams, streams + (count > 0 ? count : 0));
    for (VertexStreamSource& stream : real)
        stream.buffer = stream.buffer != nullptr ? static_cast<ThreadedBuffer*>(stream.buffer)->realBuffer : nullptr;
}

// Copies the client record's description over the real surface, so that the device works with what
// the record says now. Returns null, with nothing copied, when the record has no real surface;
// callers must test for that.
RenderSurfaceBase* TakeSurfaceDescription(RenderSurfaceBase* record)
{
    RenderSurfaceBase* real = RealSurfaceOf(record);
    if (real == nullptr)
        return nullptr;
    // The real surface's own back buffer mark has to survive the copy. It is saved first because
    // the assignment below overwrites all the fields of the base structure, this one included.
    const uint8_t backBuffer = real->backBuffer;
    *real = *record;
    real->backBuffer = backBuffer;
    return real;
}

// Points the client's back buffer records at the real device's current back buffer surfaces. It
// runs after the device has switched context or refreshed its back buffer, since earlier the
// device could still name the old ones. Either record may be null and is then left out.
template<class Record>
void RefreshBackBufferRecords(GfxDevice& real, Record* color, Record* depth)
{
    if (color != nullptr)
        AsClientSurface(color)->realSurface = real.GetBackBufferColorSurface();
    if (depth != nullptr)
        AsClientSurface(depth)->realSurface = real.GetBackBufferDepthSurface();
}

// BeginRenderPass's subpass lists and attachments as the client wrote them.
void ReadRenderPass(GfxCommandReader& reader, RenderPassSetup& pass)
{
    // Fills the setup in the order of the stream: the number of subpasses, then for each one its
    // input list, its colour list and its depth flag, then the attachments and last the depth
    // index. Each list carries its own 64-bit count.
    pass.subPasses.resize_initialized(size_t(reader.Read<uint64_t>()));
    for (RenderPassSubPass& subPass : pass.subPasses)
    {
        // Both index lists have the same form, a count and then that many 32-bit indices, so one
        // loop reads them. Input attachments come first in the stream.
        for (dynamic_array<int32_t>* indices : {&subPass.inputAttachments, &subPass.colorAttachments})
        {
            const size_t count = size_t(reader.Read<uint64_t>());
            const int32_t* source = reader.ReadArray<int32_t>(count);
            // If the array could not be read, source is null and the range runs from null to null,
            // which leaves the list empty whatever the count said.
            indices->assign(source, source + (source != nullptr ? count : 0));
        }
        subPass.depthReadOnly = reader.ReadBool();
    }
    // The attachments follow the last subpass and are handled the same way: no array means an
    // empty list, and the depth index is still read after it.
    const size_t attachments = size_t(reader.Read<uint64_t>());
    const RenderPassAttachment* source = reader.ReadArray<RenderPassAttachment>(attachments);
    pass.attachments.assign(source, source + (source != nullptr ? attachments : 0));
    pass.depthAttachmentIndex = reader.Read<int32_t>();
}
}

// The worker adds no set-up of its own. The stream is kept by the base class, and Run compares
// against it to tell the worker's own stream from another one.
GfxRenderWorker::GfxRenderWorker(ThreadedStreamBuffer* stream) : GfxDeviceWorker(stream) {}

// Called by the stream around a sleep of its reader: bit 0 set means the sleep begins, clear means
// it is over. A sleep that begins at 1000 ns and ends at 4500 ns adds 3500 to the total. The start
// and the total are shared by the whole process and do not belong to one worker object.
void GfxRenderWorker::WorkerIdleHook(int sleeping)
{
    const uint64_t now = NowNanoseconds();
    if ((sleeping & 1) != 0)
    {
        gWaitStart.store(now, std::memory_order_relaxed);
        return;
    }
    // The end of a wait relies on the start stored by the call before it, so the two calls have to
    // come in pairs. The total is added to and not stored, because a frame can hold many waits.
    gWaitTotal.fetch_add(now - gWaitStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Clears the total but leaves the start of a wait alone. A wait that is under way at this moment
// is therefore added in full when it ends, with the part before the reset included.
void GfxRenderWorker::ResetAccumulatedWait()
{
    gWaitTotal.store(0, std::memory_order_relaxed);
}

// Gives the finished waits since the last reset. A wait still going on is not in the sum, because
// only its end adds to it.
uint64_t GfxRenderWorker::GetAccumulatedWaitNanoseconds()
{
    return gWaitTotal.load(std::memory_order_relaxed);
}

// Performs commands until one of them reports the end, or until the stream gives no further
// command word. Before the first command it ties the idle hook to the stream, so that waits are
// counted from the start.
void GfxRenderWorker::Run(ThreadedStreamBuffer& stream)
{
    // The hook and the device's own preparation are for the worker's main stream. When Run is
    // given some other stream, it only performs that stream's commands.
    if (&stream == GetStream())
    {
        stream.SetReaderIdleHook(&GfxRenderWorker::WorkerIdleHook);
        // Not every real device has the threadable interface. The cast gives null for one that
        // lacks it, and the loop then starts without this step.
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(GetRealDevice()))
            threadable->ThreadableHook();
    }
    // Counts the commands since the last release in this loop. Some commands release the stream
    // themselves; that does not reset this count, so the loop's release comes after each
    // kCommandsPerRelease commands regardless.
    uint32_t count = 0;
    for (;;)
    {
        const bool stop = RunCommand(stream);
        if (++count == kCommandsPerRelease)
        {
            // Many cases below never release the stream, so a long run of them depends on this
            // call. It is made between commands, when no case is still using a pointer into the
            // stream.
            stream.ReadReleaseData();
            count = 0;
        }
        // The stop is looked at after the release, so a final command that also fills the count
        // still gets its release before the loop ends.
        if (stop)
            break;
    }
}

// Logs the id that has no case together with the command performed before it, which helps to find
// where the stream went out of step. The previous id is still in m_LastCommand here because
// RunCommand updates it only after the dispatch returns.
void GfxRenderWorker::ReportUnhandledCommand(uint32_t id)
{
    LogMessageFormat(kLogError, kUnhandledCommandLogLine, "Gfx command not handled: %d (Last command: %d)", int32_t(id),
                     int32_t(m_LastCommand));
}

// Performs exactly one command: reads its id word, hands the payload to the dispatch and says
// whether the stream it reads has ended. Run, RunDisplayList and the nested stream case all loop
// over it, each with its own stream and its own meaning of the end.
bool GfxRenderWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    GfxCommandReader reader(stream);
    // A read-only stream (a list's or a nested one) that ends without its end command stops
    // the replay instead of reading past its bytes (the stream reports the overrun).
    const uint32_t* idWord = static_cast<const uint32_t*>(reader.ReadInPlace(4, 4));
    if (idWord == nullptr)
        return true;
    // The id is copied out before the dispatch, because a case may release the stream and the word
    // behind the pointer must not be needed after that.
    const uint32_t id = *idWord;
    const bool stop = RunCommandWithId(id, reader);
    // Stored after the dispatch, so a report made during it names the command before. After a
    // display list or nested stream the value is the id of the outer command again, since this
    // line runs last for it.
    m_LastCommand = id;
    return stop;
}

// Gets the bytes of an upload by one of two paths. Data the reader says is streamed, and that is
// not passed by pointer, is collected in m_Scratch; the rest is left to ReadDataBlock. The result
// stays valid only until ReleaseBufferData, so each caller makes its device call between the two.
const void* GfxRenderWorker::ReadBufferData(GfxCommandReader& reader, size_t size, bool byPointer)
{
    if (!byPointer && reader.IsStreamed(size))
    {
        // Grown to at least the size; freed again by ReleaseBufferData.
        m_Scratch.resize_uninitialized(size);
        reader.ReadStreamed(m_Scratch.data(), size);
        return m_Scratch.data();
    }
    return reader.ReadDataBlock(size, byPointer, m_Scratch);
}

// Ends the use of a ReadBufferData result. It has to follow the device call, because the data may
// lie in the stream or in m_Scratch and this gives up both. The scratch memory is freed and not
// just emptied, so one large upload does not hold its memory for the rest of the run.
void GfxRenderWorker::ReleaseBufferData(GfxCommandReader& reader)
{
    reader.Release();
    m_Scratch.clear_dealloc();
}

// Runs the recorded bytes through the same command dispatch as the live stream, by way of a
// temporary stream laid over them. The bytes are not copied here, so the list must stay alive and
// unchanged until the replay ends. A recorded call to another list simply enters this method
// again.
void GfxRenderWorker::RunDisplayList(ThreadedDisplayList& list)
{
    dynamic_array<uint8_t>& bytes = list.GetRecordedBytes();
    ThreadedStreamBuffer recorded;
    recorded.CreateOverExternalBuffer(bytes.data(), bytes.size());
    while (!RunCommand(recorded))
    {
    }
}

// Performs a display list call from the stream: patches the list, replays it and gives up the
// call's reference. The list pointer comes first and the patch block directly after it.
void GfxRenderWorker::RunDisplayListCall(GfxCommandReader& reader)
{
    ThreadedDisplayList* list = HandleOf<ThreadedDisplayList>(reader);
    // The size of the block is not in the stream; it comes from the list. The client must have
    // written just that many bytes, and for a size of 0 no block at all.
    const size_t patchBytes = list->GetPatchBlockSize();
    if (patchBytes > 0)
    {
        const uint8_t* block = static_cast<const uint8_t*>(reader.ReadInPlace(patchBytes, 4));
        if (block != nullptr)
            list->ApplyPatchBlock(block);
    }
    // The patch goes in before the replay, because the replay reads the very bytes that it
    // changes.
    RunDisplayList(*list);
    // The reference the call took; the last one destroys the list.
    list->Release();
}

// Copies a chunk that the client filled into a chunk of the real dynamic buffer and notes which
// real chunk stands for it. Draws come as separate commands and name the client's chunk, so
// without the note they could not find the copied data.
void GfxRenderWorker::RunDynamicVBOReleaseChunk(GfxCommandReader& reader)
{
    GfxDevice& real = *GetRealDevice();
    const GfxCmdDynamicVBORelease release = reader.Read<GfxCmdDynamicVBORelease>();
    // One factor is widened before the multiplication, so the product is formed in size_t. Four
    // vertices of 20 bytes give 80 vertex bytes, and six indices of 2 bytes give 12 index bytes.
    const size_t vertexBytes = size_t(release.vertexCount) * release.vertexStride;
    const size_t indexBytes = size_t(release.indexCount) * release.indexSize;
    DynamicVBOChunkHandle chunk;
    // The device state is checked first, so a device in an invalid state is never asked for a
    // chunk. Refusal and invalid state then follow the same path below.
    const bool granted =
        real.IsValidState() &&
        real.GetDynamicVBO().GetChunkWithIndexSize(release.vertexStride, release.vertexCount, release.indexSize,
                                                   release.indexCount, GfxPrimitiveType(release.renderMode), &chunk);
    // A chunk the real buffer cannot give is consumed and dropped: its bytes are skipped.
    reader.ReadStreamed(granted ? chunk.vbPtr : nullptr, vertexBytes);
    // Without indices there is no second block in the stream. With them it is read even when the
    // chunk was refused, to bring the stream to the next command.
    if (release.indexCount != 0)
        reader.ReadStreamed(granted ? chunk.ibPtr : nullptr, indexBytes);
    // Only a granted chunk is released and remembered. For a refused one no pair exists, and a
    // later draw of it gets the default handle from RealChunkFor.
    if (granted)
    {
        real.GetDynamicVBO().ReleaseChunk(chunk, release.vertexCount, release.indexCount);
        RememberRealChunk(release.chunk, chunk);
    }
}

// Adds a pair without looking for an older one with the same client handle. The list grows through
// the frame and is emptied by the dynamic buffer's frame advance command.
void GfxRenderWorker::RememberRealChunk(const DynamicVBOChunkHandle& client, const DynamicVBOChunkHandle& real)
{
    // A client handle reused within the frame names its newest chunk (found first).
    m_RealChunks.push_back(ChunkPair{client, real});
}

// Translates a client chunk into the real one. If the pairs were added as A to 1, B to 2 and A to
// 3, a search for A from the back finds 3, the newest copy, and never reaches 1.
DynamicVBOChunkHandle GfxRenderWorker::RealChunkFor(const DynamicVBOChunkHandle& client) const
{
    // Most draws follow their chunk's release: search from the newest.
    for (auto it = m_RealChunks.rbegin(); it != m_RealChunks.rend(); ++it)
    {
        // Both the index and the frame stamp have to agree. The index alone would also match a
        // chunk from another frame that used the same place.
        if (it->client.chunkIndex == client.chunkIndex && it->client.frameStamp == client.frameStamp)
            return it->real;
    }
    // Never released into the real buffer: a handle that names no chunk of it.
    return DynamicVBOChunkHandle();
}

// Draws from a chunk whose data an earlier release command brought over. Both handles in the
// payload, the chunk and the declaration, belong to the client and are translated before the
// device sees them.
void GfxRenderWorker::RunDynamicVBODrawChunk(GfxCommandReader& reader)
{
    GfxDevice& real = *GetRealDevice();
    const GfxCmdDynamicVBODraw draw = reader.Read<GfxCmdDynamicVBODraw>();
    const ChunkDrawRange* ranges = reader.ReadArray<ChunkDrawRange>(draw.rangeCount);
    // This test stands after the reads on purpose. Leaving before them would keep the draw's
    // payload in the stream, where it would be taken for the next command.
    if (!real.IsValidState())
        return;
    VertexDeclaration* declaration = RealDeclaration(real, draw.declaration);
    // The client's chunk was copied into a chunk of the real buffer at its release.
    DynamicVBOChunkHandle chunk = RealChunkFor(draw.chunk);
    real.GetDynamicVBO().DrawChunk(chunk, draw.shaderChannels, draw.formatChannels, declaration,
                                   draw.rangeCount != 0 ? ranges : nullptr, int(draw.rangeCount));
}

// Performs the six texture upload commands, which share one payload and differ only in the device
// call. The descriptor arrives with the client's data pointer, which is replaced by the place
// where the worker has the bytes.
void GfxRenderWorker::RunTextureUpload(uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& real = *GetRealDevice();
    GfxCmdTextureUpload upload = reader.Read<GfxCmdTextureUpload>();
    // Sub-data uploads always carry their bytes in the stream, even when the flag for data that
    // outlives the call is set. For the other five that flag decides whether only the client's
    // pointer is used.
    const bool pointerFormAllowed = id != kGfxCmdUploadTextureSubData2D;
    const bool byPointer = pointerFormAllowed && (upload.upload.uploadFlags & kTextureUploadDataOutlivesCall) != 0;
    // In the descriptor the client's pointer also tells whether there is data at all. If it is
    // null the size counts as 0 whatever dataSize says, and the device is given null as well.
    const size_t size = upload.upload.data != nullptr ? size_t(upload.upload.dataSize) : 0;
    const void* data = ReadBufferData(reader, size, byPointer);
    upload.upload.data = upload.upload.data != nullptr ? static_cast<const uint8_t*>(data) : nullptr;
    const TextureID texture(upload.texture);
    switch (id)
    {
        case kGfxCmdUploadTexture2D: real.UploadTexture2D(texture, upload.upload); break;
        case kGfxCmdUploadTextureSubData2D: real.UploadTextureSubData2D(texture, upload.upload); break;
        case kGfxCmdUploadTextureCube: real.UploadTextureCube(texture, upload.upload); break;
        case kGfxCmdUploadTexture3D: real.UploadTexture3D(texture, upload.upload); break;
        case kGfxCmdUploadTexture2DArray: real.UploadTexture2DArray(texture, upload.upload); break;
        // The dispatch sends only the six upload ids here, so what remains for the default is the
        // cube array upload. A new upload id routed to this method needs its own case, or it would
        // be performed as a cube array.
        default: real.UploadTextureCubeArray(texture, upload.upload); break;
    }
    ReleaseBufferData(reader);
}

// Carries out a finished buffer write of the client: opens the same range on the real buffer,
// copies the bytes in and closes it. A range that does not fit the real buffer is logged and
// nothing is written.
void GfxRenderWorker::RunBufferWrite(GfxCommandReader& reader)
{
    GfxDevice& real = *GetRealDevice();
    const GfxCmdBufferWrite write = reader.Read<GfxCmdBufferWrite>();
    // The bytes are read before the range is checked, so a refused write has still been taken out
    // of the stream and the next command starts in the right place.
    const void* data = ReadBufferData(reader, size_t(write.bytesWritten), false);
    GfxBuffer* buffer = write.buffer != nullptr ? static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(write.buffer))->realBuffer : nullptr;
    // Without a real buffer the size counts as 0, so a write of one byte or more is refused by the
    // check below and not passed on.
    const uint64_t size = buffer != nullptr ? buffer->GetDesc().size : 0;
    // The sum alone is not enough, since it could wrap to a small number. In a buffer of 64 bytes,
    // an unsigned 64-bit offset 16 below the wrap plus 32 bytes sums to 16 and would pass; the
    // test of the offset by itself stops it. A write of 32 at offset 32 fits exactly and is
    // accepted.
    if (write.offset + write.bytesWritten > size || write.offset > size || write.bytesWritten > size)
    {
        LogMessage(kIllegalBufferWrite, 0, "", kIllegalBufferWriteLogLine, kLogError);
    }
    else if (void* destination = real.BeginBufferWrite(buffer, size_t(write.offset), size_t(write.bytesWritten)))
    {
        if (data != nullptr && write.bytesWritten > 0)
            std::memcpy(destination, data, size_t(write.bytesWritten));
        // Closes the range that BeginBufferWrite opened. It is reached only when that call gave a
        // destination, so the two calls stay paired.
        real.EndBufferWrite(buffer, size_t(write.bytesWritten));
    }
    ReleaseBufferData(reader);
}

// Picks the case for the id, reads its payload and makes the device call. Each case has to consume
// exactly what the client wrote, because nothing in the stream marks where the next command
// begins. The result is true only for the quit command and the end of a display list.
bool GfxRenderWorker::RunCommandWithId(uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& real = *GetRealDevice();
    // C++ does not fix the order in which function arguments are evaluated. Cases that read
    // several values therefore put the earlier ones into locals and leave at most one read inside
    // the device call. Two reads in one argument list could swap their values.
    auto f = [&reader]() { return reader.Read<float>(); };
    auto i32 = [&reader]() { return reader.Read<int32_t>(); };
    auto u32 = [&reader]() { return reader.Read<uint32_t>(); };
    switch (id)
    {
        // ---- State reset, values and clears
        case kGfxCmdInvalidateState: real.InvalidateState(); break;
        case kGfxCmdSetDeviceValue: real.SetDeviceValue(i32()); break;
        case kGfxCmdClear:
        {
            const GfxCmdClear clear = reader.Read<GfxCmdClear>();
            real.Clear(clear.clearFlags, clear.color, clear.depth, clear.stencil);
            break;
        }
        case kGfxCmdSetReverseCulling: real.SetReverseCulling(ReadWordBool(reader)); break;
        case kGfxCmdSetForceCullMode: real.SetForceCullMode(i32()); break;
        case kGfxCmdSetInvertProjectionMatrix: real.SetInvertProjectionMatrix(ReadWordBool(reader)); break;
        case kGfxCmdInvokeNativeHook: real.InvokeNativeHook(); break;

        // ---- State objects: the real object goes into the client's record
        case kGfxCmdCreateBlendState:
        {
            // The client made this record without waiting for the real state. The worker fills in
            // the real object here, and a set command later in the same stream finds it there, so
            // creation needs no reply.
            ClientBlendState* record = HandleOf<ClientBlendState>(reader);
            record->realState = real.CreateBlendState(record->sourceState);
            break;
        }
        case kGfxCmdCreateDepthState:
        {
            ClientDepthState* record = HandleOf<ClientDepthState>(reader);
            record->realState = real.CreateDepthState(record->sourceState);
            break;
        }
        case kGfxCmdCreateStencilState:
        {
            ClientStencilState* record = HandleOf<ClientStencilState>(reader);
            record->realState = real.CreateStencilState(record->sourceState);
            break;
        }
        case kGfxCmdCreateRasterState:
        {
            ClientRasterState* record = HandleOf<ClientRasterState>(reader);
            record->realState = real.CreateRasterState(record->sourceState);
            break;
        }
        case kGfxCmdSetBlendState:
        {
            // Null is a legal value here and is passed to the device as a null state. The depth,
            // stencil and raster commands below treat it the same way.
            const ClientBlendState* record = HandleOf<const ClientBlendState>(reader);
            real.SetBlendState(record != nullptr ? record->realState : nullptr);
            break;
        }
        case kGfxCmdSetDepthState:
        {
            const ClientDepthState* record = HandleOf<const ClientDepthState>(reader);
            real.SetDepthState(record != nullptr ? record->realState : nullptr);
            break;
        }
        case kGfxCmdSetStencilState:
        {
            const ClientStencilState* record = HandleOf<const ClientStencilState>(reader);
            // The reference value is read whether or not there is a record, because the client
            // always writes both.
            const int32_t stencilRef = i32();
            real.SetStencilState(record != nullptr ? record->realState : nullptr, stencilRef);
            break;
        }
        case kGfxCmdSetRasterState:
        {
            const ClientRasterState* record = HandleOf<const ClientRasterState>(reader);
            real.SetRasterState(record != nullptr ? record->realState : nullptr);
            break;
        }
        case kGfxCmdSetSRGBWrite: real.SetSRGBWrite(ReadWordBool(reader)); break;

        // ---- Transforms and stereo
        case kGfxCmdSetWorldMatrix: real.SetWorldMatrix(reader.Read<Matrix4x4f>()); break;
        case kGfxCmdSetViewMatrix: real.SetViewMatrix(reader.Read<Matrix4x4f>()); break;
        case kGfxCmdSetProjectionMatrix: real.SetProjectionMatrix(reader.Read<Matrix4x4f>()); break;
        case kGfxCmdUpdateViewProjectionMatrix: real.UpdateViewProjectionMatrix(); break;
        case kGfxCmdSetStereoMatrix:
        {
            const int32_t eye = i32();
            const int32_t kind = i32();
            real.SetStereoMatrix(eye, kind, reader.Read<Matrix4x4f>());
            break;
        }
        case kGfxCmdGetStereoMatrixForEye: real.GetStereoMatrixForEye(i32()); break;
        case kGfxCmdSetStereoActiveEye: real.SetStereoActiveEye(i32()); break;
        case kGfxCmdUpdateStereoState: real.UpdateStereoState(); break;
        case kGfxCmdApplyStereoState: real.ApplyStereoState(); break;
        case kGfxCmdSetFrontFaceWinding: real.SetFrontFaceWinding(reader.ReadBool()); break;
        case kGfxCmdSetViewport: real.SetViewport(reader.Read<RectInt>()); break;
        case kGfxCmdSetStereoViewport:
        {
            const int32_t eye = i32();
            real.SetStereoViewport(eye, reader.Read<RectInt>());
            break;
        }
        case kGfxCmdSetStereoScissorRect:
        {
            const GfxCmdStereoScissor scissor = reader.Read<GfxCmdStereoScissor>();
            real.SetStereoScissorRect(scissor.left, scissor.right);
            break;
        }
        case kGfxCmdSetScissorRect: real.SetScissorRect(reader.Read<RectInt>()); break;
        case kGfxCmdDisableScissor: real.DisableScissor(); break;
        case kGfxCmdSetStereoTarget: real.SetStereoTarget(i32()); break;
        case kGfxCmdResetStereoTarget: real.ResetStereoTarget(); break;
        case kGfxCmdSetSinglePassStereo: real.SetSinglePassStereo(i32()); break;
        case kGfxCmdSetGlobalDepthBias:
        {
            // The first value must be taken into a local before the call reads the second one; the
            // stream holds them in this order.
            const float bias = f();
            real.SetGlobalDepthBias(bias, f());
            break;
        }
        case kGfxCmdSetWireframe: real.SetWireframe(ReadWordBool(reader)); break;

        // ---- Textures and GPU programs
        case kGfxCmdSetTextures:
        {
            const GfxCmdTexturesHeader header = reader.Read<GfxCmdTexturesHeader>();
            // A negative count is read as no bindings at all, so the conversion to size_t cannot
            // turn it into a huge length.
            const size_t count = header.count > 0 ? size_t(header.count) : 0;
            real.SetTextures(ShaderType(header.stage), header.count, reader.ReadArray<GfxTextureBinding>(count));
            break;
        }
        case kGfxCmdSetTexturesHook:
        {
            const GfxCmdTexturesHeader header = reader.Read<GfxCmdTexturesHeader>();
            const size_t count = header.count > 0 ? size_t(header.count) : 0;
            // The elements are 8 bytes wide but are read with an alignment of 4, the alignment
            // their values have in the stream.
            real.SetTexturesHook(ShaderType(header.stage), header.count, reader.ReadArray<uint64_t>(count, 4));
            break;
        }
        case kGfxCmdSetTextureParams:
        {
            const GfxCmdTextureParams params = reader.Read<GfxCmdTextureParams>();
            real.SetTextureParams(TextureID(params.texture), params.params);
            break;
        }
        case kGfxCmdSetShadersMainThread:
        {
            const GfxCmdShaders shaders = reader.Read<GfxCmdShaders>();
            const uint8_t* values[kShaderTypeCount] = {};
            // Only stages with a program have a value block, made of a size word and that many
            // bytes. With programs in stages 0 and 2 the stream holds two blocks, and the pointers
            // for the other stages stay null. Reading a block for an empty stage would eat the
            // next command.
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                if (shaders.programs[stage] == nullptr)
                    continue;
                const uint32_t size = u32();
                values[stage] = static_cast<const uint8_t*>(reader.ReadInPlace(size, 4));
            }
            // A threadable device gets the value blocks read above. Any other device is called
            // without them, but they had to be read all the same to move the stream past them.
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&real))
                threadable->SetShadersThreadable(shaders.programs, shaders.params, values);
            else
                real.SetShadersMainThread(shaders.programs, shaders.params, nullptr, nullptr);
            real.ClearMatrixChangedFlags();
            break;
        }
        case kGfxCmdSetShaderPropertiesCopied:
        {
            // The sheet is rebuilt from a flat copy in the stream. If the bytes are missing or do
            // not form a sheet, an error is logged and the device keeps the properties it had. The
            // sheet object ends with this case.
            const uint64_t size = reader.Read<uint64_t>();
            const void* bytes = reader.ReadInPlace(size_t(size), 4);
            ShaderPropertySheet properties(kMemGfxThread);
            if (bytes != nullptr && properties.ReadFlatInPlace(bytes, size_t(size)))
                real.SetShaderPropertiesCopied(properties);
            else
                ErrorString("Gfx command SetShaderPropertiesCopied carries no property sheet");
            break;
        }
        case kGfxCmdSetShaderPropertiesShared:
        {
            ShaderPropertySheet* properties = HandleOf<ShaderPropertySheet>(reader);
            real.SetShaderPropertiesShared(*properties);
            // The command carries one reference to the shared sheet. It is given up only after the
            // device call, since this may be the last one, and the pointer must not be used
            // afterwards.
            properties->Release();
            break;
        }
        case kGfxCmdDestroyGpuProgram: real.DestroyGpuProgram(HandleOf<GpuProgram>(reader)); break;
        case kGfxCmdDestroySubProgram: real.DestroySubProgram(HandleOf<SubProgramObject>(reader)); break;
        // The command has no payload: the requests wait in a queue of their own. One command
        // serves all that are queued by then, so a later one may find nothing left to do.
        case kGfxCmdCreateGpuProgram: ServeProgramRequests(); break;

        // ---- Constant buffers
        case kGfxCmdUpdateConstantBuffer:
        {
            const GfxCmdConstantBufferUpdate update = reader.Read<GfxCmdConstantBufferUpdate>();
            // A size of 0 reads nothing and still reaches the device, with null data. That differs
            // from a block that could not be read, for which the size is not 0 and the pointer is
            // null.
            const void* data = update.size > 0 ? reader.ReadInPlace(size_t(update.size), 4) : nullptr;
            // Bytes the stream refused (logged there) leave nothing to upload: the device
            // never sees the update.
            if (update.size == 0 || data != nullptr)
                real.UpdateConstantBuffer(update.key, data, uint32_t(update.size));
            // Comes after the device call because data points into the stream itself and not to a
            // copy.
            reader.Release();
            break;
        }
        case kGfxCmdSetConstantBuffers:
        {
            // One count covers both key arrays, which lie one after the other. With a count of 3
            // the stream holds three keys, three resized keys and then the final 32-bit value.
            const size_t count = size_t(reader.Read<uint64_t>());
            const ConstantBufferKey* keys = reader.ReadArray<ConstantBufferKey>(count);
            const ConstantBufferKey* resized = reader.ReadArray<ConstantBufferKey>(count);
            real.SetConstantBuffers(int32_t(count), keys, resized, i32());
            break;
        }
        case kGfxCmdUpdateConstantBuffersAfterFence:
        {
            const GfxCmdConstantBuffersAfterFence header = reader.Read<GfxCmdConstantBuffersAfterFence>();
            const size_t count = size_t(header.count);
            void* const* blocks = reader.ReadArray<void*>(count);
            const ConstantBufferKey* keys = reader.ReadArray<ConstantBufferKey>(count);
            // The sizes travel as 64-bit values while the device takes 32-bit ones, so they are
            // converted into a list of their own. Element i of the blocks, the keys and the sizes
            // describes the same buffer.
            const uint64_t* sizes = reader.ReadArray<uint64_t>(count);
            dynamic_array<void*> blockList(kMemTempAlloc);
            dynamic_array<uint32_t> sizeList(kMemTempAlloc);
            blockList.assign(blocks, blocks + count);
            sizeList.resize_uninitialized(count);
            for (size_t i = 0; i < count; ++i)
                sizeList[i] = uint32_t(sizes[i]);
            // An unset fence is not waited for.
            real.UpdateConstantBuffersAfterFence(header.fence, blockList.data(), keys, sizeList.data(), int32_t(count));
            break;
        }
        case kGfxCmdUpdateConstantBufferRange:
        {
            const GfxCmdConstantBufferRange range = reader.Read<GfxCmdConstantBufferRange>();
            real.UpdateConstantBufferRange(range.values[0], range.values[1], range.values[2], range.values[3]);
            break;
        }

        // ---- Geometry jobs and shared data
        case kGfxCmdCompleteGeometryJobs: real.CompleteGeometryJobs(); break;
        case kGfxCmdReleaseGeometryJobHandle: real.CompleteGeometryJobSlotAt(u32()); break;
        case kGfxCmdScheduleGeometryJobs:
        {
            const JobFunc function = reinterpret_cast<JobFunc>(const_cast<void*>(reader.Read<const void*>()));
            const uint32_t count = u32();
            const GeometryJobInstruction* instructions = reader.ReadArray<GeometryJobInstruction>(count);
            // The instructions hold client buffers, so a copy is made in which both buffers of
            // each instruction are replaced by the real ones. The bytes in the stream keep the
            // client's handles, and a buffer that is null stays null.
            dynamic_array<GeometryJobInstruction> realInstructions(kMemTempAlloc);
            realInstructions.assign(instructions, instructions + count);
            for (GeometryJobInstruction& instruction : realInstructions)
            {
                instruction.vertexBuffer = instruction.vertexBuffer != nullptr
                                               ? static_cast<ThreadedBuffer*>(instruction.vertexBuffer)->realBuffer
                                               : nullptr;
                instruction.indexBuffer = instruction.indexBuffer != nullptr
                                              ? static_cast<ThreadedBuffer*>(instruction.indexBuffer)->realBuffer
                                              : nullptr;
            }
            real.ScheduleGeometryJobs(function, realInstructions.data(), count);
            break;
        }
        case kGfxCmdScheduleDynamicGeometryJobs:
        {
            const GfxCmdDynamicGeometryJobs jobs = reader.Read<GfxCmdDynamicGeometryJobs>();
            const GeometryJobInstruction* instructions = reader.ReadArray<GeometryJobInstruction>(jobs.count);
            reader.Read<DynamicVBOChunkHandle>();
            DynamicVBOChunkHandle chunk;
            real.ScheduleDynamicGeometryJobs(jobs.function, jobs.scheduled, jobs.scheduledUserData, instructions,
                                             jobs.count, GfxPrimitiveType(jobs.renderMode), &chunk);
            reader.Release();
            break;
        }
        case kGfxCmdAddSetPassCallStat: real.AddSetPassCallStat(); break;

        // ---- Dynamic batching
        case kGfxCmdBeginDynamicBatching:
        {
            const GfxCmdBeginDynamicBatching begin = reader.Read<GfxCmdBeginDynamicBatching>();
            real.BeginDynamicBatching(begin.drawChannels, begin.transformChannels, begin.vertexStride,
                                      RealDeclaration(real, begin.declaration), begin.maxVertices, begin.maxIndices,
                                      begin.topology);
            break;
        }
        case kGfxCmdDynamicBatchMesh:
        {
            const GfxCmdDynamicBatchMesh& mesh = *static_cast<const GfxCmdDynamicBatchMesh*>(
                reader.ReadInPlace(sizeof(GfxCmdDynamicBatchMesh), 8));
            real.DynamicBatchMesh(mesh.matrix, mesh.layout, mesh.firstVertex, mesh.vertexCount, mesh.indices,
                                  mesh.indexCount, mesh.options);
            // The mesh above is a reference into the stream and was not copied out. The stream may
            // be released only now that the device call is over.
            reader.Release();
            break;
        }
        case kGfxCmdEndDynamicBatching: real.EndDynamicBatching(i32()); break;
        case kGfxCmdReleaseSharedObject: real.ReleaseSharedObject(HandleOf<GfxSharedObject>(reader)); break;
        case kGfxCmdReleaseSharedMeshData: real.ReleaseSharedMeshData(HandleOf<SharedMeshData>(reader)); break;
        case kGfxCmdReleaseSharedTextureData:
            real.ReleaseSharedTextureData(HandleOf<GfxSharedObject>(reader));
            break;

        // ---- GPU skinning
        case kGfxCmdCreateGPUSkinPoseBuffer:
            HandleOf<ThreadedGPUSkinPoseBuffer>(reader)->realBuffer = real.CreateGPUSkinPoseBuffer();
            break;
        case kGfxCmdDeleteGPUSkinPoseBuffer:
        {
            // Deletion comes in stream order, after the commands that used the proxy. The real
            // buffer goes first, since the proxy holds the only pointer used here to reach it. The
            // client must not touch the proxy once it has sent this command.
            ThreadedGPUSkinPoseBuffer* proxy = HandleOf<ThreadedGPUSkinPoseBuffer>(reader);
            if (proxy->realBuffer != nullptr)
                real.DeleteGPUSkinPoseBuffer(proxy->realBuffer);
            DeleteLabelled(proxy, kMemGfxThread);
            break;
        }
        case kGfxCmdUpdateSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* proxy = HandleOf<ThreadedGPUSkinPoseBuffer>(reader);
            const SkinMeshInfo* info = HandleOf<const SkinMeshInfo>(reader);
            real.UpdateSkinPoseBuffer(proxy != nullptr ? proxy->realBuffer : nullptr, info);
            break;
        }
        case kGfxCmdSkinOnGPUTransformFeedback:
            real.SkinOnGPUTransformFeedback(HandleOf<const SkinMeshInfo>(reader));
            break;
        case kGfxCmdUpdateComputeSkinPoseBuffer:
        {
            GfxBuffer* pose = RealBuffer(reader);
            real.UpdateComputeSkinPoseBuffer(pose, HandleOf<SkinMeshInfo>(reader));
            break;
        }

        // ---- Render surfaces
        case kGfxCmdAllocRenderSurface:
        {
            // Later surface commands go through the record to the surface stored here. Until this
            // command has run the record has no real surface, so the ones that test for null skip
            // it or use the back buffer instead.
            ClientRenderSurface* record = static_cast<ClientRenderSurface*>(HandleOf<RenderSurfaceBase>(reader));
            record->realSurface = real.AllocRenderSurface(reader.ReadBool());
            break;
        }
        case kGfxCmdCopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* target = RealSurface(reader);
            RenderSurfaceBase* source = RealSurface(reader);
            // Both handles have been read by now, so leaving out the copy does not upset the
            // stream. The device is called only when both surfaces really exist.
            if (target != nullptr && source != nullptr)
                real.CopyRenderSurfaceDesc(target, source);
            break;
        }
        case kGfxCmdDeallocRenderSurface:
        {
            RenderSurfaceBase* record = HandleOf<RenderSurfaceBase>(reader);
            // A record that never got a real surface still has to be freed, so only the device
            // call depends on it. The memory is released last because the lookup reads the record.
            if (RenderSurfaceBase* surface = RealSurfaceOf(record))
                real.DeallocRenderSurface(surface);
            MemoryFree(record, kMemGfxThread);
            break;
        }
        case kGfxCmdCreateColorSurfaceStorage:
        case kGfxCmdCreateDepthSurfaceStorage:
        {
            RenderSurfaceBase* record = HandleOf<RenderSurfaceBase>(reader);
            const int32_t format = i32();
            // The description is brought over before the storage is made, so the device creates it
            // from the record's present contents. The format has already been read, as it belongs
            // to the payload even if there is no real surface.
            RenderSurfaceBase* surface = TakeSurfaceDescription(record);
            const bool made = surface != nullptr && (id == kGfxCmdCreateColorSurfaceStorage
                                                         ? real.CreateColorSurfaceStorage(surface, format)
                                                         : real.CreateDepthSurfaceStorage(surface, format));
            // Failure covers two cases: the device could not make the storage, or there is no real
            // surface to make it for. The record is marked in both, and the real surface too when
            // it exists, so that each side can tell that there is no storage.
            if (!made)
            {
                record->flags |= kSurfaceNoStorage;
                if (surface != nullptr)
                    surface->flags |= kSurfaceNoStorage;
            }
            break;
        }
        case kGfxCmdUpdateSurfaceTexture:
        {
            // The texture id is read even when the surface is missing. A real surface first takes
            // over the record's current description, as it does when storage is made.
            RenderSurfaceBase* surface = TakeSurfaceDescription(HandleOf<RenderSurfaceBase>(reader));
            const int32_t texture = i32();
            if (surface != nullptr)
                real.UpdateSurfaceTexture(surface, TextureID(texture));
            break;
        }
        case kGfxCmdColorSurfaceHook: real.ColorSurfaceHook(RealSurface(reader)); reader.Release(); break;
        case kGfxCmdDepthSurfaceHook: real.DepthSurfaceHook(RealSurface(reader)); reader.Release(); break;
        case kGfxCmdSurfaceUpdateHook: real.SurfaceUpdateHook(RealSurface(reader)); reader.Release(); break;
        case kGfxCmdSurfaceRegionHook: real.SurfaceRegionHook(RealSurface(reader)); reader.Release(); break;
        case kGfxCmdSurfaceResetHook:
        {
            RenderSurfaceBase* surface = RealSurface(reader);
            const int32_t flag = i32();
            const float widthScale = f();
            real.SurfaceResetHook(surface, flag, widthScale, f());
            reader.Release();
            break;
        }
        case kGfxCmdDestroyRenderSurfaceStorage:
            if (RenderSurfaceBase* surface = RealSurface(reader))
                real.DestroyRenderSurfaceStorage(surface);
            break;
        case kGfxCmdTargetSetupHook:
            real.TargetSetupHook(reader.Read<ScaleRecord>());
            reader.Release();
            break;
        case kGfxCmdDiscardContents: real.DiscardContents(RealSurface(reader)); break;
        case kGfxCmdSetRenderTargets:
        {
            // A surface whose real one is not made stands for the back buffer.
            RenderTargetSetup setup = reader.Read<RenderTargetSetup>();
            // The loop stops at the size of the array as well as at the count, so a count above
            // kMaxColorTargets cannot run past the end. With a count of 2 only the first two
            // entries are translated.
            for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
            {
                RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
                setup.color[i] = surface != nullptr ? surface : real.GetBackBufferColorSurface();
            }
            RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
            setup.depth = depth != nullptr ? depth : real.GetBackBufferDepthSurface();
            // The setup is a local copy with real surfaces in it, and it goes through the
            // validation step, which gets the real device to work on.
            ValidateSetRenderTargets(real, setup);
            break;
        }
        case kGfxCmdResolveColorSurface:
        {
            RenderSurfaceBase* source = RealSurface(reader);
            real.ResolveColorSurface(source, RealSurface(reader));
            break;
        }
        case kGfxCmdResolveDepthIntoTexture:
        {
            RenderSurfaceBase* source = RealSurface(reader);
            real.ResolveDepthIntoTexture(source, RealSurface(reader));
            break;
        }
        case kGfxCmdSetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = RealSurface(reader);
            real.SetBackBufferColorDepthSurface(color, RealSurface(reader));
            break;
        }
        case kGfxCmdPrepareRenderSurface:
        {
            const GfxCmdSurfaceFlags prepare = reader.Read<GfxCmdSurfaceFlags>();
            real.PrepareRenderSurface(RealSurfaceOf(static_cast<RenderSurfaceBase*>(prepare.surface)), prepare.flags);
            break;
        }
        case kGfxCmdGenerateMips: real.GenerateMips(RealSurface(reader)); break;
        case kGfxCmdGrabIntoRenderTexture:
        {
            const GfxCmdGrab grab = reader.Read<GfxCmdGrab>();
            real.GrabIntoRenderTexture(RealSurfaceOf(static_cast<RenderSurfaceBase*>(grab.surface)), grab.rect[0],
                                       grab.rect[1], grab.rect[2], grab.rect[3]);
            break;
        }
        case kGfxCmdSetActiveContext:
        {
            // The client sleeps until the reply. The two back buffer records are refreshed before
            // it, so on waking the client finds the surfaces of the new context in them.
            void* context = HandleOf<void>(reader);
            RenderSurfaceBase* color = HandleOf<RenderSurfaceBase>(reader);
            RenderSurfaceBase* depth = HandleOf<RenderSurfaceBase>(reader);
            real.SetActiveContext(context);
            RefreshBackBufferRecords(real, color, depth);
            SignalReply();
            break;
        }
        case kGfxCmdRefreshBackBuffer:
        {
            RenderSurfaceBase* color = HandleOf<RenderSurfaceBase>(reader);
            RenderSurfaceBase* depth = HandleOf<RenderSurfaceBase>(reader);
            // The device renews its back buffer first and the records follow. Unlike the context
            // command this one sends no reply, so the client does not wait for the records to
            // change.
            real.RefreshBackBuffer();
            RefreshBackBufferRecords(real, color, depth);
            break;
        }

        // ---- Textures
        case kGfxCmdRegisterNativeTexture:
        {
            const GfxCmdNativeTexture native = reader.Read<GfxCmdNativeTexture>();
            real.RegisterNativeTexture(TextureID(native.texture), native.nativeTexture);
            break;
        }
        case kGfxCmdUnregisterNativeTexture: real.UnregisterNativeTexture(TextureID(i32())); break;
        case kGfxCmdUploadTexture2D:
        case kGfxCmdUploadTextureSubData2D:
        case kGfxCmdUploadTextureCube:
        case kGfxCmdUploadTexture3D:
        case kGfxCmdUploadTexture2DArray:
        case kGfxCmdUploadTextureCubeArray: RunTextureUpload(id, reader); break;
        case kGfxCmdDeleteTexture: real.DeleteTexture(TextureID(i32())); break;
        case kGfxCmdGetTextureInfo:
        {
            const GfxCmdTextureInfo info = reader.Read<GfxCmdTextureInfo>();
            // The two answers are written through pointers into the client's memory. The reply
            // comes after them; if it came first, the client could read values that are not there
            // yet.
            real.GetTextureInfo(TextureID(info.texture), &info.result[0], &info.result[1]);
            SignalReply();
            break;
        }
        case kGfxCmdUploadTextureLevel:
        {
            const GfxCmdTextureLevel level = reader.Read<GfxCmdTextureLevel>();
            // With no data nothing is read, and the device gets null with a size of 0.
            // ReleaseBufferData is called in either case and has no scratch bytes to free then.
            const void* data = level.dataSize > 0 ? ReadBufferData(reader, size_t(level.dataSize), false) : nullptr;
            real.UploadTextureLevel(TextureID(level.texture), level.mipLevel, level.width, level.height, data,
                                    size_t(level.dataSize), level.format);
            ReleaseBufferData(reader);
            break;
        }
        case kGfxCmdCopyTexture:
        {
            const int32_t source = i32();
            real.CopyTexture(TextureID(source), TextureID(i32()));
            break;
        }
        case kGfxCmdCopyTextureElement:
        {
            const GfxCmdCopyTextureElement copy = reader.Read<GfxCmdCopyTextureElement>();
            const int32_t* v = copy.values;
            // Elements 0 to 2 name the source and 3 to 5 the destination; a texture id opens each
            // half.
            real.CopyTextureElement(TextureID(v[0]), v[1], v[2], TextureID(v[3]), v[4], v[5]);
            break;
        }
        case kGfxCmdCopyTextureRegion:
        {
            const GfxCmdCopyTextureRegion copy = reader.Read<GfxCmdCopyTextureRegion>();
            const int32_t* v = copy.values;
            // The source takes elements 0 to 6 and the destination 7 to 11, with the texture ids
            // at 0 and 7. The two parts differ in length, so the indices cannot be mirrored.
            real.CopyTextureRegion(TextureID(v[0]), v[1], v[2], v[3], v[4], v[5], v[6], TextureID(v[7]), v[8], v[9],
                                   v[10], v[11]);
            break;
        }

        // ---- Frames, presents, fences and ownership
        case kGfxCmdBeginFrame: real.BeginFrame(); break;
        case kGfxCmdEndFrame: real.EndFrame(); break;
        case kGfxCmdPresentFrameForEye:
        {
            const GfxCmdPresent present = reader.Read<GfxCmdPresent>();
            // Only bit 0 of the word asks for the signal: 3 asks for it, 2 does not. The call goes
            // to the worker's own Present, which also records the frame for the client.
            Present((present.signal & 1) != 0, present.eye, present.presentNumber);
            reader.Release();
            break;
        }
        case kGfxCmdFlush: real.Flush(); reader.Release(); break;
        case kGfxCmdFinishRendering:
            real.FinishRendering();
            reader.Release();
            // The reply is the last step, so the client wakes only after the device call has
            // returned.
            SignalReply();
            break;
        case kGfxCmdInsertCPUFence: CompleteCPUFence(); break;
        case kGfxCmdDynamicVBOFrameAdvance:
            // The pairs hold for one frame of the dynamic buffer. They are dropped before the real
            // buffer moves on, so that a later draw cannot be led to a real chunk of the frame
            // before.
            m_RealChunks.clear();
            real.DynamicVBOFrameAdvance(u32());
            break;
        case kGfxCmdAcquireThreadOwnership: LendDevice(); break;
        case kGfxCmdReleaseThreadOwnership: TakeDeviceBack(); break;
        case kGfxCmdQuit:
            // The reply says that the quit command was reached, not that the thread has ended: Run
            // still has to leave its loop. That is why the client goes on to wait for the thread
            // with StopThread.
            SignalReply();
            return true;

        // ---- Immediate mode
        case kGfxCmdImmediateVertex:
        {
            // Declarations in one statement are evaluated from left to right, so x is read before
            // y here. The same would not hold for two reads among the arguments of a call.
            const float x = f(), y = f();
            real.ImmediateVertex(x, y, f());
            break;
        }
        case kGfxCmdImmediateNormal:
        {
            const float x = f(), y = f();
            real.ImmediateNormal(x, y, f());
            break;
        }
        case kGfxCmdImmediateColor:
        {
            const float r = f(), g = f(), b = f();
            real.ImmediateColor(r, g, b, f());
            break;
        }
        case kGfxCmdImmediateTexCoordAll:
        {
            const float x = f(), y = f();
            real.ImmediateTexCoordAll(x, y, f());
            break;
        }
        case kGfxCmdImmediateTexCoord:
        {
            const int32_t unit = i32();
            const float x = f(), y = f();
            real.ImmediateTexCoord(unit, x, y, f());
            break;
        }
        case kGfxCmdImmediateBegin:
        {
            const GfxCmdImmediateBegin begin = reader.Read<GfxCmdImmediateBegin>();
            real.ImmediateBegin(GfxPrimitiveType(begin.primitiveType), begin.channelMask);
            break;
        }
        case kGfxCmdImmediateEnd: real.ImmediateEnd(); break;

        // ---- Read-back: the client waits for the answer
        case kGfxCmdHandleInvalidState:
        {
            bool* result = HandleOf<bool>(reader);
            const bool handled = real.HandleInvalidState();
            // The client may pass no place for the answer. The reply is sent in any case, because
            // the client sleeps on it even when it does not want the result.
            if (result != nullptr)
                *result = handled;
            SignalReply();
            break;
        }
        case kGfxCmdCaptureScreenshot:
        {
            const GfxCmdScreenshot shot = reader.Read<GfxCmdScreenshot>();
            *shot.result = real.CaptureScreenshot(shot.rect[0], shot.rect[1], shot.rect[2], shot.rect[3], shot.destination);
            // Both the image and the result lie in the client's memory and are written before this
            // signal. The client has to keep them alive until it wakes.
            SignalReply();
            break;
        }
        case kGfxCmdReadbackImage:
        {
            const GfxCmdReadback readback = reader.Read<GfxCmdReadback>();
            const int32_t* v = readback.values;
            *readback.result = real.ReadbackImage(*readback.image, v[0], v[1], v[2], v[3], v[4], v[5]);
            SignalReply();
            break;
        }

        // ---- Statistics
        case kGfxCmdResetFrameStats: real.ResetFrameStats(); break;
        case kGfxCmdBeginFrameStats:
            real.BeginFrameStats();
            // The total of the waits starts over together with the frame's statistics, so that
            // both cover the same span when the frame ends.
            ResetAccumulatedWait();
            break;
        case kGfxCmdEndFrameStats:
        {
            // The statistics are closed first and corrected afterwards. The waits are in
            // nanoseconds and the factor makes them seconds: 3,500,000 ns take 0.0035 off the
            // frame time, so 0.0166 becomes 0.0131.
            real.EndFrameStats();
            // The frame time leaves out the worker's waits for commands.
            real.GetFrameStats().draw.frameTime -= float(double(GetAccumulatedWaitNanoseconds()) * 0.000000001);
            break;
        }
        case kGfxCmdSaveDrawStats: real.SaveDrawStats(); break;
        case kGfxCmdRestoreDrawStats: real.RestoreDrawStats(); break;
        case kGfxCmdStatsHook: PublishStats(); break;

        // ---- Buffers and draws
        case kGfxCmdCreateBuffer:
        {
            // The size of the data is not in the stream but in the proxy's description, so the
            // client must have written exactly that many bytes. The same description makes the
            // real buffer, which is stored in the proxy for the commands that follow.
            ThreadedBuffer* proxy = HandleOf<ThreadedBuffer>(reader);
            const bool hasData = reader.ReadBool();
            const void* data = hasData ? ReadBufferData(reader, size_t(proxy->GetDesc().size), false) : nullptr;
            proxy->realBuffer = real.CreateBuffer(proxy->GetDesc(), data);
            if (hasData)
                ReleaseBufferData(reader);
            break;
        }
        case kGfxCmdUpdateBuffer:
        {
            const GfxCmdBufferUpdate update = reader.Read<GfxCmdBufferUpdate>();
            ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(update.buffer));
            // An update always covers the whole buffer by the size in the proxy's description.
            // Without data nothing is read and the device is given null; the release further down
            // depends on the same flag.
            const void* data =
                update.dataGiven != 0 ? ReadBufferData(reader, size_t(proxy->GetDesc().size), false) : nullptr;
            real.UpdateBuffer(proxy->realBuffer, data);
            if (update.dataGiven != 0)
                ReleaseBufferData(reader);
            break;
        }
        case kGfxCmdEndBufferWrite: RunBufferWrite(reader); break;
        case kGfxCmdDeleteBuffer:
        {
            // The real buffer is deleted through the proxy, then the proxy itself is freed on this
            // thread. Earlier commands that name the proxy have already run, because the stream
            // keeps their order.
            ThreadedBuffer* proxy = HandleOf<ThreadedBuffer>(reader);
            if (proxy->realBuffer != nullptr)
                real.DeleteBuffer(proxy->realBuffer);
            DeleteLabelled(proxy, kMemGfxThread);
            break;
        }
        case kGfxCmdDrawBuffers:
        {
            const GfxCmdDrawBuffers draw = reader.Read<GfxCmdDrawBuffers>();
            // The stream sources come before the ranges, and both arrays follow the fixed part
            // that holds their counts. The sources need a translated copy because they contain
            // client buffers; the ranges are passed as they lie in the stream.
            const VertexStreamSource* streams = reader.ReadArray<VertexStreamSource>(size_t(draw.streamCount));
            const DrawBuffersRange* ranges = reader.ReadArray<DrawBuffersRange>(size_t(draw.rangeCount));
            dynamic_array<VertexStreamSource> realStreams(kMemTempAlloc);
            ToRealStreams(streams, draw.streamCount, realStreams);
            GfxBuffer* indexBuffer =
                draw.indexBuffer != nullptr ? static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(draw.indexBuffer))->realBuffer
                                            : nullptr;
            real.DrawBuffers(indexBuffer, draw.indexFormat, realStreams.data(), draw.streamCount, ranges,
                             draw.rangeCount, RealDeclaration(real, draw.declaration));
            break;
        }
        case kGfxCmdDrawBuffersIndirect:
        {
            const GfxCmdDrawBuffersIndirect draw = reader.Read<GfxCmdDrawBuffersIndirect>();
            const VertexStreamSource* streams = reader.ReadArray<VertexStreamSource>(size_t(draw.streamCount));
            dynamic_array<VertexStreamSource> realStreams(kMemTempAlloc);
            ToRealStreams(streams, draw.streamCount, realStreams);
            GfxBuffer* indexBuffer =
                draw.indexBuffer != nullptr ? static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(draw.indexBuffer))->realBuffer
                                            : nullptr;
            real.DrawBuffersIndirect(indexBuffer, realStreams.data(), draw.streamCount,
                                     RealDeclaration(real, draw.declaration), GfxPrimitiveType(draw.topology),
                                     ComputeBufferID(draw.argumentsBuffer), draw.argumentsOffset);
            reader.Release();
            break;
        }
        case kGfxCmdDynamicVBOReleaseChunk: RunDynamicVBOReleaseChunk(reader); break;
        case kGfxCmdDynamicVBODrawChunk: RunDynamicVBODrawChunk(reader); break;
        case kGfxCmdDrawNullGeometry:
        {
            const int32_t topology = i32();
            const int32_t vertexCount = i32();
            real.DrawNullGeometry(GfxPrimitiveType(topology), vertexCount, i32());
            break;
        }
        case kGfxCmdDrawNullGeometryIndirect:
        {
            const int32_t topology = i32();
            const uint32_t arguments = u32();
            real.DrawNullGeometryIndirect(GfxPrimitiveType(topology), ComputeBufferID(arguments), u32());
            break;
        }
        case kGfxCmdDrawIndexedInstanced:
        {
            const int32_t topology = i32();
            GfxBuffer* indexBuffer = RealBuffer(reader);
            const int32_t indexCount = i32();
            const int32_t instanceCount = i32();
            real.DrawIndexedInstanced(GfxPrimitiveType(topology), indexBuffer, indexCount, instanceCount, i32());
            break;
        }
        case kGfxCmdDrawIndexedIndirect:
        {
            const int32_t topology = i32();
            GfxBuffer* indexBuffer = RealBuffer(reader);
            const uint32_t arguments = u32();
            real.DrawIndexedIndirect(GfxPrimitiveType(topology), indexBuffer, ComputeBufferID(arguments), u32());
            break;
        }

        // ---- Display lists and nested streams
        case kGfxCmdCallDisplayList: RunDisplayListCall(reader); break;
        case kGfxCmdEndOfDisplayList:
            reader.Release();
            // Ends the loop that reads this particular stream, which is the replay of a list or a
            // nested stream. The command that started it then returns false, so the outer stream
            // goes on.
            return true;
        case kGfxCmdRunNestedStream:
        {
            ThreadedStreamBuffer* nested = HandleOf<ThreadedStreamBuffer>(reader);
            if (nested != nullptr)
            {
                // The nested stream is performed in full before the next command of the outer one.
                // Its end is used up by this loop and is not passed on, so it does not stop the
                // worker.
                while (!RunCommand(*nested))
                {
                }
            }
            break;
        }

        // ---- Plug-ins, names and hooks
        case kGfxCmdUpdateTextureFromPlugin:
        {
            const auto callback = reinterpret_cast<GfxTextureUpdateCallback>(const_cast<void*>(reader.Read<const void*>()));
            // The record is copied out of the stream, so whatever the callback changes in it is
            // lost after the call and does not alter the stream's bytes.
            GfxCmdPluginRecord record = reader.Read<GfxCmdPluginRecord>();
            real.UpdateTextureFromPlugin(callback, record.bytes);
            break;
        }
        case kGfxCmdInvokePluginCallbackFixed:
        {
            const auto callback = reinterpret_cast<GfxPluginCallback>(const_cast<void*>(reader.Read<const void*>()));
            GfxCmdPluginRecord record = reader.Read<GfxCmdPluginRecord>();
            WithRealBlitDestination(record);
            real.InvokePluginCallbackFixed(callback, record.bytes);
            break;
        }
        case kGfxCmdInvokePluginCallback:
        {
            const auto callback = reinterpret_cast<GfxPluginCallback>(const_cast<void*>(reader.Read<const void*>()));
            const int32_t eventID = i32();
            const uint64_t size = reader.Read<uint64_t>();
            // The size decides what follows it. A size of 16 means 16 bytes of data in the stream,
            // valid only during this call. A size of 0 means that the client's own pointer
            // follows, which has to stay valid until the callback has run.
            void* data = size != 0 ? const_cast<void*>(reader.ReadInPlace(size_t(size), 4)) : HandleOf<void>(reader);
            real.InvokePluginCallback(callback, eventID, data);
            break;
        }
        case kGfxCmdRunPluginRenderCallback:
        {
            const auto callback = reinterpret_cast<GfxPluginRenderCallback>(const_cast<void*>(reader.Read<const void*>()));
            real.RunPluginRenderCallback(callback, HandleOf<void>(reader));
            break;
        }
        case kGfxCmdSetTextureName:
        {
            const GfxCmdTextureName name = reader.Read<GfxCmdTextureName>();
            real.SetTextureName(TextureID(name.texture), static_cast<const char*>(reader.ReadInPlace(name.lengthWord, 4)));
            break;
        }
        case kGfxCmdSetRenderSurfaceName:
        case kGfxCmdSetBufferName:
        case kGfxCmdSetGpuProgramName:
        {
            const GfxCmdObjectName name = reader.Read<GfxCmdObjectName>();
            const char* text = static_cast<const char*>(reader.ReadInPlace(name.lengthWord, 4));
            void* object = const_cast<void*>(name.object);
            // The three commands share a payload but not the kind of object in it. Surfaces and
            // buffers are client objects and are translated; a GPU program needs no translation,
            // because the client already holds the real one.
            if (id == kGfxCmdSetRenderSurfaceName)
                real.SetRenderSurfaceName(RealSurfaceOf(static_cast<RenderSurfaceBase*>(object)), text);
            else if (id == kGfxCmdSetBufferName)
                real.SetBufferName(object != nullptr ? static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(object))->realBuffer
                                                     : nullptr,
                                   text);
            else
                real.SetGpuProgramName(static_cast<GpuProgram*>(object), text);
            break;
        }
        case kGfxCmdExecuteDeviceCallback: real.ExecuteDeviceCallback(i32()); break;
        case kGfxCmdDebugMarkerHook: real.DebugMarkerHook(); break;
        case kGfxCmdComputeHook: real.ComputeHook(); break;
        case kGfxCmdAsyncResourceUpload:
        {
            const GfxCmdAsyncUpload upload = reader.Read<GfxCmdAsyncUpload>();
            real.AsyncResourceUpload(upload.timeSliceMs, upload.bufferSizeMB, TextureID(upload.waitFor));
            break;
        }
        case kGfxCmdWaitOnAsyncUpload:
        {
            const GfxCmdWaitOnAsyncUpload wait = reader.Read<GfxCmdWaitOnAsyncUpload>();
            real.WaitOnAsyncUpload(TextureID(wait.texture), wait.request, wait.generation, wait.bufferSizeMB);
            // Sent once the device's wait has returned, so the client sleeps through the upload it
            // asked for and not just until the command is read.
            SignalReply();
            break;
        }
        case kGfxCmdAsyncHookA: real.AsyncHookA(); reader.Release(); break;
        case kGfxCmdAsyncHookB: real.AsyncHookB(); reader.Release(); break;

        // ---- Compute
        case kGfxCmdSetComputeBufferData:
        {
            const uint32_t buffer = u32();
            const uint64_t size = reader.Read<uint64_t>();
            const uint64_t offset = reader.Read<uint64_t>();
            // The offset comes before the data in the stream, so all three numbers must be read
            // before the bytes are fetched.
            const void* data = ReadBufferData(reader, size_t(size), false);
            real.SetComputeBufferData(ComputeBufferID(buffer), data, size_t(size), size_t(offset));
            ReleaseBufferData(reader);
            break;
        }
        case kGfxCmdGetComputeBufferData:
        {
            const uint32_t buffer = u32();
            const uint64_t size = reader.Read<uint64_t>();
            const uint64_t offset = reader.Read<uint64_t>();
            // The device writes straight into the client's memory, whose pointer is the last value
            // of the payload. The client may use that memory or free it only after the reply.
            real.GetComputeBufferData(ComputeBufferID(buffer), HandleOf<void>(reader), size_t(size), size_t(offset));
            SignalReply();
            break;
        }
        case kGfxCmdSetComputeBufferCounterValue:
        {
            const uint32_t buffer = u32();
            real.SetComputeBufferCounterValue(ComputeBufferID(buffer), u32());
            break;
        }
        case kGfxCmdCopyComputeBufferCount:
        {
            const uint32_t source = u32();
            const uint32_t destination = u32();
            real.CopyComputeBufferCount(ComputeBufferID(source), ComputeBufferID(destination), u32());
            break;
        }
        case kGfxCmdSetRandomWriteTargetTexture:
        {
            const int32_t index = i32();
            real.SetRandomWriteTargetTexture(index, TextureID(i32()));
            break;
        }
        case kGfxCmdSetRandomWriteTargetBuffer:
        {
            const int32_t index = i32();
            real.SetRandomWriteTargetBuffer(index, ComputeBufferID(u32()));
            break;
        }
        case kGfxCmdClearRandomWriteTargets: real.ClearRandomWriteTargets(); break;
        case kGfxCmdCreateComputeProgram:
        {
            ClientComputeProgram* cell = HandleOf<ClientComputeProgram>(reader);
            const size_t size = size_t(reader.Read<uint64_t>());
            // The program's bytes are always gathered in m_Scratch and never used in place. The
            // device gets them in one piece, and the memory is freed once the program has been
            // made.
            m_Scratch.resize_uninitialized(size);
            reader.ReadStreamed(m_Scratch.data(), size);
            cell->realProgram = real.CreateComputeProgram(m_Scratch.data(), size);
            m_Scratch.clear_dealloc();
            break;
        }
        case kGfxCmdDestroyComputeProgram:
        {
            ClientComputeProgram* cell = HandleOf<ClientComputeProgram>(reader);
            // The real program is taken out of the cell first, because the cell is freed in this
            // case too. The client's handle is dead from here on.
            GfxComputeProgram* program = cell->realProgram;
            real.DestroyComputeProgram(program);
            DeleteLabelled(cell, kMemGfxThread);
            break;
        }
        case kGfxCmdSetComputeProgram: real.SetComputeProgram(RealProgram(reader)); break;
        case kGfxCmdUpdateComputeResources: RunUpdateComputeResources(reader, real); break;
        case kGfxCmdResolveComputeProgramResources:
        {
            const GfxCmdResolveCompute resolve = reader.Read<GfxCmdResolveCompute>();
            const ClientComputeProgram* cell = static_cast<const ClientComputeProgram*>(resolve.program);
            // The kernel, the constant buffers and the uniforms are the client's own objects,
            // reached by pointer. The client sleeps until the reply, so the worker can fill them
            // without a copy.
            real.ResolveComputeProgramResources(cell != nullptr ? cell->realProgram : nullptr, *resolve.kernel,
                                                *resolve.constantBuffers, *resolve.uniforms, resolve.update);
            SignalReply();
            break;
        }
        case kGfxCmdCreateComputeConstantBuffers:
        case kGfxCmdDestroyComputeConstantBuffers:
        {
            // Creation and destruction share the payload, a count and that many cells, and part
            // ways after the list has been set up. The list starts out as nulls in both cases.
            const uint32_t count = u32();
            ClientComputeConstantBuffer* const* cells = reader.ReadArray<ClientComputeConstantBuffer*>(count);
            dynamic_array<GfxComputeConstantBuffer*> buffers(kMemTempAlloc);
            buffers.resize_initialized(count, nullptr);
            if (id == kGfxCmdCreateComputeConstantBuffers)
            {
                dynamic_array<uint32_t> sizes(kMemTempAlloc);
                sizes.resize_uninitialized(count);
                for (uint32_t i = 0; i < count; ++i)
                    sizes[i] = cells[i]->size;
                real.CreateComputeConstantBuffers(count, sizes.data(), buffers.data());
                // The device fills the list by position, so entry i belongs to cell i. Commands
                // later in the stream find the real buffer in the cell.
                for (uint32_t i = 0; i < count; ++i)
                    cells[i]->realBuffer = buffers[i];
                break;
            }
            // The real buffers are copied into the list before their cells are freed, and only
            // then destroyed together. A null cell leaves a null in its place, so the count still
            // matches: cells A, null and C give a list of three.
            for (uint32_t i = 0; i < count; ++i)
            {
                if (cells[i] == nullptr)
                    continue;
                buffers[i] = cells[i]->realBuffer;
                DeleteLabelled(cells[i], kMemGfxThread);
            }
            real.DestroyComputeConstantBuffers(count, buffers.data());
            break;
        }
        case kGfxCmdUpdateComputeConstantBuffers:
        {
            const GfxCmdComputeBuffersHeader header = reader.Read<GfxCmdComputeBuffersHeader>();
            const GfxCmdComputeBufferEntry* entries = reader.ReadArray<GfxCmdComputeBufferEntry>(header.count, 8);
            dynamic_array<GfxComputeConstantBuffer*> buffers(kMemTempAlloc);
            dynamic_array<uint32_t> offsets(kMemTempAlloc);
            dynamic_array<uint32_t> sizes(kMemTempAlloc);
            dynamic_array<int32_t> bindPoints(kMemTempAlloc);
            // Splits each entry into four parallel lists, the form in which the device takes them.
            // Each pass adds one element to every list, also when the cell is null, so that
            // position i means the same entry throughout.
            for (uint32_t i = 0; i < header.count; ++i)
            {
                const ClientComputeConstantBuffer* cell = static_cast<const ClientComputeConstantBuffer*>(entries[i].buffer);
                buffers.push_back(cell != nullptr ? cell->realBuffer : nullptr);
                offsets.push_back(entries[i].offset);
                sizes.push_back(entries[i].size);
                bindPoints.push_back(entries[i].bindPoint);
            }
            // The data of all the entries comes as one block after them, with its total size in
            // front. It is gathered in m_Scratch and freed after the device call.
            const size_t dataSize = size_t(reader.Read<uint64_t>());
            m_Scratch.resize_uninitialized(dataSize);
            reader.ReadStreamed(m_Scratch.data(), dataSize);
            real.UpdateComputeConstantBuffers(header.count, buffers.data(), header.bindMask, offsets.data(),
                                              sizes.data(), bindPoints.data(), m_Scratch.data(), dataSize);
            m_Scratch.clear_dealloc();
            break;
        }
        case kGfxCmdDispatchComputeProgram:
        {
            // The program handle and the numbers after it are read even if the cell is missing;
            // the device then gets a null program.
            GfxComputeProgram* program = RealProgram(reader);
            const uint32_t x = u32(), y = u32();
            real.DispatchComputeProgram(program, x, y, u32());
            break;
        }
        case kGfxCmdDispatchComputeProgramIndirect:
        {
            GfxComputeProgram* program = RealProgram(reader);
            const uint32_t arguments = u32();
            real.DispatchComputeProgramIndirect(program, ComputeBufferID(arguments), u32());
            break;
        }

        // ---- VR device and GPU samples
        case kGfxCmdForwardToVRDevice:
        {
            const GfxCmdVRDeviceValues values = reader.Read<GfxCmdVRDeviceValues>();
            real.ForwardToVRDevice(values.first, values.second);
            break;
        }
        case kGfxCmdReportGpuSample:
        {
            const int32_t kind = i32();
            const int32_t value = i32();
            real.ReportGpuSample(kind, value, i32());
            break;
        }
        case kGfxCmdFlushGpuSamples:
        {
            const int32_t sampleID = i32();
            // The record has a fixed size in the stream and is copied whole. Its count travels
            // inside it, and one more value follows the record.
            const GfxCmdGpuSampleRecord record = reader.Read<GfxCmdGpuSampleRecord>();
            real.FlushGpuSamples(sampleID, record.record, record.count, i32());
            break;
        }

        // ---- Render passes
        case kGfxCmdBeginRenderPass:
        {
            RenderPassSetup pass;
            // The setup is built from the stream first and still holds client surfaces.
            // BeginRenderPass of the base class then puts the real ones in and starts the pass
            // through the validation.
            ReadRenderPass(reader, pass);
            BeginRenderPass(pass);
            reader.Release();
            break;
        }
        // Like the start and the end of a pass, the step to the next subpass goes through the
        // validation layer and not straight to the device, so the layer sees each of the three.
        case kGfxCmdNextSubPass: ValidateNextSubPass(real); reader.Release(); break;
        case kGfxCmdEndRenderPass: ValidateEndRenderPass(real); reader.Release(); break;

        // An unknown id is logged and the loop goes on. No payload is read for it, so a new
        // command with a payload needs a case here that consumes it.
        default: ReportUnhandledCommand(id); break;
    }
    return false;
}
