#pragma once
// The shader property names the camera's render loops and blits use, mapped to IDs when the
// camera unit starts.
#include "gfx/shaderprops/FastPropertyName.h"

namespace camera_props
{
extern FastPropertyName kCameraDepthTexture;
extern FastPropertyName kCameraDepthNormalsTexture;
extern FastPropertyName kLastCameraDepthTexture;
extern FastPropertyName kLastCameraDepthNormalsTexture;
extern FastPropertyName kReflection;
extern FastPropertyName kMainTex;
extern FastPropertyName kTexel;
extern FastPropertyName kLevel;
extern FastPropertyName kScale;
extern FastPropertyName kRadius;
extern FastPropertyName kTexA;
extern FastPropertyName kTexB;
extern FastPropertyName kValue;
} // namespace camera_props
