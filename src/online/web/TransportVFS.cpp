#include "online/web/TolvaWebRequestTransport.h"

#include <algorithm>
#include <cstring>

#include "files/vfs/FileAccessor.h"
#include "online/web/DownloadHandler.h"
#include "online/web/HeaderHelper.h"
#include "online/web/WebError.h"

namespace
{
// Reads straight into a handler with storage go in large pieces (an abort is still seen
// between pieces); a handler without storage gets the bytes through a small buffer.
const uint64_t kDirectReadChunk = 1u << 20;
const uint64_t kCopyReadChunk = 32768;
} // namespace

int32_t TransportVFS::GetResult() const
{
    return m_Aborted.load(std::memory_order_acquire) ? kWebErrorAborted : kWebErrorOK;
}

int32_t TransportVFS::Send(const TransportSendArgs& args)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    if (args.method != 0)
        return kWebErrorInvalidMethod;
    // The path as written after the scheme; no percent-decoding.
    const std::string path = StartsWithIgnoringCase(args.url, "file://") ? args.url.substr(7) : args.url;
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileRead))
    {
        m_Status.store(404, std::memory_order_release);
        return kWebErrorGenericHTTPError;
    }
    m_Status.store(200, std::memory_order_release);
    uint64_t remaining = file.Size();
    if (args.downloadHandler != nullptr)
        args.downloadHandler->ReceiveContentLength(remaining);
    uint8_t buffer[kCopyReadChunk];
    DownloadHandler* handler = args.downloadHandler;
    while (remaining > 0)
    {
        if (m_Aborted.load(std::memory_order_acquire))
        {
            file.Close();
            return kWebErrorAborted;
        }
        uint64_t read = 0;
        uint8_t* space = handler != nullptr ? handler->GetWriteSpace(std::min(remaining, kDirectReadChunk)) : nullptr;
        if (space != nullptr)
        {
            if (!file.Read(std::min(remaining, kDirectReadChunk), space, &read) || read == 0)
                break;
            handler->CommitWriteSpace(read);
        }
        else
        {
            if (!file.Read(std::min(remaining, kCopyReadChunk), buffer, &read) || read == 0)
                break;
            // A handler that takes fewer bytes than offered stops the transfer at the next round.
            if (handler != nullptr && handler->ReceiveData(buffer, uint32_t(read)) < read)
                m_Aborted.store(true, std::memory_order_release);
        }
        remaining -= read;
    }
    file.Close();
    return remaining > 0 ? kWebErrorReadData : kWebErrorOK;
}
