/*
 * Turns the next command of a stream into bytes the caller owns, steered by the table entry that
 * the command's id selects. ReadCommand reads the id and runs ReadItem over the entry's items in
 * table order. ReadItem gets conditions, counts and forms through FieldValue, which looks in items
 * already decoded for the same command, so the order cannot change. Some items hold addresses of a
 * buffer or display list that decoding follows, so those objects must still be alive when the
 * stream is read.
 */
#include "gfx/threaded/GfxCommandDecoder.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/ThreadedDisplayList.h"

namespace
{
// A run of bytes read in place, copied out before the read position moves on.
void CopyOut(GfxDecodedItem& out, const void* source, size_t size)
{
    // The resize zero-fills a fresh item, so a null source with a nonzero size leaves that many
    // zero bytes.
    out.bytes.resize(size);
    if (source != nullptr && size > 0)
        std::memcpy(out.bytes.data(), source, size);
}

void AppendBytes(GfxDecodedItem& out, const void* source, size_t size)
{
    const size_t start = out.bytes.size();
    out.bytes.resize(start + size);
    if (source != nullptr && size > 0)
        std::memcpy(out.bytes.data() + start, source, size);
}
}

// Reads a number out of an earlier item. A negative item index, an absent item or one too short
// for the field gives 0, which callers treat as "not set" or "none".
uint64_t GfxCommandDecoder::FieldValue(const GfxDecodedCommand& command, const GfxItemField& field) const
{
    if (field.item < 0 || size_t(field.item) >= command.items.size())
        return 0;
    const GfxDecodedItem& item = command.items[size_t(field.item)];
    if (!item.present || item.bytes.size() < size_t(field.offset) + field.width)
        return 0;
    // Starts at zero because the copy fills only the field's width: on a little-endian machine a
    // one-byte field holding 5 reads as 5.
    uint64_t value = 0;
    std::memcpy(&value, item.bytes.data() + field.offset, field.width);
    return value;
}

bool GfxCommandDecoder::ReadCommand(GfxDecodedCommand& out)
{
    out = GfxDecodedCommand();
    ThreadedStreamBuffer& stream = m_Reader.GetStream();
    const uint32_t* id = static_cast<const uint32_t*>(m_Reader.ReadInPlace(4, 4));
    if (id == nullptr)
        return false;
    out.id = *id;
    out.position = stream.GetReadPosition() - 4;
    const GfxCommandInfo* info = GetGfxCommandInfo(out.id);
    if (info == nullptr)
    {
        ErrorStringMsg("Gfx command stream: unknown command %u", out.id);
        return false;
    }
    // Sized up front so that the reference passed for one item stays valid while earlier ones are
    // looked up; items not yet read count as absent.
    out.items.resize(info->itemCount);
    for (uint32_t i = 0; i < info->itemCount; ++i)
    {
        if (!ReadItem(out, info->items[i], out.items[i]))
            return false;
    }
    // Reached only once every item has been copied out; a failed item returns before it.
    m_Reader.Release();
    return true;
}

bool GfxCommandDecoder::ReadItem(const GfxDecodedCommand& command, const GfxCommandItem& item, GfxDecodedItem& out)
{
    if (item.condition.item >= 0)
    {
        // With presentWhenZero false, a zero field leaves the item out; with it true, a nonzero
        // field does. An item left out takes nothing from the stream and still counts as success.
        const bool set = FieldValue(command, item.condition) != 0;
        if (set == item.presentWhenZero)
            return true;
    }
    out.present = true;
    ThreadedStreamBuffer& stream = m_Reader.GetStream();
    uint64_t count = FieldValue(command, item.count);
    if (item.countScale.item >= 0)
        count *= FieldValue(command, item.countScale);
    switch (item.kind)
    {
        case kGfxItemValue:
        {
            const void* source = m_Reader.ReadInPlace(item.size, item.alignment);
            // Worked back from the end of the read, since alignment may have skipped bytes first:
            // a 6-byte value takes 8, so it started 8 before the new read position.
            out.position = stream.GetReadPosition() - GfxCommandWriter::RoundUp4(item.size);
            CopyOut(out, source, item.size);
            return source != nullptr;
        }
        case kGfxItemArray:
        {
            const size_t bytes = size_t(count) * item.size;
            const void* source = m_Reader.ReadInPlace(bytes, item.alignment);
            out.position = stream.GetReadPosition() - GfxCommandWriter::RoundUp4(bytes);
            CopyOut(out, source, bytes);
            return source != nullptr;
        }
        case kGfxItemString:
        case kGfxItemBytes:
        {
            const void* source = m_Reader.ReadInPlace(size_t(count), 4);
            out.position = stream.GetReadPosition() - GfxCommandWriter::RoundUp4(size_t(count));
            CopyOut(out, source, size_t(count));
            return source != nullptr;
        }
        case kGfxItemDataBlock:
        {
            size_t size = size_t(count);
            if (item.sizeOfBuffer)
            {
                // Here the count field holds a buffer handle's address rather than a number, and
                // the block's size comes from that buffer's description.
                const GfxBuffer* buffer = reinterpret_cast<const GfxBuffer*>(static_cast<uintptr_t>(count));
                size = buffer != nullptr ? size_t(buffer->GetDesc().size) : 0;
            }
            const bool pointerForm = item.pointerForm.item >= 0 && (FieldValue(command, item.pointerForm) & 1) != 0;
            out.form = pointerForm ? kGfxDataBlockPointer
                                   : (m_Reader.IsStreamed(size) ? kGfxDataBlockStreamed : kGfxDataBlockInline);
            const void* source = m_Reader.ReadDataBlock(size, pointerForm, m_Scratch);
            out.position = stream.GetReadPosition();
            CopyOut(out, source, size);
            // A null source is accepted for an empty block and for the pointer form, where the
            // item then holds zero bytes of the full size.
            return source != nullptr || size == 0 || pointerForm;
        }
        case kGfxItemStreamed:
        {
            out.form = kGfxDataBlockStreamed;
            out.bytes.resize(size_t(count));
            out.position = stream.GetReadPosition();
            return m_Reader.ReadStreamed(out.bytes.data(), size_t(count));
        }
        case kGfxItemStageValues:
        {
            // For each stage whose program is set in the shader-set record (item 0): a byte
            // count and the stage's values.
            const GfxDecodedItem& shaders = command.items[0];
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                const void* program = nullptr;
                // Copied out because the record is held as plain bytes; stage 2's program, for
                // example, lies at byte 16. It is only tested for null, never followed.
                if (shaders.bytes.size() >= sizeof(GfxCmdShaders))
                    std::memcpy(&program, shaders.bytes.data() + offsetof(GfxCmdShaders, programs) + stage * sizeof(void*), sizeof(void*));
                // An empty stage has no byte count in the stream, so reading one here would
                // consume the next stage's data.
                if (program == nullptr)
                    continue;
                const uint32_t size = m_Reader.Read<uint32_t>();
                const void* source = m_Reader.ReadInPlace(size, 4);
                if (source == nullptr && size > 0)
                    return false;
                // The stages' values are joined without their byte counts, so the result alone
                // does not show where one stage ends.
                AppendBytes(out, source, size);
            }
            return true;
        }
        case kGfxItemDisplayListPatches:
        {
            const ThreadedDisplayList* list = nullptr;
            // The patch block's length is not in the stream: it comes from the display list whose
            // address item 0 holds.
            if (!command.Get(0, list) || list == nullptr)
                return false;
            const size_t size = list->GetPatchBlockSize();
            const void* source = m_Reader.ReadInPlace(size, 4);
            out.position = stream.GetReadPosition() - GfxCommandWriter::RoundUp4(size);
            CopyOut(out, source, size);
            return source != nullptr || size == 0;
        }
        case kGfxItemSubPasses:
        {
            // Kept as read, without the alignment gaps: per subpass the input count and
            // indices, the colour count and indices, and the bool as a 32-bit word.
            out.position = stream.GetReadPosition();
            for (uint64_t i = 0; i < count; ++i)
            {
                for (int list = 0; list < 2; ++list)
                {
                    // The first pass reads the inputs, the second the colours. Two inputs and one
                    // colour give 16 + 12 bytes, and the flag 4 more, so 32 for the subpass.
                    const uint64_t indices = m_Reader.Read<uint64_t>();
                    const void* source = m_Reader.ReadInPlace(size_t(indices) * 4, 4);
                    if (source == nullptr && indices > 0)
                        return false;
                    AppendBytes(out, &indices, sizeof(indices));
                    AppendBytes(out, source, size_t(indices) * 4);
                }
                const uint32_t readOnly = m_Reader.ReadBool() ? 1 : 0;
                AppendBytes(out, &readOnly, sizeof(readOnly));
            }
            return true;
        }
    }
    return false;
}
