#pragma once
// The layout system's interfaces: sources report sizes (a value below 0 offers none; a higher
// priority wins), drivers set rectangles, group drivers place their children, self drivers size
// their own rectangle, and an ignorer asks its parent group to leave it out. Axis 0 is
// horizontal. Input calls of an axis always come before the driver calls of that axis, so a
// source may compute and cache its sizes there.
#include "cilnat/Class.h"

namespace TolvaEngine::UI
{
class ILayoutSource : public cilnat::Interface
{
    CIL_INTERFACE(ILayoutSource)
public:
    CIL_ABSTRACT_METHOD(public, void, ComputeHorizontalInput, ());
    CIL_ABSTRACT_METHOD(public, void, ComputeVerticalInput, ());
    CIL_ABSTRACT_METHOD(public, float, get_minWidth, ());
    CIL_ABSTRACT_METHOD(public, float, get_preferredWidth, ());
    CIL_ABSTRACT_METHOD(public, float, get_flexibleWidth, ());
    CIL_ABSTRACT_METHOD(public, float, get_minHeight, ());
    CIL_ABSTRACT_METHOD(public, float, get_preferredHeight, ());
    CIL_ABSTRACT_METHOD(public, float, get_flexibleHeight, ());
    CIL_ABSTRACT_METHOD(public, int32_t, get_priority, ());
    CIL_PROPERTY(minWidth, get_minWidth, );
    CIL_PROPERTY(preferredWidth, get_preferredWidth, );
    CIL_PROPERTY(flexibleWidth, get_flexibleWidth, );
    CIL_PROPERTY(minHeight, get_minHeight, );
    CIL_PROPERTY(preferredHeight, get_preferredHeight, );
    CIL_PROPERTY(flexibleHeight, get_flexibleHeight, );
    CIL_PROPERTY(priority, get_priority, );
};

class ILayoutDriver : public cilnat::Interface
{
    CIL_INTERFACE(ILayoutDriver)
public:
    CIL_ABSTRACT_METHOD(public, void, ApplyHorizontal, ());
    CIL_ABSTRACT_METHOD(public, void, ApplyVertical, ());
};

// Marker: the driver places its children.
class ILayoutGroupDriver : public ILayoutDriver
{
    CIL_INTERFACE(ILayoutGroupDriver, ILayoutDriver)
};

// Marker: the driver sizes its own rectangle.
class ILayoutSelfDriver : public ILayoutDriver
{
    CIL_INTERFACE(ILayoutSelfDriver, ILayoutDriver)
};

class ILayoutIgnorer : public cilnat::Interface
{
    CIL_INTERFACE(ILayoutIgnorer)
public:
    CIL_ABSTRACT_METHOD(public, bool, get_ignored, ());
    CIL_PROPERTY(ignored, get_ignored, );
};
} // namespace TolvaEngine::UI
