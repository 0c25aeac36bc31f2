/*
 * Passes an object's world matrix and transform type on to the current graphics device.
 */
#include "graphics/scene/SetupObjectMatrix.h"

#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(worldMatrix, int32_t(transformType));
}
