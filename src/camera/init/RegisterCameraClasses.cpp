/*
 * Registers the camera library's engine classes in one fixed sequence, from Camera to FlareLayer,
 * by calling the static RegisterClass of each class in turn.
 */
#include "camera/init/RegisterCameraClasses.h"

#include "camera/camera/Camera.h"
#include "camera/flares/FlareLayer.h"
#include "camera/gui/GUIElement.h"
#include "camera/gui/GUILayer.h"
#include "camera/gui/GUITexture.h"
#include "camera/settings/GraphicsSettings.h"

void RegisterCameraClasses()
{
    Camera::RegisterClass();
    GraphicsSettings::RegisterClass();
    GUIElement::RegisterClass();
    GUILayer::RegisterClass();
    GUITexture::RegisterClass();
    FlareLayer::RegisterClass();
}
