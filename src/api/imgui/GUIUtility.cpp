#include "api/imgui/GUIUtility.h"

#include "api/bindings/InternalCall.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIOwnerLayout.h"
#include "api/imgui/layout/GUILayoutUtility.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Quaternion.h"
#include "api/ui/GUIStateCache.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Null: the automatic layout of the layout utility.
GUIOwnerLayout* gOwnerLayout = nullptr;

enum LayoutKind : int32_t
{
    kNoLayout = 0,
    kScreenLayout = 1,
    kFullAreaLayout = 2,
};
} // namespace

GUIOwnerLayout& GetGUIOwnerLayout() { return gOwnerLayout != nullptr ? *gOwnerLayout : GetAutomaticGUILayout(); }
void SetGUIOwnerLayout(GUIOwnerLayout* layout) { gOwnerLayout = layout; }

// ---- GUITargetAttribute ----------------------------------------------------------------------
int32_t GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Type> klass, Ref<System::String> methodName)
{
    using System::Reflection::BindingFlags;
    Ref<System::Reflection::MethodInfo> method =
        System::TypeOps::GetMethod(klass, methodName, BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic);
    if (method.Get() == nullptr)
        return -1;
    Ref<System::Array> attributes = method->GetCustomAttributes(System::TypeOps::Of<System::Attribute>(), true);
    if (attributes.Get() == nullptr)
        return -1;
    for (int32_t i = 0; i < attributes->Length(); ++i)
    {
        System::Object* attribute = attributes->At<System::Object*>(i);
        if (attribute != nullptr && attribute->GetClass() == cilnat::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>(attribute)->displayMask;
    }
    return -1;
}

// ---- Pass entry points -----------------------------------------------------------------------
void GUIUtility::BeginGUI(int32_t skinMode_, int32_t instanceID, int32_t useGUILayout)
{
    skinMode = skinMode_;
    ownerInstanceID = instanceID;
    // A null skin installs the default skin.
    GUI::ApplySkin(nullptr);
    GUI::set_changed(false);
    if (useGUILayout != kNoLayout)
        GetGUIOwnerLayout().BeginOwnerLayout(instanceID);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        if (layoutType != kNoLayout)
        {
            Ref<Event> current = Event::get_current();
            if (current.Get() != nullptr && current->get_type() == EventType::Layout)
            {
                if (layoutType == kFullAreaLayout)
                    GetGUIOwnerLayout().LayoutFullArea();
                else if (layoutType == kScreenLayout)
                    GetGUIOwnerLayout().LayoutScreen();
            }
        }
        GetGUIOwnerLayout().SelectOwnerState(ownerInstanceID, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(Ref<System::Exception> exception)
{
    Internal_ExitGUI();
    return IsExitException(exception);
}

bool GUIUtility::EndContainerGUIFromException(Ref<System::Exception> exception)
{
    Ref<System::Func<Ref<System::Exception>, bool>> handler = endContainerHandler;
    return handler.Get() != nullptr && handler->Invoke(exception);
}

bool GUIUtility::ProcessEvent(int32_t instanceID, void* nativeEventPtr)
{
    Ref<System::Func<int32_t, void*, bool>> handler = processEventHandler;
    return handler.Get() != nullptr && handler->Invoke(instanceID, nativeEventPtr);
}

void GUIUtility::TakeCapture()
{
    Ref<System::Action<>> handler = takeCaptureHandler;
    if (handler.Get() != nullptr)
        handler->Invoke();
}

void GUIUtility::RemoveCapture()
{
    Ref<System::Action<>> handler = removeCaptureHandler;
    if (handler.Get() != nullptr)
        handler->Invoke();
}

bool GUIUtility::IsExitException(Ref<System::Exception> exception)
{
    cilnat::ClassInfo* wrapper = cilnat::ClassOf<System::Reflection::TargetInvocationException>();
    while (exception.Get() != nullptr)
    {
        if (exception->GetClass() != wrapper)
            return exception->GetClass() == cilnat::ClassOf<GUIExitException>();
        if (exception->_innerException.Get() == nullptr)
            return false;
        exception = exception->_innerException;
    }
    return false;
}

// ---- For controls ----------------------------------------------------------------------------
int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    static constinit api::InternalCall<int32_t(int32_t, int32_t)> get(
        "TolvaEngine.GUIUtility::GetControlID(System.Int32,TolvaEngine.FocusType)");
    return get(hint, int32_t(focus));
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect position)
{
    static constinit api::InternalCall<int32_t(int32_t, int32_t, Rect*)> get(
        "TolvaEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,TolvaEngine.FocusType,"
        "TolvaEngine.Rect&)");
    return get(hint, int32_t(focus), &position);
}

int32_t GUIUtility::get_hotControl()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.GUIUtility::Internal_GetHotControl()");
    return get();
}

void GUIUtility::set_hotControl(int32_t value)
{
    static constinit api::InternalCall<void(int32_t)> set("TolvaEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
    set(value);
}

Ref<System::Object> GUIUtility::ControlStateObject(Ref<System::Type> t, int32_t controlID)
{
    return GUIStateCache::GetOrCreate(t, controlID);
}

float GUIUtility::get_pixelsPerPoint()
{
    static constinit api::InternalCall<float()> get("TolvaEngine.GUIUtility::Internal_GetPixelsPerPoint()");
    return get();
}

Ref<System::String> GUIUtility::get_systemCopyBuffer()
{
    static constinit api::InternalCall<System::String*()> get("TolvaEngine.GUIUtility::get_systemCopyBuffer()");
    return Ref<System::String>(get());
}

void GUIUtility::set_systemCopyBuffer(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::String*)> set(
        "TolvaEngine.GUIUtility::set_systemCopyBuffer(System.String)");
    set(value.Get());
}

Ref<GUISkin> GUIUtility::get_defaultSkin()
{
    static constinit api::InternalCall<System::Object*(int32_t)> get(
        "TolvaEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
    return cilnat::Cast<GUISkin>(Ref<System::Object>(get(skinMode)));
}

void GUIUtility::set_mouseUsed(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.GUIUtility::set_mouseUsed(System.Boolean)");
    set(value);
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.GUIUtility::Internal_GetGUIDepth()");
    return get();
}

void GUIUtility::Internal_ExitGUI()
{
    static constinit api::InternalCall<void()> exitGUI("TolvaEngine.GUIUtility::Internal_ExitGUI()");
    exitGUI();
}

void GUIUtility::RequireGUIDepth()
{
    if (Internal_GetGUIDepth() > 0)
        return;
    cilnat::RaiseNew<System::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

void GUIUtility::RotateAroundPoint(float angle, Vector2 point)
{
    const Matrix4x4 m = GUIClip::GetMatrix();
    GUIClip::SetMatrix(Matrix4x4::get_identity());
    const Vector2 p = GUIClip::Unclip(point);
    const Matrix4x4 r = Matrix4x4::TRS(Vector3(p.x, p.y, 0.0f), Quaternion::Euler(0.0f, 0.0f, angle), Vector3::get_one()) *
                        Matrix4x4::TRS(Vector3(-p.x, -p.y, 0.0f), Quaternion::get_identity(), Vector3::get_one());
    GUIClip::SetMatrix(r * m);
}
} // namespace TolvaEngine
