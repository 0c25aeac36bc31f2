#pragma once
// The engine classes of the lighting library (RenderSettings, LightmapSettings). Programs pass
// this to InitializeObjectModel with the other libraries' lists.
void RegisterLightingClasses();
