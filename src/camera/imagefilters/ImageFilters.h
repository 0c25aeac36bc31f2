#pragma once
// Camera image filters: script behaviours on a camera's game object that post-process the
// camera's image ("OnRenderImage", called with a source and a destination texture). Each
// camera owns one ImageFilters container with two ordered lists: opaque filters, run after
// the opaque geometry, and final filters, run at the end of the camera's render. A list runs
// as a chain through pooled temporaries named "ImageEffects Temp" from the camera stack's
// source to its destination; every temporary goes back to the pool before the chain returns.
// Main thread only.
#include <cstdint>
#include <vector>

class Behaviour;
class RenderTexture;
class Texture;
struct RenderTextureDesc;
struct ShaderPassContext;

enum ImageFilterKind : int32_t
{
    // "ImageEffectOpaque": after the opaque geometry.
    kImageFilterOpaque = 0,
    kImageFilterFinal = 1,
    // "ImageEffectAfterScale": after every other final filter.
    kImageFilterAfterScale = 2,
};

struct ImageFilter
{
    // The behaviour whose "OnRenderImage" the render function calls.
    Behaviour* userData = nullptr;
    void (*render)(Behaviour* userData, Texture* source, RenderTexture* destination) = nullptr;
    // "ImageEffectTransformsToLDR": later temporaries of the chain are LDR.
    bool transformsToLDR = false;
    int32_t kind = kImageFilterFinal;

    // Equal filters are the same behaviour with the same render function.
    bool operator==(const ImageFilter& other) const { return userData == other.userData && render == other.render; }
};

inline constexpr char kImageEffectTempName[] = "ImageEffects Temp";

class ImageFilters
{
public:
    // Replaces any equal filter; the lists stay sorted by (kind, component index), equal keys
    // in order of addition.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_Final; }
    bool IsEmpty() const { return m_Opaque.empty() && m_Final.empty(); }

    // Runs the list as a chain from the source to the destination (null: the back buffer). An
    // empty list copies the source unless it is the destination.
    static void Render(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                       const std::vector<ImageFilter>& list);

private:
    std::vector<ImageFilter> m_Opaque;
    std::vector<ImageFilter> m_Final;
};

// The camera's filters, made with the camera and destroyed with it.
class CameraImageFilterHolder
{
public:
    ImageFilters& GetImageFilters() { return m_Filters; }

private:
    ImageFilters m_Filters;
};
CameraImageFilterHolder* CreateCameraImageFilterHolder();
void DestroyCameraImageFilterHolder(CameraImageFilterHolder* holder);

// A pooled temporary shaped like the description but with one sample, no depth buffer and
// the camera target's colour format for the HDR choice; named "ImageEffects Temp".
RenderTexture* GetImageEffectTemp(const RenderTextureDesc& desc, bool hdr);
// A pooled temporary of the current camera's pixel size (or half of it).
RenderTexture* GetImageEffectTempSimple(bool depthBuffer, bool hdr, int32_t samples, bool halfWidth, bool halfHeight,
                                        bool twoSliceArray, bool dynamicallyScalable);
// The component's position in its game object's component list; -1 when it has none.
int32_t GetComponentIndexInGameObject(const Behaviour* component);
