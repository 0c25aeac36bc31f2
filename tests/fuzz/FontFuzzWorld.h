// The font fuzz targets' world: the graphics, shader and text classes, a silent console, and
// fonts made for one input and destroyed after it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/logging/Log.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "serialize/transfer/TransferConversions.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontSystem.h"
#include "text/init/RegisterTextClasses.h"

inline int SilentFontFuzzHook(int, const char*, va_list)
{
    return 0;
}

inline void StartFontFuzzWorld()
{
    static bool started = false;
    if (started)
        return;
    InitializeObjectModel([] {
        RegisterShadersClasses();
        RegisterGraphicsClasses();
        RegisterTextClasses();
    });
    TextRendering::SetFontTextureUpdatesThroughCPUCopy(true);
    started = true;
}

template<class T>
T* ProduceForFontFuzz()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
