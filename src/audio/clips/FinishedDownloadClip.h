#pragma once
// A clip of a download that has arrived whole. The bytes are copied into a download stream the
// clip holds, and the sound opens from them at once (not streamed, decoded whole), so bytes
// that do not decode are known when the clip is made rather than when it first plays.
#include <cstdint>

class AudioClip;

// Null, with the reason logged, when audio is disabled, there are no bytes, the URL's file
// extension names no kind of audio file, or the bytes do not decode as that kind.
AudioClip* CreateClipFromFinishedDownload(const uint8_t* data, uint32_t length, const char* url);
