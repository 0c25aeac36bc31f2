#pragma once
// Drawing the sky of a camera that clears with it: six textured faces of a cube, one shader
// pass per face, when the shader has exactly six passes; otherwise a sky sphere refined near
// the horizon, once per sky-drawing pass. Both meshes sit at the camera, scaled to ten times
// its far plane, under a projection whose far plane is at infinity; the sun's colour and
// direction go to the shader.
#include <cstdint>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

class Camera;
class Material;
struct SharedLightData;

struct SkyboxCubeVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "a cube vertex is 24 bytes");

struct SkyboxSphereVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector3f uv;
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "a sphere vertex is 28 bytes");

inline constexpr int32_t kSkyboxCubeVertexCount = 36;

// Faces +Z, -Z, +X, -X, +Y, -Y, six vertices each.
void BuildSkyboxCubeVertices(SkyboxCubeVertex out[kSkyboxCubeVertexCount]);
// The sphere's triangles, three positions each: an octahedron subdivided three times, then
// triangles near the horizon split again at |y| thresholds 0.5 and 0.25.
void BuildSkySphereTriangles(std::vector<Vector3f>& positions);

// The projection the sky draws with: the camera's (an orthographic camera: the identity) with
// its near plane at a hundredth of the camera's and its far plane at infinity.
Matrix4x4f MakeSkyboxProjection(bool orthographic, const Matrix4x4f& cameraProjection, float nearClip, float depthEpsilonFactor);
// "_LightColor0" and "_WorldSpaceLightPos0" for the sun (none: black, (0, 0, -1, 0)); also
// black while a reflection probe is captured.
void GetSkyboxSunValues(const SharedLightData* sun, Vector4f& color, Vector4f& direction);

// Where the sky is drawn from: the camera's position, far clip distance and the projection
// from MakeSkyboxProjection.
struct SkyView
{
    Vector3f position{0, 0, 0};
    float farClip = 1000.0f;
    Matrix4x4f projection = Matrix4x4f::identity;
};
// The camera's sky view: its position and far clip distance, and MakeSkyboxProjection of its
// projection with the device's depth-epsilon factor.
SkyView MakeCameraSkyView(const Camera& camera);

class SubShader;
// Sets a pass of the sky's shader; the pass's channels, negative when it cannot be set.
typedef int32_t (*SkyPassSetter)(int32_t pass, void* userData);

// The draws of one sky: the cube's faces when the sub-shader has six passes, else the sphere
// once per sky-drawing pass. The device's matrices are put back afterwards.
void DrawSky(const SubShader& subShader, SkyPassSetter setPass, void* userData, const SkyView& view);
// One face of the six-sided sky's cube (+Z, -Z, +X, -X, +Y, -Y) or the sky sphere, drawn with
// the device's current matrices and the pass already set (its channels; negative: nothing).
void DrawSkyboxFace(int32_t face, int32_t channels);
void DrawSkySphere(int32_t channels);
// Whether the sphere is drawn with a pass: no light mode, or always, vertex or forward base.
class ShaderPass;
bool DrawsSkySpherePass(const ShaderPass& pass);
// The brightest directional light of the registry: the sky's sun.
const SharedLightData* FindSkySun();
void RenderSkybox(Material& material, Camera& camera);
// Frees both meshes (the graphics cleanup).
void ReleaseSkyboxGeometry();
