#pragma once
// The per-scene manager of a manager-table entry (24..27) that a scene holds, whether or not
// the scene is the active one.
#include <cstdint>

class Object;

// Null when there is no scene of that handle or it holds no manager for the entry.
Object* GetSceneLevelManager(int32_t sceneHandle, int managerIndex);
