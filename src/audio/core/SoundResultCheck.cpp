/*
 * Turns kit results into a bool and, on failure, a message: one form writes to the log, the other
 * to the console. Neither interrupts the caller, who must test the returned bool to react.
 */
#include "audio/core/SoundResultCheck.h"

#include "core/logging/Log.h"
#include "sound/Result.h"

const char* SoundErrorString(sound::Result result)
{
    return sound::ResultText(result);
}

bool CheckSoundResult(sound::Result result, const char* file, int line, const char* callText)
{
    if (result == sound::kOK)
        return true;
    LogMessageFormat(kLogError, line, "%s(%d) : Error executing %s (%s)", file, line, callText,
                     SoundErrorString(result));
    return false;
}

bool PrintMixerSoundResult(sound::Result result, const char* file, int line)
{
    if (result == sound::kOK)
        return true;
    PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", file, line, SoundErrorString(result), result);
    return false;
}
