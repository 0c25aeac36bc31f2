#pragma once
// The notices the UI canvas sends down the transform hierarchy: the canvas structure above
// an element may have changed; a canvas group's effect may have changed. (The third,
// "OnRectTransformDimensionsChange", is the rect transform's own.)
#include "objects/messages/MessageIdentifier.h"

extern MessageIdentifier kOnCanvasHierarchyChanged;
extern MessageIdentifier kOnCanvasGroupChanged;
