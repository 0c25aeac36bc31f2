/*
 * Adds PreloadData to the engine classes through its own RegisterClass.
 */
#include "files/init/RegisterFilesClasses.h"

#include "files/preload/PreloadData.h"

void RegisterFilesClasses()
{
    PreloadData::RegisterClass();
}
