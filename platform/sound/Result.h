#pragma once
// Result codes of the sound kit and their texts. Codes keep their numbers; 0 is success.
#include "sound/SoundTypes.h"

namespace sound
{
enum : int
{
    kOK = 0,
    kErrChannelAlloc = 10,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialization = 31,
    kErrInitialized = 32,
    kErrInternal = 33,
    kErrInvalidFloat = 35,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,
    kErrMemory = 43,
    kErrNotReady = 54,
    kErrOutputInit = 60,
    kErrUninitialized = 79,
    kErrUnsupported = 80,
    kLastResultCode = 95,
};

// The text of a result; "Unknown error." for codes outside 0..95.
const char* ResultText(Result result);
} // namespace sound
