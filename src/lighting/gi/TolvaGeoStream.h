#pragma once
// The GI kit's stream over an open file: small reads are served from one 4096-byte page read
// at a page-aligned offset; a read that crosses a page boundary or is larger than a page goes
// straight to the file (in pieces of at most 512 MiB) and raises the end flag. Writes use the
// page as a write-back buffer, written out by Flush and when the stream goes away.
#include <cstddef>
#include <cstdint>

#include "gi/GeoStream.h"

class FileAccessor;

class TolvaGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kPageSize = 4096;
    static constexpr uint64_t kMaxPiece = 536870912; // 512 MiB

    // The accessor is open and outlives the stream; it is not owned.
    explicit TolvaGeoStream(FileAccessor& file);
    ~TolvaGeoStream() override;
    TolvaGeoStream(const TolvaGeoStream&) = delete;
    TolvaGeoStream& operator=(const TolvaGeoStream&) = delete;

    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_End; }
    bool IsOk() const override { return m_Ok; }
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    // The file's length when the stream was made, grown by the stream's own writes.
    uint64_t GetLength() const override { return m_Length; }
    // Writes out the buffered bytes of earlier writes; false (and the ok flag cleared) on a
    // short write.
    bool Flush();

    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferedLength() const { return m_BufferedLength; }

private:
    // Moves n bytes straight between the file and memory at the position, in pieces of at
    // most kMaxPiece (step: offset into the request, piece size, bytes moved); a piece that
    // moves nothing clears the ok flag.
    template<class Step>
    bool TransferDirect(uint64_t n, Step step);

    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_End = false;
    bool m_Dirty = false;
    uint64_t m_Position = 0;
    uint64_t m_Length = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferedLength = 0;
    uint8_t m_Page[kPageSize];
};
