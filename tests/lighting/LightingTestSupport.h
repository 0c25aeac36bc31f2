#pragma once
// The lighting tests' world: the engine classes up to the lighting library, a recording device
// made the engine's main device for each test, and the global pass context, the render and
// lightmap settings entries of the manager table and the objects a test makes put back after it.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/GfxTestSupport.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "support/LogCapture.h"

namespace lightingtest
{
// Destroys the built-in texture objects (the set keeps their IDs until it is cleaned up).
void DestroyBuiltinTextureObjects();
// Destroys the built-in textures and makes new ones (a new white texture, with a new ID).
void RemakeBuiltinTextures();

// A manager of its own as a record, so the record helpers and the conformance harness apply.
template<class T>
struct ManagerView
{
    ManagerView() : manager(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~ManagerView() { DestroySingleObject(manager); }
    ManagerView(const ManagerView&) = delete;
    ManagerView& operator=(const ManagerView&) = delete;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { manager->Transfer(transfer); }
    T* manager;
};

class LightingWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template<class T>
    T* Make()
    {
        T* made = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(made);
        return made;
    }

    GfxDeviceRecording& Device() { return m_Device->Get(); }

private:
    std::unique_ptr<ScopedMainRecordingDevice> m_Device;
    ShaderPassContext m_SavedContext;
    std::vector<Object*> m_Objects;
};
} // namespace lightingtest
