#pragma once
// The canvas tests' world: game objects with rect transforms under canvases, meshes with the
// submeshes a test asks for, materials and textures to hand the renderers, a screen of a known
// size, and one "frame" that runs the listed canvases' batch updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gfx/GfxTestSupport.h"
#include "camera/camera/CameraTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/mesh/Mesh.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/recttransform/RectTransform.h"
#include "shaders/material/Material.h"
#include "text/TextTestSupport.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasManager.h"
#include "text/canvas/CanvasRenderer.h"

class CanvasFixture : public TextFixture
{
protected:
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        m_Made.clear();
        TextFixture::TearDown();
    }

    GameObject* MakeObject(const char* name, Transform* parent, std::vector<std::string> classes = {"RectTransform"})
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, classes);
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryTransform()->SetParent(parent, 0);
        return go;
    }
    UI::Canvas* MakeCanvas(const char* name, int32_t mode, Transform* parent = nullptr)
    {
        GameObject* go = MakeObject(name, parent, {"RectTransform", "Canvas"});
        UI::Canvas* canvas = go->QueryComponent<UI::Canvas>();
        canvas->SetRenderMode(mode);
        return canvas;
    }
    // A UI element: a renderer on a rect transform below the parent.
    UI::CanvasRenderer* MakeElement(const char* name, Transform* parent)
    {
        return MakeObject(name, parent, {"RectTransform", "CanvasRenderer"})->QueryComponent<UI::CanvasRenderer>();
    }
    static Transform* T(Tolva::Component* c) { return c->QueryTransform(); }

    // A mesh with `subMeshes` submeshes of the given vertex and index counts, its local box
    // spanning the given rectangle in z 0.
    Mesh* MakeMesh(const char* name, int subMeshes, uint32_t vertices = 4, uint32_t indices = 6,
                   Rectf rect = Rectf(0.0f, 0.0f, 100.0f, 100.0f))
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        mesh->SetSubMeshCount(uint32_t(subMeshes), false);
        SharedMeshData& data = mesh->GetSharedMeshData();
        for (int i = 0; i < subMeshes; ++i)
        {
            SubMesh& sub = data.m_SubMeshes[size_t(i)];
            sub.vertexCount = vertices;
            sub.indexCount = indices;
            sub.firstVertex = uint32_t(i) * vertices;
            sub.firstByte = uint32_t(i) * indices * 2;
        }
        mesh->SetLocalAABB(AABB(Vector3f(rect.x + rect.width / 2, rect.y + rect.height / 2, 0.0f),
                                 Vector3f(rect.width / 2, rect.height / 2, 0.0f)));
        return mesh;
    }
    Material* MakeMaterial() { return Make<Material>(); }

    // A drawable element: mesh, one material, the texture given.
    UI::CanvasRenderer* MakeImage(const char* name, Transform* parent, Material* material, Texture* texture = nullptr,
                                  Rectf rect = Rectf(0.0f, 0.0f, 100.0f, 100.0f))
    {
        UI::CanvasRenderer* renderer = MakeElement(name, parent);
        renderer->SetMesh(MakeMesh(name, 1, 4, 6, rect));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetTexture(texture);
        return renderer;
    }

    // One batch update of every listed canvas.
    static void Frame()
    {
        UI::CanvasManager* manager = UI::GetCanvasManagerPtr();
        ASSERT_NE(manager, nullptr);
        const std::vector<UI::Canvas*> canvases = manager->GetCanvases();
        for (UI::Canvas* canvas : canvases)
            canvas->UpdateBatches(false);
    }

    cameratest::ScopedScreenSize screen{800, 600};
    std::vector<int32_t> m_Made;
};

// A canvas world with a job system of three workers and a recording device as the main device.
class CanvasJobsFixture : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        ShutdownJobSystem();
        CleanupJobSystem();
    }

    // A quad of 10 x 10 at (x, 0) with the colour and uv (0, 0) .. (1, 1).
    Mesh* MakeQuad(const char* name, float x, ColorRGBA32 color)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        const Vector3f positions[4] = {{x, 0, 0}, {x, 10, 0}, {x + 10, 10, 0}, {x + 10, 0, 0}};
        const ColorRGBA32 colors[4] = {color, color, color, color};
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        mesh->SetVertices(positions, 4);
        mesh->SetColors32(colors, 4);
        mesh->SetUV(0, uv, 2, 4);
        mesh->SetSubMeshCount(1, false);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0, 0);
        mesh->SetLocalAABB(AABB(Vector3f(x + 5, 5, 0), Vector3f(5, 5, 0)));
        return mesh;
    }
    UI::CanvasRenderer* MakeQuadElement(const char* name, Transform* parent, Material* material, float x,
                                        ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        UI::CanvasRenderer* renderer = MakeElement(name, parent);
        renderer->SetMesh(MakeQuad(name, x, color));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return renderer;
    }
    static const std::vector<uint8_t> Bytes(GfxBuffer* buffer)
    {
        const RecordingGfxBuffer* b = static_cast<RecordingGfxBuffer*>(buffer);
        return std::vector<uint8_t>(b->data.begin(), b->data.end());
    }

    ScopedMainRecordingDevice gfx;
};
