#pragma once
// The camera library's answers to what the renderer scene and the player loop ask of it: the
// current camera and its rendering parameters (also as grab passes measure it), the LOD fade
// of a node, and the render manager's per-frame camera passes. The render manager and the LOD
// group manager both need them: each install is paired with a remove, and the services stay
// until the last of their users removes them.
void InstallCameraLibraryServices();
void RemoveCameraLibraryServices();
