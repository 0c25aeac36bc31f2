#include "game/level/LevelComponents.h"

namespace Game
{
NamedList::NamedList() : m_ListName(System::String::New("")), m_Items(Items::New()) {}
} // namespace Game
