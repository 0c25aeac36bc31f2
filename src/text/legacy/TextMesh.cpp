/*
 * Turns a text component's settings into a mesh and hands that mesh to the MeshRenderer beside it.
 * SetupRenderer connects mesh and material, while ApplyToMesh looks up a shared generator by key,
 * then copies its mesh, scaled and shifted, into the one owned here. The setters and public fields
 * only store values, so a change shows once ApplyToMesh runs. Calls that reach other objects can
 * end with this one destroyed, so code that goes on afterwards first checks the instance ID it
 * saved beforehand.
 */
#include "text/legacy/TextMesh.h"

#include <cmath>
#include <vector>

#include "core/math/Intersection.h"
#include "core/math/Matrix4x4f.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectTransfer.h"
#include "text/fonts/FontImpl.h"
#include "text/generator/TextMeshGenerator.h"
#include "text/legacy/LegacyText.h"

namespace TextRenderingPrivate
{
namespace
{
constexpr uint32_t kTextMeshHideFlags = 61;

MeshRenderer* RendererOf(const TextMesh& text)
{
    GameObject* go = text.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
}

// Running the setup again on this message lets a MeshRenderer that was added after the text still
// receive the mesh and, if its first slot is empty, the font's material.
void TextMeshDidAddComponent(Object* receiver, int, MessageData&) { static_cast<TextMesh*>(receiver)->SetupRenderer(); }

void TextMeshClassInitialize()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TextMesh>(), kDidAddComponent, &TextMeshDidAddComponent, nullptr);
}
} // namespace

void TextMesh::RegisterClass()
{
    RegisterObjectClass<TextMesh>(ObjectClassDescription{"TextMesh", "TextRenderingPrivate", kTextMeshClassID, false, false,
                                                         &TextMeshClassInitialize, nullptr, nullptr});
}

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode), m_Text(label) {}

TextMesh::~TextMesh() = default;

void TextMesh::MainThreadCleanup()
{
    // The raw pointer may outlive the mesh if something else destroyed it. It is used only when
    // the saved ID still resolves to the same object; GetMesh makes the same check.
    if (m_Mesh != nullptr && PPtrToObject(m_MeshID) == m_Mesh)
        DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    m_MeshID = 0;
    Super::MainThreadCleanup();
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    // The ID is read before SetupRenderer because it could not be read from a destroyed object
    // afterwards. An inactive object has already returned, without generating anything.
    const int32_t id = GetInstanceID();
    SetupRenderer();
    if (IsObjectAlive(id, this))
        ApplyToMesh();
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh != nullptr && PPtrToObject(m_MeshID) == m_Mesh)
        return m_Mesh;
    Mesh* mesh = Mesh::CreateMesh();
    mesh->Reset();
    // A mesh created from code does not pass through loading, so Reset and the awake call are made
    // here by hand before it is used.
    mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_Mesh = mesh;
    m_MeshID = mesh->GetInstanceID();
    return mesh;
}

TextRendering::Font* TextMesh::GetFont() const
{
    if (TextRendering::Font* font = DereferenceFont(m_Font.GetInstanceID()))
        return font;
    return TextRendering::GetDefaultFont();
}

void TextMesh::AssignMeshToRenderer()
{
    if (MeshRenderer* renderer = RendererOf(*this))
        renderer->SetSharedMesh(GetMesh()->GetInstanceID());
}

void TextMesh::SetupRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    MeshRenderer* renderer = RendererOf(*this);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(GetMesh()->GetInstanceID());
    // A material that resolves is kept, and a renderer with no material slots is left without one.
    if (renderer->GetMaterialCount() >= 1 && PPtrToObject(renderer->GetMaterial(0)) == nullptr)
        if (const TextRendering::Font* font = GetFont())
            renderer->SetMaterialAt(0, font->GetDefaultMaterialInstanceID());
}

void TextMesh::ApplyToMesh()
{
    const int32_t id = GetInstanceID();
    TextRendering::Font* font = GetFont();
    const std::u16string text = Utf8ToUtf16(m_Text);
    TextRendering::TextMeshKey key;
    key.text = text;
    key.font = font != nullptr ? &font->GetImpl() : nullptr;
    key.anchor = m_Anchor;
    key.alignment = m_Alignment;
    key.richText = m_RichText;
    // Layout is not snapped to pixels here, because the result is scaled into world units
    // afterwards.
    key.pixelCorrect = false;
    key.color = m_Color;
    key.fontSize = m_FontSize;
    key.wrapWidth = 0.0f;
    key.tabSize = m_TabSize;
    key.lineSpacing = m_LineSpacing;
    key.snapScale = 1.0f;
    key.fontStyle = m_FontStyle;
    TextRendering::TextMeshGenerator* generator = font != nullptr ? TextRendering::TextMeshGenerator::Get(key) : nullptr;
    // Generation may rebuild a font texture, which regenerates every text mesh (this one too).
    if (!IsObjectAlive(id, this))
        return;
    // The owned mesh is fetched only after generation, since a nested regeneration may already
    // have created it.
    Mesh* mesh = GetMesh();
    const float c = font != nullptr ? font->GetImpl().m_PixelScale * m_CharacterSize : 0.0f;
    const Mesh* source = generator != nullptr ? generator->GetMeshObject() : nullptr;
    if (source == nullptr || !std::isfinite(c))
    {
        // Nothing to show (or a size that is not finite): an empty mesh.
        mesh->Clear(false);
        mesh->SetLocalAABB(AABB());
        // The emptied mesh is still assigned, so the renderer shows nothing instead of the
        // previous text.
        AssignMeshToRenderer();
        return;
    }
    const float w = generator->GetBounds().width, h = generator->GetBounds().height;
    Vector2f offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    offset.x += AlignmentShift(generator->GetAlignment(), w, false);
    Matrix4x4f translate, scale, matrix;
    // The translation applies after the scale, so the layout offset has to be multiplied by c
    // itself: an offset of 20 with c = 0.1 moves the text 2 units. m_OffsetZ is already in the
    // mesh's final units and is not scaled.
    translate.SetTranslate(Vector3f(offset.x * c, offset.y * c, m_OffsetZ));
    // The negative y scale turns the layout's downward y into the scene's upward y.
    scale.SetScale(Vector3f(c, -c, c));
    MultiplyMatrices4x4(translate, scale, matrix);
    // The source belongs to the generator cache and may serve other texts with the same key, so it
    // is copied and never changed.
    mesh->CopyTransformed(*source, matrix);
    AABB bounds;
    TransformAABB(source->GetLocalAABB(), matrix, bounds);
    mesh->SetLocalAABB(bounds);
    AssignMeshToRenderer();
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", kMetaReferenceField);
    transfer.Transfer(m_RichText, "m_RichText");
    // The one-byte flag before this would leave the stream unaligned for the fields that follow.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color", kMetaHideInEditor);
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(TextMesh)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TextMesh)

void RegenerateAllTextMeshes()
{
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(TypeOf<TextMesh>(), meshes, false);
    // All IDs are collected before the first regeneration. ApplyToMesh can lead to objects being
    // destroyed, and reading an ID through such a pointer inside the second loop would touch freed
    // memory.
    std::vector<int32_t> ids;
    ids.reserve(meshes.size());
    for (Object* mesh : meshes)
        ids.push_back(mesh->GetInstanceID());
    for (size_t i = 0; i < meshes.size(); ++i)
        if (IsObjectAlive(ids[i], meshes[i]))
            static_cast<TextMesh*>(meshes[i])->ApplyToMesh();
}
} // namespace TextRenderingPrivate

namespace TextRendering
{
void FlushAndRegenerateTextMeshes()
{
    // The flush has to come first: otherwise ApplyToMesh would find the old cached meshes, whose
    // texture coordinates belong to the font texture before its rebuild.
    TextMeshGenerator::Flush();
    TextRenderingPrivate::RegenerateAllTextMeshes();
}
} // namespace TextRendering
