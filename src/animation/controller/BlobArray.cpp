/*
 * Ends a blob read by moving the reader's cursor one byte past its window, so the out-of-bounds
 * position itself carries the failure; a cursor already outside is left alone.
 */
#include "animation/controller/BlobArray.h"

void FailBlobRead(TransferStreamReader& reader)
{
    TransferReadCursor& cursor = reader.GetCachedReader();
    if (!cursor.IsOutOfBounds())
        cursor.SetPosition(cursor.GetWindowEnd() + 1);
}

void FailBlobRead(TransferConvertingReader& reader)
{
    TransferReadCursor& cursor = reader.GetCachedReader();
    if (!cursor.IsOutOfBounds())
        cursor.SetPosition(cursor.GetWindowEnd() + 1);
}

void LogCorruptBlobArray(const char* name, uint32_t count)
{
    ErrorStringMsg("Corrupt animation data: array '%s' claims %u elements", name != nullptr ? name : "", count);
}
