#pragma once
// The helpers of scripts that name engine things by text (methods, messages, tags, layers)
// and that tell the other scripts of their own object what happened to it.
#include "api/objects/GameObject.h"
#include "cilnat/System/String.h"

namespace Game
{
inline cilnat::Ref<System::String> Named(const char* text) { return System::String::New(text); }

// Sent to every script of the object that has the method; none having it is no error.
inline void TellOwnScripts(const cilnat::Ref<TolvaEngine::GameObject>& object, const char* message)
{
    object->SendMessage(Named(message), TolvaEngine::SendMessageOptions::DontRequireReceiver);
}

// True once a script's own component is gone: what a call out to other scripts may do.
inline bool IsGone(TolvaEngine::Object* self) { return cilnat::Ref<TolvaEngine::Object>(self) == nullptr; }
} // namespace Game
