// The classes of the virtual controls, their device and touch backends, the on-screen controls and the touch pickers, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "api/modules/ImageHelpers.h"
#include "cilnat/Registration.h"
#include "game/input/ControlBackends.h"
#include "game/input/ControlRelays.h"
#include "game/input/OnScreenControls.h"
#include "game/input/SwipePad.h"
#include "game/input/TiltAxisInput.h"
#include "game/input/TouchButtonInputBridge.h"
#include "game/input/TouchButtons.h"
#include "game/input/TouchPickers.h"
#include "game/input/TouchTarget.h"
#include "game/input/VirtualControlRegistry.h"
#include "game/input/VirtualControls.h"

namespace Game
{
// Adds the types to the image one after another, with VirtualControlBackend ahead of the two back
// ends that derive from it. A new input class needs its own line here to be part of the image.
void RegisterInput(cilnat::ImageBuilder& image)
{
    image.Class<ControlAxis>();
    image.Class<ControlButton>();
    // Flagged abstract because its reads and writes have no body; the flag has to agree with the
    // C++ class.
    image.Class<VirtualControlBackend>(cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
    image.Class<TouchControlBackend>();
    image.Class<DeviceControlBackend>();
    // The names and numbers here are written out by hand, so a change to the C++ enum must be
    // repeated in this list.
    api::EnumWithValues<ControlBackendKind>(image, {{"Device", 0}, {"Touch", 1}});
    image.Class<VirtualControlRegistry>(kStaticClass);
    // Both is 0 and so is what a zeroed field means: an axis for each direction.
    api::EnumWithValues<ControlAxes>(image, {{"Both", 0}, {"HorizontalOnly", 1}, {"VerticalOnly", 2}});
    api::EnumWithValues<PadStyle>(image, {{"CentreAnchored", 0}, {"PressAnchored", 1}, {"Swipe", 2}});
    api::EnumWithValues<TiltMeasure>(image, {{"Roll", 0}, {"Pitch", 1}});
    // TiltAxisInput switches on these four: the first writes to an axis, the others each to one
    // pointer component.
    api::EnumWithValues<TiltTargetKind>(image, {{"NamedAxis", 0}, {"PointerX", 1}, {"PointerY", 2}, {"PointerZ", 3}});
    image.Class<AxisPressButton>();
    image.Class<ControlButtonRelay>();
    image.Class<SliderAxisInput>();
    image.Class<OnScreenStick>();
    image.Class<TouchPadArea>();
    image.Class<TiltAxisTarget>(kSerializableClass);
    image.Class<TiltAxisInput>();
    image.Class<TouchControlsRoot>();
    image.Interface<ITouchTarget>();
    image.Class<TouchPicker>();
    image.Class<SwipePicker>();
    image.Class<TimedSwipePicker>();
    image.Class<PairedTouchButton>(cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract);
    image.Class<PairedTouchButtonA>();
    image.Class<PairedTouchButtonB>();
    image.Class<HeldTouchTarget>();
    image.Class<TouchButtonInputBridge>();
    image.Class<SwipePad>();
}
} // namespace Game
