#pragma once
// The byte cursors the stream back ends read and write through: the block-cached reader
// and writer. A read outside the reader's window logs the corrupt-file message once, sets
// the out-of-bounds flag and yields zeros from then on; the count checks of the readers
// use the window end to refuse counts that cannot fit.
#include "serialize/cache/CachedReader.h"
#include "serialize/cache/CachedWriter.h"

typedef CachedReader TransferReadCursor;
typedef CachedWriter TransferWriteCursor;
