/*
 * Drives class registration from one constant table, kBuildClasses, in which each row pairs a
 * class name with a function that takes no arguments and registers that class.
 * RegisterBuildClasses registers the non-object runtime types and then calls the rows' functions
 * from top to bottom; GetBuildClassList hands out the same rows for reading and runs none of them.
 * Most rows point at a class's own RegisterClass, while a few, such as the Shader, Sprite and
 * RenderTexture rows, point at a function that covers a companion class too. The table is constant
 * and this code keeps no record of whether registration has run.
 */
#include "scripting/bindings/BuildClassList.h"

#include "animation/animator/Animator.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/AnimatorController.h"
#include "animation/legacy/Animation.h"
#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioBehaviour.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sources/AudioSource.h"
#include "camera/camera/Camera.h"
#include "camera/flares/FlareLayer.h"
#include "camera/gui/GUIElement.h"
#include "camera/gui/GUILayer.h"
#include "camera/gui/GUITexture.h"
#include "camera/settings/GraphicsSettings.h"
#include "files/preload/PreloadData.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/rendertextures/CustomRenderTexture.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteMask.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture3D.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/base/NamedObject.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/Component.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "online/analytics/TolvaConnectSettings.h"
#include "online/cloud/CloudWebServicesManager.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/masterserver/MasterServerInterface.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/joints/AnchoredJoint2D.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include "physics2d/joints/Joint2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"
#include "player/input/InputManager.h"
#include "player/resources/ResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/textasset/TextAsset.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "shaders/variants/ShaderVariantCollection.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasRenderer.h"
#include "text/fonts/Font.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/TextMesh.h"

namespace
{
// The build's order; Object itself belongs to the object model.
constexpr BuildClassEntry kBuildClasses[] = {
    {"Behaviour", &Behaviour::RegisterClass},
    {"Tolva::Component", &Tolva::Component::RegisterClass},
    {"EditorExtension", &EditorExtension::RegisterClass},
    {"Camera", &Camera::RegisterClass},
    {"GameObject", &GameObject::RegisterClass},
    {"Renderer", &Renderer::RegisterClass},
    {"GUIElement", &GUIElement::RegisterClass},
    {"GUITexture", &GUITexture::RegisterClass},
    {"GUILayer", &GUILayer::RegisterClass},
    {"MonoBehaviour", &MonoBehaviour::RegisterClass},
    // Shader variant collections (a class of this engine's own) come with shaders.
    {"Shader", &RegisterShaderClassWithCollections},
    {"NamedObject", &NamedObject::RegisterClass},
    {"Material", &Material::RegisterClass},
    // The sprite atlas class (made by code only, not a class of stored data) comes with it.
    {"Sprite", &RegisterSpriteClasses},
    {"SpriteRenderer", &SpriteRenderer::RegisterClass},
    {"ProceduralMaterial", &RegisterProceduralMaterialClasses},
    {"TextAsset", &TextAsset::RegisterClass},
    {"Texture", &Texture::RegisterClass},
    {"Texture2D", &Texture2D::RegisterClass},
    // The custom render texture class (made by code only, not a class of stored data) comes with it.
    {"RenderTexture", &RegisterRenderTextureClasses},
    {"Transform", &Transform::RegisterClass},
    {"UI::RectTransform", &RectTransform::RegisterClass},
    {"MeshFilter", &MeshFilter::RegisterClass},
    {"Mesh", &Mesh::RegisterClass},
    {"Rigidbody", &Rigidbody::RegisterClass},
    {"Collider", &Collider::RegisterClass},
    {"BoxCollider", &BoxCollider::RegisterClass},
    {"SphereCollider", &SphereCollider::RegisterClass},
    {"MeshCollider", &MeshCollider::RegisterClass},
    {"CapsuleCollider", &CapsuleCollider::RegisterClass},
    {"CharacterController", &CharacterController::RegisterClass},
    {"Animator", &Animator::RegisterClass},
    {"RuntimeAnimatorController", &RuntimeAnimatorController::RegisterClass},
    {"TextRenderingPrivate::GUIText", &TextRenderingPrivate::GUIText::RegisterClass},
    {"TextRendering::Font", &TextRendering::Font::RegisterClass},
    {"UI::Canvas", &UI::Canvas::RegisterClass},
    {"UI::CanvasGroup", &UI::CanvasGroup::RegisterClass},
    {"UI::CanvasRenderer", &UI::CanvasRenderer::RegisterClass},
    {"AudioClip", &AudioClip::RegisterClass},
    {"SampleClip", &SampleClip::RegisterClass},
    {"AudioListener", &AudioListener::RegisterClass},
    {"AudioBehaviour", &AudioBehaviour::RegisterClass},
    {"AudioSource", &AudioSource::RegisterClass},
    {"AudioMixer", &AudioMixer::RegisterClass},
    {"AudioMixerSnapshot", &AudioMixerSnapshot::RegisterClass},
    {"Rigidbody2D", &Rigidbody2D::RegisterClass},
    {"Collider2D", &Collider2D::RegisterClass},
    {"PolygonCollider2D", &PolygonCollider2D::RegisterClass},
    {"BoxCollider2D", &BoxCollider2D::RegisterClass},
    {"Joint2D", &Joint2D::RegisterClass},
    {"DistanceJoint2D", &DistanceJoint2D::RegisterClass},
    {"AnchoredJoint2D", &AnchoredJoint2D::RegisterClass},
    {"EdgeCollider2D", &EdgeCollider2D::RegisterClass},
    {"PhysicsMaterial2D", &PhysicsMaterial2D::RegisterClass},
    {"PreloadData", &PreloadData::RegisterClass},
    {"Cubemap", &Cubemap::RegisterClass},
    {"Texture3D", &Texture3D::RegisterClass},
    // The cube-array class (made by code only, not a class of stored data) comes with it.
    {"Texture2DArray", &RegisterTextureArrayClasses},
    {"MeshRenderer", &MeshRenderer::RegisterClass},
    {"LowerResBlitTexture", &LowerResBlitTexture::RegisterClass},
    {"BuildSettings", &BuildSettings::RegisterClass},
    {"GlobalGameManager", &GlobalGameManager::RegisterClass},
    {"GameManager", &GameManager::RegisterClass},
    {"DelayedCallManager", &DelayedCallManager::RegisterClass},
    {"GraphicsSettings", &GraphicsSettings::RegisterClass},
    {"InputManager", &InputManager::RegisterClass},
    {"PlayerSettings", &PlayerSettings::RegisterClass},
    {"ResourceManager", &ResourceManager::RegisterClass},
    {"RuntimeInitializeOnLoadManager", &RuntimeInitializeOnLoadManager::RegisterClass},
    {"ScriptMapper", &ScriptMapper::RegisterClass},
    {"TagManager", &TagManager::RegisterClass},
    {"TimeManager", &TimeManager::RegisterClass},
    {"QualitySettings", &QualitySettings::RegisterClass},
    {"MonoManager", &MonoManager::RegisterClass},
    {"MasterServerInterface", &MasterServerInterface::RegisterClass},
    // The network view component (a class of this engine's own) comes with the manager.
    {"NetworkManager", &RegisterNetworkManagerClasses},
    {"MonoScript", &MonoScript::RegisterClass},
    {"PhysicsManager", &PhysicsManager::RegisterClass},
    {"TolvaConnectSettings", &TolvaConnectSettings::RegisterClass},
    {"CloudWebServicesManager", &CloudWebServicesManager::RegisterClass},
    {"AudioManager", &AudioManager::RegisterClass},
    {"Physics2DSettings", &Physics2DSettings::RegisterClass},
    {"AnimatorController", &AnimatorController::RegisterClass},
    {"FlareLayer", &FlareLayer::RegisterClass},
    {"LightProbes", &LightProbes::RegisterClass},
    {"RenderSettings", &RenderSettings::RegisterClass},
    {"LevelGameManager", &LevelGameManager::RegisterClass},
    {"LightmapSettings", &LightmapSettings::RegisterClass},
    {"AnimationClip", &AnimationClip::RegisterClass},
    {"Motion", &Motion::RegisterClass},
    {"AudioMixerGroup", &AudioMixerGroup::RegisterClass},
    {"CircleCollider2D", &CircleCollider2D::RegisterClass},
    {"TextRenderingPrivate::TextMesh", &TextRenderingPrivate::TextMesh::RegisterClass},
    {"Animation", &Animation::RegisterClass},
    {"Effector2D", &Effector2D::RegisterClass},
    {"AreaEffector2D", &AreaEffector2D::RegisterClass},
    {"SpriteMask", &SpriteMask::RegisterClass},
};
} // namespace

// Returns a view of the table itself, not a copy, so nothing is allocated and the span stays valid
// for the whole run of the program. The table is constexpr, so it is filled in before any dynamic
// initialisation, and another file's static initialiser can already read it. The length counts
// rows, not registered classes: the Shader row is one entry although its function also brings the
// variant collections, and the types from RegisterNonObjectRuntimeTypes have no row at all. Code
// that looks up a companion class by name in this span will therefore not find a row for it.
std::span<const BuildClassEntry> GetBuildClassList() { return kBuildClasses; }

// Runs both registration steps to the end and returns nothing, so a caller learns of no failure
// through this function. There is no guard for a repeated call: a second run would call
// RegisterNonObjectRuntimeTypes and every row's function again, which is why start-up has to call
// it once. A class is added by giving it a row in the table and including its header; the loop
// picks it up without a change here. A companion class that shares a row is registered inside that
// row's function, so it needs no row of its own.
void RegisterBuildClasses()
{
    // This step stands outside the table, so it has to be called by name here and comes before the
    // first engine class. Walking GetBuildClassList and calling its functions is therefore not a
    // replacement for this function: the non-object types would be left out. Keep the call above
    // the loop, since the start-up order puts these types ahead of the engine classes, and a
    // registration function in the table may count on finding them already present.
    RegisterNonObjectRuntimeTypes();
    // Rows run in the order they are written, so moving a row changes the registration order. The
    // first three calls are for Behaviour, Tolva::Component and EditorExtension; the tenth is
    // MonoBehaviour, and the eleventh is RegisterShaderClassWithCollections in place of a plain
    // RegisterClass. The name field is not read here, so a misspelt name changes what readers of
    // the list see but not what is registered. The function pointer is called without a null test:
    // a new row that leaves it out would still compile, hold a null pointer and make this call
    // undefined.
    for (const BuildClassEntry& entry : kBuildClasses)
        entry.registerClass();
}
