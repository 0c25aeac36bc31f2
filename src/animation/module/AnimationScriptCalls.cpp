/*
 * Keeps the installed script calls behind a pointer that is never null, so callers need no check.
 */
#include "animation/module/AnimationScriptCalls.h"

namespace
{
NullAnimationScriptCalls gNullCalls;
IAnimationScriptCalls* gCalls = &gNullCalls;
} // namespace

IAnimationScriptCalls& GetAnimationScriptCalls() { return *gCalls; }
void SetAnimationScriptCalls(IAnimationScriptCalls* calls) { gCalls = calls != nullptr ? calls : &gNullCalls; }
