/*
 * Gives each sprite test fresh graphics services and takes them down afterwards. SetUp brings up
 * the object model, the caps, the texture device, the end-of-frame queue and the atlas manager;
 * TearDown destroys the test's objects first and the services after them. Make records what it
 * creates in m_Objects, MakeTexture and MakeSprite create through it, and TearDown walks that
 * list. The free functions copy a mesh's channels and indices into plain vectors that a test can
 * compare.
 */
#pragma once
// The sprite tests' world: the graphics classes, a recording main device, a texture device,
// the atlas manager and the end-of-frame queue; objects made here are destroyed afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteAtlas.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "graphics/textures/TextureTestDevice.h"
#include "objects/base/ObjectModel.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "support/LogCapture.h"

class SpriteFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterGraphicsClasses);
        // The caps are global, so leftovers of an earlier test are dropped before this test's
        // values go in.
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        for (bool& supported : caps.textureFormatSupported)
            supported = true;
        for (uint32_t& dimensions : caps.vertexFormatDimensions)
            dimensions = 0xF;
        SetTextureDevice(&m_TextureDevice);
        InitializeEndOfFrameCallbacks();
        CreateSpriteAtlasManager();
    }
    void TearDown() override
    {
        // Newest first, so a sprite goes before the texture it was made over. A test may have
        // destroyed an object itself, so the stored pointer is not touched until its ID finds an
        // object again, and that object has to be the same one.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = PPtrToObject(it->first); object == it->second)
                DestroySingleObject(object);
        m_Objects.clear();
        DestroySpriteAtlasManager();
        CleanupEndOfFrameCallbacks();
        SetTextureDevice(nullptr);
        ResetGraphicsCaps();
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.emplace_back(object->GetInstanceID(), object);
        return object;
    }
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = Make<Texture2D>();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value; a
        // failure is reported and the texture is still returned.
        EXPECT_TRUE(texture->InitStorage(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        return texture;
    }
    // A sprite over rect of the texture with the pivot, its quad mesh made.
    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit = 100.0f)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->SetName("Hero");
        sprite->SetPixelsToUnits(pixelsPerUnit);
        sprite->SetRect(rect);
        sprite->SetPivot(pivot);
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture.m_InstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        rd.textureRect = rect;
        // Made last, since it reads the offset after the rectangle and pivot are set. The sprite
        // is not awakened here; tests that need that call AwakeAfterLoad.
        rd.GenerateQuadMesh(rect, sprite->GetOffset(), pixelsPerUnit);
        return sprite;
    }
    GfxDeviceRecording& Device() { return m_Device.Get(); }

    ScopedMainRecordingDevice m_Device;
    TextureTestDevice m_TextureDevice;
    std::vector<std::pair<int32_t, Object*>> m_Objects;
};

// Reads every position and texture coordinate of a sprite mesh.
inline std::vector<Vector3f> Positions(const SharedMeshData& data)
{
    std::vector<Vector3f> out;
    const VertexData& vertices = data.GetVertexData();
    if (vertices.GetVertexCount() == 0)
        return out;
    StrideIterator<Vector3f> it = VertexData::MakeStrideIterator<Vector3f>(vertices, kShaderChannelVertex, 0);
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, ++it)
        out.push_back(*it);
    return out;
}

inline std::vector<Vector2f> UVs(const SharedMeshData& data)
{
    std::vector<Vector2f> out;
    const VertexData& vertices = data.GetVertexData();
    if (vertices.GetVertexCount() == 0)
        return out;
    StrideIterator<Vector2f> it = VertexData::MakeStrideIterator<Vector2f>(vertices, kShaderChannelTexCoord0, 0);
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, ++it)
        out.push_back(*it);
    return out;
}

inline std::vector<uint16_t> Indices(const SharedMeshData& data)
{
    // The buffer holds raw bytes, two per index: 12 bytes give the 6 indices of a quad.
    std::vector<uint16_t> out(data.m_IndexBuffer.size() / 2);
    if (!out.empty())
        std::memcpy(out.data(), data.m_IndexBuffer.data(), out.size() * 2);
    return out;
}
