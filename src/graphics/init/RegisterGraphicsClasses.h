#pragma once
// The engine classes of the graphics library (QualitySettings). Programs pass this to
// InitializeObjectModel with the other libraries' lists.
void RegisterGraphicsClasses();
