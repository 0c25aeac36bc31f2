#pragma once
// The engine classes of the shader library (Shader, Material). Programs pass this to
// InitializeObjectModel with the other libraries' lists.
void RegisterShadersClasses();
