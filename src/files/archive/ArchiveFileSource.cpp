#include "files/archive/ArchiveFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/memory/MemoryManager.h"

namespace
{
class PosixArchiveFileSource : public ArchiveByteSource
{
public:
    explicit PosixArchiveFileSource(const char* path) : m_Path(path, kMemFile), m_Fd(-1) {}
    ~PosixArchiveFileSource() override { Close(); }

    bool Open() override
    {
        if (m_Fd >= 0)
            return true;
        m_Fd = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
        return m_Fd >= 0;
    }
    void Close() override
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
        m_Fd = -1;
    }
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override
    {
        uint64_t total = 0;
        char* out = static_cast<char*>(buffer);
        while (total < count)
        {
            ssize_t n = ::pread(m_Fd, out + total, size_t(count - total), off_t(offset + total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                *bytesRead = total;
                return false;
            }
            if (n == 0)
                break;
            total += uint64_t(n);
        }
        *bytesRead = total;
        return true;
    }
    uint64_t Size() override
    {
        struct stat st;
        if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0)
            return 0;
        return uint64_t(st.st_size);
    }

private:
    core::string m_Path;
    int m_Fd;
};
} // namespace

ArchiveByteSource* CreateArchiveFileSource(const char* path)
{
    return TOLVA_NEW(PosixArchiveFileSource, kMemFile)(path);
}
