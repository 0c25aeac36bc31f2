/*
 * Passes trigger entries to the hint and starts list records with non-null members.
 */
#include "game/level/LevelComponents.h"

#include "game/level/TimedHint.h"

namespace Game
{
void HintTrigger::OnTriggerEnter2D(cilnat::Ref<TolvaEngine::Collider2D>) { hint->ShowPrompt(); }

NamedList::NamedList() : m_ListName(System::String::New("")), m_Items(Items::New()) {}
} // namespace Game
