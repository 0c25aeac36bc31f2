#pragma once
// One of the follow camera's twelve probes of the view's edges: a segment in world units laid
// relative to the point the camera looks at.
#include "api/math/Vector3.h"
#include "cilnat/Class.h"

namespace Game
{
class ViewEdgeRay : public System::Object
{
    CIL_CLASS(ViewEdgeRay, System::Object)
public:
    ViewEdgeRay() {}

    CIL_METHOD(public, TolvaEngine::Vector3, get_offset, ()) { return _offset; }
    CIL_METHOD(public, void, set_offset, (TolvaEngine::Vector3 value)) { _offset = value; }
    CIL_METHOD(public, TolvaEngine::Vector3, get_span, ()) { return _span; }
    CIL_METHOD(public, void, set_span, (TolvaEngine::Vector3 value)) { _span = value; }
    CIL_METHOD(public, TolvaEngine::Vector3, get_direction, ()) { return _direction; }
    CIL_METHOD(public, void, set_direction, (TolvaEngine::Vector3 value)) { _direction = value; }
    CIL_METHOD(public, float, get_length, ()) { return _length; }
    CIL_METHOD(public, void, set_length, (float value)) { _length = value; }
    // The start relative to the look point, and from the start to the end.
    CIL_PROPERTY(offset, get_offset, set_offset);
    CIL_PROPERTY(span, get_span, set_span);
    // The span normalised, and its magnitude.
    CIL_PROPERTY(direction, get_direction, set_direction);
    CIL_PROPERTY(length, get_length, set_length);

private:
    CIL_FIELD(private, TolvaEngine::Vector3, _offset);
    CIL_FIELD(private, TolvaEngine::Vector3, _span);
    CIL_FIELD(private, TolvaEngine::Vector3, _direction);
    CIL_FIELD(private, float, _length) = 0.0f;
};
} // namespace Game
