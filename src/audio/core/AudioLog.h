#pragma once
// Warnings of the audio components, carrying the component as their log context.
#include "core/logging/Log.h"
#include "objects/base/Object.h"

inline void AudioWarningWithContext(const Object* context, const char* text)
{
    LogMessage(text, 0, "", __LINE__, kLogWarning, context != nullptr ? context->GetInstanceID() : 0, 0,
               context);
}
