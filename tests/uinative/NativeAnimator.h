#pragma once
// A real Animator for the UI library's tests: a controller with one state and a trigger
// parameter per name, built as the data builder would and played by the animator, so a
// selectable's animation transition sets and resets real triggers. Only plain values cross this
// header, so the managed-side tests never see the engine's class names.
#include <cstdint>
#include <string>
#include <vector>

namespace System
{
class Object;
}

namespace UINative
{
// Fresh playable graphs and the animator's hooks for a test; EndAnimators destroys the
// controllers made since.
void BeginAnimators();
void EndAnimators();
// Adds an Animator playing a controller with one trigger parameter per name to the managed
// game object; returns the managed Animator.
System::Object* AddTriggerAnimator(System::Object* managedGameObject, const std::vector<std::string>& triggers);
// The trigger's value in the animator's controller playable; -1 when the animator or the
// parameter is not there.
int32_t TriggerValue(System::Object* managedAnimator, const char* trigger);
} // namespace UINative
