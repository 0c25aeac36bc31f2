/*
 * Reads a clip that lies inside a larger file, turning clip positions into file positions by
 * adding m_Offset and cutting each read at m_Size. No cursor is stored here: GetPosition derives
 * it from the file's own, so Init, Seek and both reads share that one state. Init has to succeed
 * first; without an open file the reads and the position give 0 and Seek gives false.
 */
#include "shell/video/VideoDataProvider.h"

#include "core/memory/MemoryManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/File.h"

VideoDataFileProvider::VideoDataFileProvider() : m_File(nullptr), m_Path(kMemVideo), m_Size(0), m_Offset(0)
{
}

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    // The file came from TOLVA_NEW, so its destructor is run by hand before the memory goes back
    // under the same label.
    m_File->Close();
    m_File->~File();
    TOLVA_FREE(kMemVideo, m_File);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    CloseFile();
    m_Size = 0;
    m_File = TOLVA_NEW(File, kMemVideo)();
    PathString absolute = PathToAbsolute(PathString(path != nullptr ? path : ""));
    if (!m_File->Open(absolute, kFileRead, 0))
    {
        CloseFile();
        return false;
    }
    if (size == 0)
    {
        // Up to the end of the file; an offset past the end leaves an empty clip.
        uint64_t length = m_File->GetLength();
        // A 5000-byte file with offset 1000 gives 4000.
        size = length > offset ? length - offset : 0;
    }
    m_Size = size;
    m_Offset = offset;
    m_Path = core::string(absolute, kMemVideo);
    // Moves the file cursor to m_Offset; a cursor before it would make GetPosition's unsigned
    // subtraction wrap.
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    uint64_t position = GetPosition();
    // A cursor at or past the clip's end reads nothing (size - position would wrap).
    if (position >= m_Size)
        return 0;
    if (count > m_Size - position)
        count = m_Size - position;
    return m_File->Read(m_Offset + position, count, buffer);
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    if (position >= m_Size)
        return 0;
    if (count > m_Size - position)
        count = m_Size - position;
    return m_File->Read(m_Offset + position, count, buffer);
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    char none;
    // A read of zero bytes serves as the seek.
    m_File->Read(m_Offset + position, 0, &none);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (m_File == nullptr)
        return 0;
    return m_File->Position() - m_Offset;
}
