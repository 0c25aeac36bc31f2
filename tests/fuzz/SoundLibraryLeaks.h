// SoundLibraryLeaks.h: include once in a fuzz target that decodes sound through the sound kit.
// libsndfile leaves the Vorbis decoder's set-up behind when it gives up on some damaged Ogg
// files; that leak is the library's, not the kit's, and the leak checker is told so.
#pragma once

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}
