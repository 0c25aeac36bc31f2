/*
 * Keeps, for each event, a list of command buffers and a parallel list of pass masks, and runs or
 * drops them by event. Entry i of both lists belongs to the same attachment, so adding and
 * removing touch both. References follow the entries: adding takes one, removing gives it back,
 * and the destructor ends through RemoveAll. Adding, removing and running ignore an event number
 * out of range.
 */
#include "camera/commandbuffers/RenderEventCommandBuffers.h"

#include "camera/commandbuffers/RenderingCommandBuffer.h"

RenderEventCommandBuffers::RenderEventCommandBuffers(int32_t eventCount)
    : m_Buffers(size_t(eventCount > 0 ? eventCount : 0)), m_Masks(size_t(eventCount > 0 ? eventCount : 0))
{
}

RenderEventCommandBuffers::RenderEventCommandBuffers(RenderEventCommandBuffers& source)
    : m_Buffers(source.m_Buffers.size()), m_Masks(source.m_Masks)
{
    for (size_t event = 0; event < source.m_Buffers.size(); ++event)
    {
        dynamic_array<RenderingCommandBuffer*>& theirs = source.m_Buffers[event];
        // The pointers change hands without AddRef: the reference behind each source entry now
        // belongs to this set, and the copy made next fills the source's entry.
        m_Buffers[event] = theirs;
        for (RenderingCommandBuffer*& buffer : theirs)
            buffer = RenderingCommandBuffer::CreateCopy(buffer->GetMemLabel(), *buffer);
    }
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    RemoveAll();
}

void RenderEventCommandBuffers::AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, int32_t passMask)
{
    if (buffer == nullptr || event < 0 || event >= GetEventCount())
        return;
    buffer->AddRef();
    m_Buffers[size_t(event)].push_back(buffer);
    m_Masks[size_t(event)].push_back(passMask);
}

void RenderEventCommandBuffers::RemoveCommandBuffer(int32_t event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= GetEventCount())
        return;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[size_t(event)];
    dynamic_array<int32_t>& masks = m_Masks[size_t(event)];
    // Runs from the back, so an erase shifts only entries already looked at: with A, B, A,
    // removing A erases index 2, then index 0.
    for (size_t i = buffers.size(); i-- > 0;)
    {
        if (buffers[i] != buffer)
            continue;
        buffers.erase(buffers.begin() + i);
        masks.erase(masks.begin() + i);
        buffer->Release();
    }
}

void RenderEventCommandBuffers::RemoveAllAtEvent(int32_t event)
{
    if (event < 0 || event >= GetEventCount())
        return;
    // The list is detached before the releases, so a destructor started by one of them finds the
    // event already empty.
    dynamic_array<RenderingCommandBuffer*> buffers;
    buffers.swap(m_Buffers[size_t(event)]);
    m_Masks[size_t(event)].clear();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

void RenderEventCommandBuffers::RemoveAll()
{
    for (int32_t event = 0; event < GetEventCount(); ++event)
        RemoveAllAtEvent(event);
}

int32_t RenderEventCommandBuffers::GetTotalCount() const
{
    size_t count = 0;
    for (const dynamic_array<RenderingCommandBuffer*>& buffers : m_Buffers)
        count += buffers.size();
    return int32_t(count);
}

void RenderEventCommandBuffers::ExecuteAtEvent(int32_t event, int32_t passMask, ShaderPassContext& context,
                                               RenderNodeQueue& queue)
{
    if (event < 0 || event >= GetEventCount() || m_Buffers[size_t(event)].empty())
        return;
    // A buffer's plug-in callbacks may change the lists: run a held copy of them.
    dynamic_array<RenderingCommandBuffer*> buffers(m_Buffers[size_t(event)]);
    const dynamic_array<int32_t> masks(m_Masks[size_t(event)]);
    // The copied list needs references of its own: a callback that detaches a buffer could
    // otherwise destroy it before its turn.
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->AddRef();
    // An entry with mask 6 runs for pass mask 2 or 4 but not for 1, and one with mask 0 never
    // runs.
    for (size_t i = 0; i < buffers.size(); ++i)
        if ((masks[i] & passMask) != 0)
            buffers[i]->Execute(context, queue, 0, nullptr, kCommandBufferGraphicsQueue, nullptr);
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

void RenderEventCommandBuffers::CleanupAfterExecute()
{
    for (dynamic_array<RenderingCommandBuffer*>& buffers : m_Buffers)
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->CleanupAfterExecute();
}
