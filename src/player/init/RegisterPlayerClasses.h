#pragma once
// The engine classes of the player library: the time and input managers and the settings
// managers. The program passes this to InitializeObjectModel, after the lower libraries'
// lists, so they join the runtime type table before it is built.
void RegisterPlayerClasses();
