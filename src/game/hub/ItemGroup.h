#pragma once
// A group of hub items revealed together.
#include "api/objects/GameObject.h"

namespace Game
{
class ItemGroup : public System::Object
{
    CIL_CLASS(ItemGroup, System::Object)
public:
    ItemGroup() {}

    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, members);
};
} // namespace Game
