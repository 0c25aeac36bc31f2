// The installed neighbours of the player, each falling back to its Null implementation.
#include "player/services/BuildSettingsQueries.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/services/PlayerScripting.h"
#include "player/services/RenderBufferServices.h"
#include "player/services/RenderManagerServices.h"
#include "player/services/ServiceSlot.h"
#include "player/services/ShaderServices.h"
#include "player/services/TextureServices.h"
#include "player/services/VideoAudioServices.h"

// Each line expands to a file-local Null object, a slot over it and the getter and setter that
// callers link against. The Null object is defined ahead of its slot because the slot keeps its
// address as the fallback. The generated names come from the class names: NullGfxDevice yields
// gNullGfxDevice, which IsPlayerGfxDeviceInstalled compares by address, so renaming that class
// breaks the comparison. A slot stores the bare pointer and owns nothing, so an installed object
// has to stay alive until it is replaced or null is set.
TOLVA_DEFINE_SERVICE_SLOT(PlayerGfxDevice, NullGfxDevice, GetPlayerGfxDevice, SetPlayerGfxDevice)
TOLVA_DEFINE_SERVICE_SLOT(RenderManagerServices, NullRenderManagerServices, GetRenderManagerServices, SetRenderManagerServices)
TOLVA_DEFINE_SERVICE_SLOT(RenderBufferServices, NullRenderBufferServices, GetRenderBufferServices, SetRenderBufferServices)
TOLVA_DEFINE_SERVICE_SLOT(ShaderServices, NullShaderServices, GetShaderServices, SetShaderServices)
TOLVA_DEFINE_SERVICE_SLOT(TextureServices, NullTextureServices, GetTextureServices, SetTextureServices)
TOLVA_DEFINE_SERVICE_SLOT(PlayerManagedCalls, NullPlayerManagedCalls, GetPlayerManagedCalls, SetPlayerManagedCalls)
TOLVA_DEFINE_SERVICE_SLOT(PlayerScripting, NullPlayerScripting, GetPlayerScripting, SetPlayerScripting)
TOLVA_DEFINE_SERVICE_SLOT(VideoAudioServices, NullVideoAudioServices, GetVideoAudioServices, SetVideoAudioServices)
TOLVA_DEFINE_SERVICE_SLOT(BuildSettingsQueries, NullBuildSettingsQueries, GetBuildSettingsQueries, SetBuildSettingsQueries)

bool IsPlayerGfxDeviceInstalled() { return &GetPlayerGfxDevice() != &gNullGfxDevice; }
