#pragma once
// The engine's check of sound kit results. Every audio caller passes each kit result through
// it with the call's text; a failure is logged and the caller carries on with what it has.
#include "sound/SoundTypes.h"

// The kit's text for a result ("Unknown error." above the last code).
const char* SoundErrorString(sound::Result result);

// True for success. Otherwise logs the error "<file>(<line>) : Error executing <call> (<text>)".
bool CheckSoundResult(sound::Result result, const char* file, int line, const char* callText);

// The mixer runtime's form: prints "FMOD error in <file> line <line>: code=<text> (<code>)" to
// the console. Returns whether the result was success.
bool PrintMixerSoundResult(sound::Result result, const char* file, int line);

// Checks a kit call and logs its own source text: SOUND_CHECK(file, system->update()).
#define SOUND_CHECK(file, call) CheckSoundResult((call), (file), __LINE__, #call)
