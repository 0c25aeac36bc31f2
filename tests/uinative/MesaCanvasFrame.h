#pragma once
// The UI library's pictures on Mesa: a real OpenGL ES device over Mesa's headless context for
// the length of one test, the data tools' "UI/Default" shader, and frames of the overlay
// canvases drawn into a colour target with a depth-stencil surface and read back. Only plain
// values and managed wrappers cross this header, as with the other native reads.
#include <cstdint>
#include <vector>

namespace System
{
class Object;
}

namespace UINative
{
// The device, a screen of width x height, the built-in resources and the shader services.
// False, with nothing started, where the machine has no OpenGL ES 3 context.
bool StartMesaCanvas(int32_t width, int32_t height);
// Everything StartMesaCanvas made, the loaded shaders included; the device's GL error state
// is checked before it goes.
void StopMesaCanvas();
// "UI/Default" as the data tools build it, as the managed wrapper; destroyed by StopMesaCanvas.
System::Object* LoadUIDefaultShader();
// A root canvas drawn over the screen (the managed side has no setter for the mode).
void SetOverlayMode(System::Object* managedCanvas);
// The overlay canvases of display 0 after their rectangles and batches are brought up to
// date, drawn into a target cleared to opaque black with its stencil cleared to 0; RGBA
// bytes, top row first.
std::vector<uint8_t> DrawOverlayFrame();
} // namespace UINative
