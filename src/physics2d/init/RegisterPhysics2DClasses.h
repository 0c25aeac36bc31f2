#pragma once
// The engine classes of the 2D physics library (Physics2DSettings, PhysicsMaterial2D).
// Programs pass this to InitializeObjectModel with the other libraries' lists.
void RegisterPhysics2DClasses();
