/*
 * Registers the engine classes through one fixed list of calls, which has to run before the
 * runtime type table is built because the registry ignores later classes.
 */
#include "objects/type/RegisterAllClasses.h"

#include "objects/base/NamedObject.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transform/Transform.h"

// Object itself is registered by the object model's initialisation, before this list.
void RegisterAllClasses()
{
    // Numbering does not need bases listed first: the table build adds each class's base chain
    // itself.
    EditorExtension::RegisterClass();
    GameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    LevelGameManager::RegisterClass();
    NamedObject::RegisterClass();
    TagManager::RegisterClass();
    Tolva::Component::RegisterClass();
    GameObject::RegisterClass();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    DelayedCallManager::RegisterClass();
}
