/*
 * Supplies the fixture and helpers that the camera tests are built from. The screen size, the fake
 * render textures and the report log each register themselves with a global hook when constructed
 * and reset it to null when destroyed, so two of one kind must not overlap. CameraWorld makes game
 * objects and cameras, keeps their instance IDs and destroys those still loaded in TearDown; a
 * derived fixture that overrides TearDown has to call it. The vector and matrix helpers compare
 * within a tolerance, apart from SameMatrix, which demands exact equality.
 */
#pragma once
// The camera tests' world: a screen of a chosen size, cameras on game objects, render
// textures stood in for by plain objects, and the log reports with their context IDs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderTextures.h"
#include "core/logging/Log.h"
#include "gfx/device/RenderSurface.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"
#include "support/LogCapture.h"

namespace cameratest
{
// The screen the cameras render to when they have no target.
class ScopedScreenSize : public NullScreenManager
{
public:
    ScopedScreenSize(int32_t width, int32_t height) : m_Width(width), m_Height(height) { SetScreenManager(this); }
    ~ScopedScreenSize() override { SetScreenManager(nullptr); }
    // Copying is ruled out because the hook holds the address of one object, and a dying copy
    // would clear the registration of the one still in use.
    ScopedScreenSize(const ScopedScreenSize&) = delete;
    ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;
    int32_t GetWidth() override { return m_Width; }
    int32_t GetHeight() override { return m_Height; }
    // Nobody is notified of the new size; it is seen the next time someone asks for the width or
    // height.
    void Resize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    int32_t m_Width;
    int32_t m_Height;
};

// Objects named as render textures, each with a colour and a depth surface of its size.
class FakeRenderTextures : public CameraRenderTextures
{
public:
    FakeRenderTextures() { SetCameraRenderTextures(this); }
    ~FakeRenderTextures() override { SetCameraRenderTextures(nullptr); }
    FakeRenderTextures(const FakeRenderTextures&) = delete;
    FakeRenderTextures& operator=(const FakeRenderTextures&) = delete;

    // The surfaces live inside the map's nodes. Their addresses, which the getters below hand out,
    // stay valid while other textures are added and end when this entry is forgotten.
    struct Entry
    {
        int32_t width = 0;
        int32_t height = 0;
        RenderSurfaceBase color;
        RenderSurfaceBase depth;
    };
    void Add(Object& texture, int32_t width, int32_t height)
    {
        // Adding a texture a second time resizes its existing entry in place, so surface pointers
        // taken earlier remain good.
        Entry& entry = m_Entries[texture.GetInstanceID()];
        entry.width = entry.color.width = entry.depth.width = width;
        entry.height = entry.color.height = entry.depth.height = height;
        entry.color.colorSurface = 1;
    }
    void Forget(Object& texture) { m_Entries.erase(texture.GetInstanceID()); }
    std::vector<int32_t> notActive;

    Object* FindRenderTexture(int32_t instanceID) override
    {
        // An object that was not added, or was forgotten, yields null even if it is still alive.
        // This lets a test make a target vanish without destroying anything.
        return m_Entries.count(instanceID) != 0 ? PPtrToObject(instanceID) : nullptr;
    }
    void GetSize(Object& texture, bool, int32_t& width, int32_t& height) override
    {
        // The lookup throws std::out_of_range for a texture that was not added; the surface
        // getters do the same.
        const Entry& entry = m_Entries.at(texture.GetInstanceID());
        width = entry.width;
        height = entry.height;
    }
    bool UsesDynamicScaling(Object&) override { return false; }
    bool Create(Object&) override { return true; }
    RenderSurfaceBase* GetColorSurface(Object& texture) override { return &m_Entries.at(texture.GetInstanceID()).color; }
    RenderSurfaceBase* GetDepthSurface(Object& texture) override { return &m_Entries.at(texture.GetInstanceID()).depth; }
    void EnsureNotActive(Object& texture) override { notActive.push_back(texture.GetInstanceID()); }

private:
    std::map<int32_t, Entry> m_Entries;
};

// The reports of the test with the instance IDs they name.
class ReportLog
{
public:
    struct Report
    {
        std::string text;
        int mode;
        int instanceID;
    };
    ReportLog()
    {
        // The list is static and outlives each log, so reports of an earlier test have to be
        // dropped before observing starts.
        Reports().clear();
        SetLogObserver(&Observe);
    }
    ~ReportLog() { SetLogObserver(nullptr); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    const std::vector<Report>& Get() const { return Reports(); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        // A report counts once however often the text occurs in it.
        for (const Report& r : Reports())
            n += r.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    // The observer is a plain function pointer without an instance, so the reports need static
    // storage that Observe can reach.
    static std::vector<Report>& Reports()
    {
        static std::vector<Report> reports;
        return reports;
    }
    static void Observe(const core::string& fullText, int, const char*, int, int mode, int instanceID, int, const void*)
    {
        Reports().push_back(Report{fullText.c_str(), mode, instanceID});
    }
    // As a member, the capture begins before the observer is set and ends after it is removed.
    LogCapture m_Quiet;
};

// Game objects made by the test, destroyed with the fixture.
class CameraWorld : public testing::Test
{
protected:
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(o);
        m_Made.clear();
    }
    GameObject* MakeObject(const char* name, std::vector<std::string> classes = {"Transform"})
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, classes);
        m_Made.push_back(go->GetInstanceID());
        return go;
    }
    // A camera on an active game object at the origin looking along +z.
    Camera* MakeCamera(const char* name = "Camera")
    {
        return MakeObject(name, {"Transform", "Camera"})->QueryComponent<Camera>();
    }

    std::vector<int32_t> m_Made;
};

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Floats are compared with no tolerance: 0 equals -0, and a matrix holding a NaN does not even
// equal itself.
inline bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

inline void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}
} // namespace cameratest
