#pragma once
// The world of the Shader and Material tests: the shader run-time test device, a persistent
// manager and the built-in resource table, so that the error shader is the object registered
// under its built-in row; shaders made from parsed forms as a read would leave them.
#include <initializer_list>
#include <vector>

#include "ShaderRuntimeTestSupport.h"
#include "objects/base/Object.h"
#include "shaders/serialized/SerializedShader.h"

class Shader;

// One sub-shader with the passes.
SerializedShader MakeOneSubShaderSource(const char* name, std::initializer_list<SerializedPass> passes);
// A property of the parsed form (type 0 colour, 2 float, 4 texture).
SerializedProperty MakeShaderProperty(const char* name, int32_t type, float x = 0, float y = 0, float z = 0, float w = 0);

class ShaderObjectTest : public ShaderRuntimeTest
{
protected:
    explicit ShaderObjectTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x);
    ~ShaderObjectTest() override;

    // A shader holding the parsed form as a read leaves it, then awakened.
    Shader* MakeShader(const char* name, const SerializedShader& source, bool awake = true);
    // The error shader: an object under the built-in row, with one pass.
    Shader* MakeErrorShader();
    void Destroy(Object* object);

    std::vector<int32_t> m_Objects;
    bool m_OwnsPersistentManager = false;
};

// An engine object as a plain value for the transfer conformance harness: a new view owns a
// new, Reset object of the class; a view of an existing object leaves it alone.
template<class T>
struct ObjectView
{
    ObjectView() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))), owned(true)
    {
        object->Reset();
    }
    explicit ObjectView(T* existing) : object(existing), owned(false) {}
    ~ObjectView()
    {
        if (owned)
            DestroySingleObject(object);
    }
    ObjectView(const ObjectView&) = delete;
    ObjectView& operator=(const ObjectView&) = delete;

    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }

    T* object;
    bool owned;
};
