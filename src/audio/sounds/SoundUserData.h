#pragma once
// The record the engine hands the sound kit as user data of a sound or a channel: a tag that
// names the owner's type, the owner, and the type's text. Code that reads user data back from
// the kit accepts it only when the tag is the one of the type it expects.
#include <cstdint>

struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* typeText = nullptr;
};

// Type texts and their tags (the engine CRC-32 of the text, computed on first use).
const char* SoundInstanceUserDataText();
const char* SoundChannelUserDataText();
uint32_t SoundInstanceUserDataTag();
uint32_t SoundChannelUserDataTag();

// Logs "Function <signature> may only be called from main thread!" off the main thread.
void AssertAudioMainThread(const char* signature);
