/*
 * Moves the parsed shader form between memory and files, with one routine per record for all back
 * ends; compile-time flags of the back end pick the branches. SerializedShader::Transfer is the
 * root and descends through sub-shaders and passes to render state, programs and tags. The order
 * of the calls is the field order of the stored form, so reordering them changes the layout.
 * Registry IDs become texts on writing and are looked up again on reading. Parameter and keyword
 * names go through a table in each pass, numbered before its records are written and resolved
 * after they are read.
 */
#include "shaders/serialized/SerializedShader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "gfx/shaderprops/FastPropertyName.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "shaders/serialized/SerializedTransferHelpers.h"

namespace
{
// A property name ID stored as the property's name ("<noninit>" for none).
template<class TransferFunction>
void TransferShaderPropertyName(TransferFunction& transfer, int32_t& id, const char* name)
{
    // Remapping is about object references, and a property name is none, so no text is built for
    // it.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    // The text starts as the current ID's name, so a read that leaves the text alone looks the
    // same name up again.
    core::string text(FastPropertyName::GetName(id), kMemTempAlloc);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::kIsReading)
    {
        // Only the text is stored, so the ID found here may differ from the one the property had
        // when the file was written.
        FastPropertyName property;
        property.Init(text.c_str());
        id = property.index;
    }
}

// Lists of pairs rather than maps, so entries can be ordered before a write, and repeated keys can
// be settled by the caller after a read.
typedef std::vector<std::pair<core::string, core::string>> TagNamePairs;
typedef std::vector<std::pair<core::string, int32_t>> NameIndexPairs;

// The names of the render targets' blend states, "rtBlend0" to "rtBlend7".
const char* RenderTargetBlendName(int index)
{
    // Twelve bytes hold "rtBlend7" and its terminator, which take nine. The array is static so
    // that the returned pointers stay valid after the call.
    static char names[kShaderRenderTargetBlendStates][12];
    // The initialiser of a local static runs once, even if several threads arrive together, so
    // later calls find the names ready. Valid indices are 0 to 7.
    static const bool made = [] {
        for (int i = 0; i < kShaderRenderTargetBlendStates; ++i)
            snprintf(names[i], sizeof(names[i]), "rtBlend%d", i);
        return true;
    }();
    (void)made;
    return names[index];
}
} // namespace

// Both fields are stored for fixed and property-driven values alike; a fixed value carries the
// text that stands for ID -1.
template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(val, "val");
    TransferShaderPropertyName(transfer, name, "name");
}

// Each component is a complete float value with a property name of its own, and the vector adds
// one for the whole, so five names are stored per vector.
template<class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferShaderPropertyName(transfer, name, "name");
}

// The version 1 branch of SerializedShaderState::Transfer spells out the same seven field names
// for old files, so a rename here does not carry over to it.
template<class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template<class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

// Sorting by name makes the stored order independent of the tag IDs, so equal tags give equal
// output whatever order the IDs were handed out in.
template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemapping)
        return;
    TagNamePairs pairs;
    if constexpr (TransferFunction::kIsWriting)
    {
        for (const ShaderTagMap::value_type& tag : tags)
            pairs.emplace_back(GetShaderTagName(tag.first), GetShaderTagName(tag.second));
        // std::unique drops only neighbouring duplicates, so the sort has to come first. Both
        // compare keys alone: entries with different values under one name still count as
        // duplicates.
        std::sort(pairs.begin(), pairs.end(), [](const TagNamePairs::value_type& a, const TagNamePairs::value_type& b) {
            return a.first < b.first;
        });
        // Two IDs never share a name, but an unnamed ID reads "<unknown tag>": keep one.
        pairs.erase(std::unique(pairs.begin(), pairs.end(),
                                [](const TagNamePairs::value_type& a, const TagNamePairs::value_type& b) { return a.first == b.first; }),
                    pairs.end());
    }
    TransferAsMap(transfer, pairs, "tags");
    if constexpr (TransferFunction::kIsReading)
    {
        // A converting read that found no stored map leaves the tags as they were.
        if (TransferFunction::kIsConverting && !transfer.DidReadLastTransfer())
            return;
        // A repeated key keeps its first value; entries already held under other keys stay.
        ShaderTagMap read;
        // If the file holds (A, 1) and (A, 2) while tags holds A and B, insert ignores the second
        // A, the assignment below sets A to 1, and B stays.
        for (const TagNamePairs::value_type& pair : pairs)
            read.insert(std::make_pair(GetShaderTagID(pair.first), GetShaderTagID(pair.second)));
        for (const ShaderTagMap::value_type& tag : read)
            tags[tag.first] = tag.second;
    }
}

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    // All eight states are stored whatever rtSeparateBlend says, each as a field with its own name
    // rather than as elements of an array.
    for (int i = 0; i < kShaderRenderTargetBlendStates; ++i)
        transfer.Transfer(rtBlend[i], RenderTargetBlendName(i));
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // The bool before this leaves the stream off its boundary, so it is aligned before the next
    // values. The bool at the end of the record gets the same treatment.
    transfer.Align();
    if (transfer.IsOldVersion(1))
    {
        // One blend state in the state's own fields: it is render target 0's.
        transfer.Transfer(rtBlend[0].srcBlend, "srcBlend");
        transfer.Transfer(rtBlend[0].destBlend, "destBlend");
        transfer.Transfer(rtBlend[0].srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(rtBlend[0].destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(rtBlend[0].blendOp, "blendOp");
        transfer.Transfer(rtBlend[0].blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(rtBlend[0].colMask, "colMask");
        // With a single stored blend state there is nothing separate to apply, so the flag is
        // forced off instead of keeping what the object held.
        rtSeparateBlend = false;
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    // The pass and the sub-shader store tag maps under this same field name. They do not clash,
    // because each is a field of a different record.
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Has to run before anything is transferred: it fills the name table, and also the name and
    // keyword indices inside the programs written further down. Writing a pass therefore changes
    // the object in memory.
    if constexpr (TransferFunction::kIsWriting)
        BuildNameIndices();

    // The name table comes first in files.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        NameIndexPairs pairs;
        if constexpr (TransferFunction::kIsWriting)
        {
            // The map iterates by name, so the table is stored in name order, not in index order.
            for (const std::pair<const core::string, int32_t>& entry : m_NameIndices)
                pairs.emplace_back(entry.first, entry.second);
        }
        TransferAsMap(transfer, pairs, "m_NameIndices");
        if constexpr (TransferFunction::kIsReading)
        {
            // Cleared first, because insert would not replace the index of a name still held from
            // before. For the same reason the first entry wins when a file repeats a name.
            m_NameIndices.clear();
            for (const NameIndexPairs::value_type& pair : pairs)
                m_NameIndices.insert(pair);
        }
    }
    TransferAs<int32_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // A stage's number is both its array slot and its bit in the mask: vertex is slot 1 with bit
    // value 2, fragment slot 2 with bit value 4, so a mask of 6 marks both. These five fields are
    // transferred whatever the mask says.
    transfer.Transfer(programs[1], "progVertex");
    transfer.Transfer(programs[2], "progFragment");
    transfer.Transfer(programs[3], "progGeometry");
    transfer.Transfer(programs[4], "progHull");
    transfer.Transfer(programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");

    // Needs both the table and the programs' indices, so it can run only once everything above has
    // been read.
    if constexpr (TransferFunction::kIsReading)
        ResolveNameIndices();
}

namespace
{
// Every named record of a sub-program in the name table's order (its keywords excluded).
template<class Visit>
void ForEachNamedParameter(SerializedSubProgram& sub, Visit visit)
{
    // BuildNameIndices numbers names in the order of these loops, so a change here alters the
    // indices of newly written files. Files already written still resolve, because each pass
    // stores its table. The visitor gets references: writing sets the index, reading sets the
    // name.
    for (VectorParameter& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& cb : sub.m_ConstantBuffers)
        visit(cb.m_Name, cb.m_NameIndex);
    // A second pass over the buffers, so that all buffer names come before any contents. For
    // buffers A and B the order is A, B, then A's vectors, matrices, structs and struct members,
    // then B's.
    for (ConstantBuffer& cb : sub.m_ConstantBuffers)
    {
        for (VectorParameter& p : cb.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : cb.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
        for (StructParameter& s : cb.m_StructParams)
            visit(s.m_Name, s.m_NameIndex);
        for (StructParameter& s : cb.m_StructParams)
        {
            for (VectorParameter& p : s.m_VectorMembers)
                visit(p.m_Name, p.m_NameIndex);
            for (MatrixParameter& p : s.m_MatrixMembers)
                visit(p.m_Name, p.m_NameIndex);
        }
    }
    for (BufferBinding& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}

// The sub-programs of every stage, or of the stages whose bit is set in the program mask.
template<class Visit>
void ForEachSubProgram(SerializedPass& pass, bool maskedOnly, Visit visit)
{
    for (int stage = 0; stage < kShaderProgramStageCount; ++stage)
    {
        if (maskedOnly && (pass.m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : pass.programs[stage].m_SubPrograms)
            visit(sub);
    }
}
} // namespace

void SerializedPass::BuildNameIndices()
{
    // Entries left from an earlier run would keep their numbers and store names that the
    // sub-programs may no longer use.
    m_NameIndices.clear();
    auto indexOf = [this](const core::string& name) {
        // The next number is the size of the map, taken before the insertion. For a known name
        // insert changes nothing and returns the existing entry, so the names P, Q, P give 0, 1, 0
        // and the numbers have no gaps.
        return m_NameIndices.insert(std::make_pair(name, int32_t(m_NameIndices.size()))).first->second;
    };
    ForEachSubProgram(*this, true, [&](SerializedSubProgram& sub) {
        ForEachNamedParameter(sub, [&](core::string& name, int32_t& index) { index = indexOf(name); });
        // Keywords share the numbering of the parameters, so a keyword spelled like a parameter
        // gets the same index. The list is rebuilt from the keyword set in ascending keyword
        // order.
        sub.m_KeywordIndices.clear();
        for (int32_t keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
        {
            if (sub.m_KeywordSet.IsEnabled(keyword))
                sub.m_KeywordIndices.push_back(uint16_t(indexOf(core::string(GetKeywordName(keyword), kMemTempAlloc))));
        }
    });
}

void SerializedPass::ResolveNameIndices()
{
    // The reverse of the stored table. It points to the keys inside m_NameIndices instead of
    // copying them, so that map must keep its entries until this function ends. If two names share
    // an index, the one that sorts first is kept.
    std::unordered_map<int32_t, const core::string*> names;
    names.reserve(m_NameIndices.size());
    for (const std::pair<const core::string, int32_t>& entry : m_NameIndices)
        names.insert(std::make_pair(entry.second, &entry.first));
    // Every stage's records resolve, also those of stages outside the mask.
    ForEachSubProgram(*this, false, [&](SerializedSubProgram& sub) {
        ForEachNamedParameter(sub, [&](core::string& name, int32_t& index) {
            // An index of -1 means the record has no entry in the table. Its name stays as it is,
            // as does that of a record whose index the table lacks.
            if (index == -1)
                return;
            auto found = names.find(index);
            if (found != names.end())
                name = *found->second;
        });
        // Starting from an empty set leaves only the stored keywords enabled. They are looked up
        // by text, which registers those not yet known here; an index without a table entry is
        // passed over.
        sub.m_KeywordSet = ShaderKeywordSet();
        for (uint16_t keywordIndex : sub.m_KeywordIndices)
        {
            auto found = names.find(int32_t(keywordIndex));
            if (found != names.end())
                sub.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword(found->second->c_str()));
        }
    });
}

template<class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template<class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    TransferAligned(transfer, m_Attributes, "m_Attributes");
    TransferAs<int32_t>(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // Four separate fields whose names contain the brackets literally; transferring the array as a
    // whole would change the stored layout.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template<class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    TransferAligned(transfer, m_Props, "m_Props");
}

template<class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    // Each pass brings its own name table, so a name index has no meaning outside the pass it was
    // read with.
    TransferAligned(transfer, m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template<class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template<class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    // The parsed form holds no object references.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    TransferAligned(transfer, m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    TransferAligned(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}

// The template bodies exist only in this source, so other sources can link only to the
// instantiations made here. A new record needs a line in the list below, a new back end a line in
// this macro.
#define TOLVA_INSTANTIATE_SHADER_FORM_RECORD(TYPE)             \
    template void TYPE::Transfer(TransferStreamWriter&);       \
    template void TYPE::Transfer(TransferStreamReader&);       \
    template void TYPE::Transfer(TransferPPtrRemapper&);       \
    template void TYPE::Transfer(TransferTypeTreeBuilder&);    \
    template void TYPE::Transfer(TransferConvertingReader&);

// The remapper is instantiated for these records too, although the root returns at once for it.
// Their bodies must therefore compile for it, and some test kIsRemapping themselves.
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShaderFloatValue)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShaderVectorValue)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShaderRTBlendState)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedStencilOp)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedTagMap)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShaderState)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedPass)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedTextureProperty)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedProperty)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedProperties)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedSubShader)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShaderDependency)
TOLVA_INSTANTIATE_SHADER_FORM_RECORD(SerializedShader)
#undef TOLVA_INSTANTIATE_SHADER_FORM_RECORD
