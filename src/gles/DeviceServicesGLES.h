#pragma once
// What the buffer, constant and binding code asks of the GL device. The device implements it;
// tests give a fake.
#include <cstdint>

class BufferGLES;

class DeviceServicesGLES
{
public:
    virtual ~DeviceServicesGLES() = default;
    // The device's map of compute buffers by buffer ID.
    virtual void AddComputeBuffer(uint32_t bufferID, BufferGLES* buffer) = 0;
    virtual void RemoveComputeBuffer(uint32_t bufferID) = 0;
    // Gives a buffer ID back to the device.
    virtual void FreeBufferID(uint32_t bufferID) = 0;
    // Clears the device's shared counter slot when it still names the buffer.
    virtual void ReleaseCounterSlot(int32_t slot, const BufferGLES* buffer) = 0;
    // Deletes a texture the device made (a texture-buffer view), by texture ID.
    virtual void DeleteTexture(uint32_t textureID) = 0;
    // A buffer of at least vertexCount 16-byte elements of default channel values, and its
    // stride; null when there is none.
    virtual BufferGLES* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t& stride) = 0;
};
