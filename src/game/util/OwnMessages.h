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

// The one-line guard after a call out: a script whose component is gone leaves at once, with the
// value given (if any). A macro, as only a return written in the function can leave it.
#define GAME_RETURN_IF_GONE(...)      \
    do                                \
    {                                 \
        if (::Game::IsGone(this))     \
            return __VA_ARGS__;       \
    } while (false)
// The same in a coroutine.
#define GAME_CO_RETURN_IF_GONE()      \
    do                                \
    {                                 \
        if (::Game::IsGone(this))     \
            co_return;                \
    } while (false)
