#pragma once
// Registers the 3D physics classes with the object model.
void RegisterPhysicsClasses();
