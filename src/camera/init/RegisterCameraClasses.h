#pragma once
// The engine classes of the camera library (Camera, GraphicsSettings, GUIElement, GUILayer,
// GUITexture, FlareLayer). Programs pass this to InitializeObjectModel with the other libraries' lists.
void RegisterCameraClasses();
