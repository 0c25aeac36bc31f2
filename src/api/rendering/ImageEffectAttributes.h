#pragma once
// The attributes of a script's OnRenderImage method that place it among its camera's image
// filters: after the opaque geometry, after every other final filter, and turning the chain's
// later temporaries to LDR. Plain markers; MonoBehaviour::AddImageFilter reads them.
#include "cilnat/System/Attribute.h"

namespace TolvaEngine
{
class ImageEffectOpaque : public System::Attribute
{
    CIL_CLASS(ImageEffectOpaque, System::Attribute)
public:
    ImageEffectOpaque() {}
};

class ImageEffectAfterScale : public System::Attribute
{
    CIL_CLASS(ImageEffectAfterScale, System::Attribute)
public:
    ImageEffectAfterScale() {}
};

class ImageEffectTransformsToLDR : public System::Attribute
{
    CIL_CLASS(ImageEffectTransformsToLDR, System::Attribute)
public:
    ImageEffectTransformsToLDR() {}
};
} // namespace TolvaEngine
