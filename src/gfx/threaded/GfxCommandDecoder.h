#pragma once
// Reads whole commands from a command stream by the command table alone, item by item, into
// plain bytes: the stream's checks and tools use it, and a worker may use it to step over a
// command it does not perform. Data blocks come out with the form they travelled in.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/threaded/GfxCommandReader.h"
#include "gfx/threaded/GfxCommandTable.h"

// How a data block travelled.
enum GfxDataBlockForm : uint8_t
{
    kGfxDataBlockNone,
    kGfxDataBlockPointer,
    kGfxDataBlockInline,
    kGfxDataBlockStreamed,
};

struct GfxDecodedItem
{
    // False for an item whose condition left it out.
    bool present = false;
    GfxDataBlockForm form = kGfxDataBlockNone;
    // The item's bytes (for a pointer-form block, the bytes it points at).
    std::vector<uint8_t> bytes;
    // Where the item started in the stream's buffer (after alignment).
    size_t position = 0;
};

struct GfxDecodedCommand
{
    uint32_t id = 0;
    // Where the id was read in the stream's buffer.
    size_t position = 0;
    std::vector<GfxDecodedItem> items;

    // A whole value of an item (false when the item is absent or too short).
    template<class T>
    bool Get(size_t item, T& out, size_t offset = 0) const
    {
        if (item >= items.size() || !items[item].present || items[item].bytes.size() < offset + sizeof(T))
            return false;
        std::memcpy(&out, items[item].bytes.data() + offset, sizeof(T));
        return true;
    }
    template<class T>
    T Value(size_t item, size_t offset = 0) const
    {
        T value{};
        Get(item, value, offset);
        return value;
    }
};

class GfxCommandDecoder
{
public:
    explicit GfxCommandDecoder(ThreadedStreamBuffer& stream) : m_Reader(stream) {}

    // Reads the next command and releases what it read. False, with an error naming the id,
    // for an id the table does not know (its payload cannot be stepped over); the stream is
    // then unusable.
    bool ReadCommand(GfxDecodedCommand& out);
    GfxCommandReader& GetReader() { return m_Reader; }

private:
    uint64_t FieldValue(const GfxDecodedCommand& command, const GfxItemField& field) const;
    bool ReadItem(const GfxDecodedCommand& command, const GfxCommandItem& item, GfxDecodedItem& out);

    GfxCommandReader m_Reader;
    dynamic_array<uint8_t> m_Scratch{kMemGfxThread};
};
