#pragma once
// TolvaEngine.UI.RectClipperRegistry: the one list of rectangle clippers, which the rebuild
// registry runs after the layout stages and before the graphic stages of every rebuild pass.
#include "ui/core/IndexedList.h"

namespace TolvaEngine::UI
{
class IRectClipper : public cilnat::Interface
{
    CIL_INTERFACE(IRectClipper)
public:
    // Computes the clip rectangle and applies it to the clipper's targets.
    CIL_ABSTRACT_METHOD(public, void, RunClipping, ());
};

class RectClipperRegistry : public System::Object
{
    CIL_CLASS(RectClipperRegistry, System::Object)
public:
    CIL_FIELD(private, cilnat::Ref<IndexedList<IRectClipper>>, m_Clippers);
    CIL_STATIC_FIELD(private, cilnat::Ref<RectClipperRegistry>, s_Instance);

public:
    RectClipperRegistry() { m_Clippers = IndexedList<IRectClipper>::New(); }
    CIL_STATIC_METHOD(public, cilnat::Ref<RectClipperRegistry>, get_instance, ());
    CIL_STATIC_METHOD(public, void, Register, (cilnat::Ref<IRectClipper> clipper));
    CIL_STATIC_METHOD(public, void, Unregister, (cilnat::Ref<IRectClipper> clipper));
    // RunClipping of every clipper, in list order.
    CIL_METHOD(public, void, ClipAll, ());
    cilnat::Ref<IndexedList<IRectClipper>> Clippers() { return m_Clippers; }
};
} // namespace TolvaEngine::UI
