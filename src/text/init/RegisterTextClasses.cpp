#include "text/init/RegisterTextClasses.h"

#include "text/fonts/Font.h"

void RegisterTextClasses()
{
    TextRendering::Font::RegisterClass();
}
