/*
 * Keeps two fixed type texts, derives a CRC-32 tag from each, and logs calls made off the main
 * thread.
 */
#include "audio/sounds/SoundUserData.h"

#include <cstring>

#include "core/hash/CRC32.h"
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"

namespace
{
// The tags hash these exact bytes, so changing one character changes the tag.
const char kInstanceText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char kChannelText[] = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
} // namespace

const char* SoundInstanceUserDataText() { return kInstanceText; }
const char* SoundChannelUserDataText() { return kChannelText; }

uint32_t SoundInstanceUserDataTag()
{
    // strlen leaves the terminating zero out of the hash.
    static const uint32_t tag = ComputeCRC32(kInstanceText, std::strlen(kInstanceText));
    return tag;
}

uint32_t SoundChannelUserDataTag()
{
    static const uint32_t tag = ComputeCRC32(kChannelText, std::strlen(kChannelText));
    return tag;
}

void AssertAudioMainThread(const char* signature)
{
    // This only logs; the caller carries on afterwards.
    if (!CurrentThreadIsMainThread())
        ErrorStringMsg("Function %s may only be called from main thread!", signature);
}
