/*
 * Ties the texture's factory to the life of its class: RegisterClass hands over one callback that
 * installs CreateLowerResBlitTexture and one that takes it away again. The factory produces the
 * object, then resets, awakens and hides it before anyone else sees it. On destruction the texture
 * ID is withdrawn from the device first, and only then does the base clean-up run.
 */
#include "graphics/rendertextures/LowerResBlitTexture.h"

#include "gfx/device/GfxDevice.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/platform/ScreenManager.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
constexpr uint32_t kLowerResBlitTextureHideFlags = 61;

void InstallLowerResBlitTextureFactory() { SetLowerResBlitTextureFactory(&CreateLowerResBlitTexture); }
void RemoveLowerResBlitTextureFactory() { SetLowerResBlitTextureFactory(nullptr); }
} // namespace

void LowerResBlitTexture::RegisterClass()
{
    ObjectClassDescription description{"LowerResBlitTexture", "", kLowerResBlitTextureClassID, false, false,
                                       &InstallLowerResBlitTextureFactory, nullptr, &RemoveLowerResBlitTextureFactory};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<LowerResBlitTexture>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(LowerResBlitTexture)

LowerResBlitTexture::LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

LowerResBlitTexture::~LowerResBlitTexture() = default;

template<class TransferFunction>
void LowerResBlitTexture::Transfer(TransferFunction& transfer)
{
    // The size is not transferred, so an object read from data reports 0 by 0 until SetSize is
    // called.
    Super::Transfer(transfer);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(LowerResBlitTexture)

void LowerResBlitTexture::MainThreadCleanup()
{
    // The ID may name the display's buffer: the back end forgets it before the base frees it.
    if (m_TexID.IsValid())
        GetTextureDevice().UnregisterNativeTexture(m_TexID);
    Super::MainThreadCleanup();
}

LowerResBlitTexture* CreateLowerResBlitTexture()
{
    LowerResBlitTexture* texture = static_cast<LowerResBlitTexture*>(Object::Produce(
        TypeOf<LowerResBlitTexture>(), TypeOf<LowerResBlitTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Object::Produce can fail; the null goes straight to the caller and none of the set-up steps
    // run.
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kLowerResBlitTextureHideFlags);
    return texture;
}
