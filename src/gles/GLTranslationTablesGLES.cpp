/*
 * Converts the small integer codes used for formats, blending, stencil, sampling and texture
 * dimensions into GL enums, and some GL enums back into codes. Fixed mappings live in constant
 * arrays read by free functions, which need no setup. Mappings that depend on the context live in
 * GLTranslationTablesGLES, whose Build picks enums from the capabilities and the level, so it has
 * to run before those tables are read. Graphics format numbers tie the parts together: they are
 * row numbers in the table Build fills, results of the reverse lookup, and the values held in the
 * render texture table.
 */
#include "gles/GLTranslationTablesGLES.h"

#include <algorithm>

#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLEnumsGLES.h"

namespace
{
using namespace glenum;

// Indexed by dimension minus 2, so dimension 4 reads index 2, the cube map. GetTextureDimension
// searches the same array backwards, and the rows of kSamplerTypes follow the same order, so the
// two must change together.
const uint32_t kDimensionTargets[6] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};

// Per dimension 2 to 7, its sampler types; a row ends at its first 0.
const uint32_t kSamplerTypes[6][7] = {
    {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_SAMPLER_2D_MULTISAMPLE, GL_INT_SAMPLER_2D, GL_INT_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D,
     GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE},
    {GL_SAMPLER_3D, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D},
    {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE},
    {GL_SAMPLER_2D_ARRAY},
    {GL_SAMPLER_CUBE_MAP_ARRAY},
    {GL_SAMPLER_BUFFER, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER},
};

// Codes 0 and 8 both give GL_ALWAYS, so a zeroed state lets every fragment pass the test.
const uint32_t kCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// GL_ZERO has the value 0, so operation 1 returns the same number as an index out of range.
const uint32_t kStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// The order is the code's own, not GL's: 5 is GL_SRC_ALPHA and its complement is 10, not 6.
const uint32_t kBlendFactors[11] = {GL_ZERO,      GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
// Positions carry meaning: 0 to 4 are the basic equations with min and max at 3 and 4, 5 to 20 the
// logic operations, 21 to 35 the advanced equations. TranslateBlendStateGLES tests these index
// ranges directly, so an insertion here must be matched there.
const uint32_t kBlendOps[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kClear, kSet, kCopy, kCopyInverted, kNoop, kInvert, kAnd, kNand, kOr, kNor, kXor, kEquiv, kAndReverse, kAndInverted, kOrReverse, kOrInverted,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR,
    GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// Topology 2 has no GL mode and yields 0. GL_POINTS is also 0, so a caller that must refuse
// topology 2 has to test the code, not the result.
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
// These are bit masks, so entry 3 copies colour and depth in one blit. GL accepts only nearest
// filtering once depth or stencil is included.
const uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// Colour attachment n sits at index n + 3: index 3 is attachment 0 and index 10 is attachment 7.
const uint32_t kReadBuffers[11] = {GL_NONE, GL_NONE, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                                   GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
// Mode 3 is not part of core ES and needs an extension there; the lookup does not check for it.
const uint32_t kWrapModes[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, kMirrorClampToEdge};
// Magnification never uses mipmaps in GL, so trilinear has no mode of its own here and shares
// GL_LINEAR.
const uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// Trilinear filtering without mipmaps filters linearly, as magnification does.
const uint32_t kMinFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// Filter 1 still picks one nearest mip level; only filter 2 blends between two. These modes make a
// texture without a complete mip chain incomplete, hence the separate table above.
const uint32_t kMinFiltersMipmapped[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const uint32_t kSwizzleChannels[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
// Column 0 is the linear graphics format and column 1 the sRGB one, with 0 where there is no sRGB
// variant. Render texture format 25 gives row 6 (GL_RG8) or row 2 (GL_SRG8_EXT).
const uint32_t kRenderTextureFormats[28][2] = {
    {8, 4},   {143, 0}, {48, 0}, {144, 0}, {53, 0}, {55, 0}, {54, 0}, {141, 0}, {56, 0}, {142, 0}, {24, 0}, {52, 0}, {50, 0},  {46, 0},
    {49, 0},  {45, 0},  {5, 0},  {44, 0},  {42, 0}, {41, 0}, {66, 64}, {145, 0}, {60, 0}, {22, 0},  {32, 0}, {6, 2},  {83, 82}, {81, 80}};

// Taking the array by reference lets the compiler deduce N, so the bound follows the table when
// entries are added. Index 8 of the nine compare functions is valid; 9 and -1 both give 0.
template <size_t N>
uint32_t Lookup(const uint32_t (&table)[N], int32_t index)
{
    return index >= 0 && size_t(index) < N ? table[index] : 0;
}

// Keeps the vector sorted by key with one entry per key, which FindSorted's binary search depends
// on. A repeated key overwrites the old value instead of adding a second pair. Inserting shifts
// later elements, which is cheap for the few keys stored.
void InsertSorted(std::vector<std::pair<uint32_t, int32_t>>& map, uint32_t key, int32_t value)
{
    auto it = std::lower_bound(map.begin(), map.end(), key, [](const std::pair<uint32_t, int32_t>& e, uint32_t k) { return e.first < k; });
    // The end test has to come first, since a key larger than all others gives an iterator that
    // cannot be dereferenced.
    if (it != map.end() && it->first == key)
        it->second = value;
    else
        map.insert(it, {key, value});
}
} // namespace

// Fills the format, sampler, vertex, label and framebuffer tables from the capabilities and can be
// run again, because each is reset or overwritten. It leaves m_ExtraTargets and m_TargetDimensions
// alone. A filled row is no proof of support: ASTC rows, for instance, are written whatever the
// driver offers.
void GLTranslationTablesGLES::Build(const GraphicsCaps& caps, int32_t level)
{
    const GLESCaps& gles = caps.gles;
    // The flag shared by most rows; it becomes 0 for all of them when the context has no texture
    // storage.
    const uint32_t S = gles.hasTextureStorage ? uint32_t(kGLFormatUseTexStorage) : 0u;
    // glTexStorage accepts only sized internal formats, so having it forces sized enums even at
    // level 1. Level 1 without it gets unsized ones, because ES 2 wants the internal format to
    // equal the external format.
    const bool sized = level >= 2 || gles.hasTextureStorage;
    // With swizzling, alpha-only data can be kept in a red texture and BGRA rows can use RGBA
    // enums.
    const bool swz = gles.hasTextureSwizzle;
    // The OES extension and core GL give half float different enum values, so each level needs its
    // own.
    const uint32_t halfType = level == 1 ? kHalfFloatOES : GL_HALF_FLOAT;

    GLFormatDescGLES* f = m_Formats;
    // Rows that nothing below assigns, such as 0 and 58, keep this default, and a second Build
    // starts without leftovers.
    for (int i = 0; i < kGraphicsFormatCount; ++i)
        f[i] = GLFormatDescGLES();
    auto set = [&](int row, uint32_t internal, uint32_t external, uint32_t type, uint32_t flags) { f[row] = {internal, external, type, flags}; };
    // Fills four consecutive rows for one to four channels sharing one component type. With first
    // = 45 the rows are 45 R16F, 46 RG16F, 47 RGB16F and 48 RGBA16F.
    auto setFour = [&](int first, const uint32_t (&internal)[4], const uint32_t (&external)[4], uint32_t type) {
        for (int i = 0; i < 4; ++i)
            set(first + i, internal[i], external[i], type, S);
    };
    const uint32_t plain[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    // GL rejects an upload to an integer internal format unless the external format is one of the
    // _INTEGER enums, so these rows cannot share the plain list.
    const uint32_t integer[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};

    set(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE, S);
    set(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE, S);
    // When sRGB comes from the ES 2 extension, the external format must be the sRGB enum as well;
    // sized formats take ordinary GL_RGB data.
    const GLFormatDescGLES srgb = {sized ? GL_SRGB8 : kSRGB, caps.hasSRGB && !sized ? kSRGB : GL_RGB, GL_UNSIGNED_BYTE, S};
    f[3] = f[63] = srgb;
    set(4, sized ? GL_SRGB8_ALPHA8 : kSRGBAlpha, caps.hasSRGB && !sized ? kSRGBAlpha : GL_RGBA, GL_UNSIGNED_BYTE, S);
    setFour(5, {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8}, plain, GL_UNSIGNED_BYTE);
    setFour(9, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, plain, GL_BYTE);
    setFour(13, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, integer, GL_UNSIGNED_BYTE);
    setFour(17, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, integer, GL_BYTE);
    setFour(21, {kR16, kRG16, kRGB16, kRGBA16}, plain, GL_UNSIGNED_SHORT);
    setFour(25, {kR16Snorm, kRG16Snorm, kRGB16Snorm, kRGBA16Snorm}, plain, GL_SHORT);
    setFour(29, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, integer, GL_UNSIGNED_SHORT);
    setFour(33, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, integer, GL_SHORT);
    setFour(37, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, integer, GL_UNSIGNED_INT);
    setFour(41, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, integer, GL_INT);
    setFour(45, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, plain, halfType);
    setFour(49, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, plain, GL_FLOAT);
    // Two row numbers share this description. The reverse lookup returns the lower one, 53, and
    // does likewise for the pairs starting at 54, 55 and 56.
    for (int row : {53, 73})
        set(row, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S);
    for (int row : {54, 74})
        set(row, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S);
    for (int row : {55, 75})
        set(row, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S);
    for (int row : {56, 76})
        set(row, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S);
    for (int row : {57, 77})
        set(row, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S);
    set(59, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, S);
    set(60, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S);
    set(61, swz ? GL_R8 : GL_ALPHA, swz ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, swz ? S : 0);
    set(62, kR16, GL_RED, GL_UNSIGNED_SHORT, S);
    set(64, sized ? GL_SRGB8_ALPHA8 : kSRGBAlpha, swz ? GL_RGBA : kBGRA, GL_UNSIGNED_BYTE, S);
    set(65, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S);
    // With swizzling the row uses RGBA enums throughout. Otherwise the data stays BGRA: desktop GL
    // stores it as GL_RGBA8 and reorders on upload, while the ES extension wants a BGRA internal
    // format too, sized when texture storage is in use. Level 3 without swizzling but with storage
    // gets kBGRA8; level 7 without swizzling gets GL_RGBA8.
    uint32_t bgraInternal;
    if (swz)
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
    else if (level >= 5 && level <= 12)
        bgraInternal = GL_RGBA8;
    else
        bgraInternal = S ? kBGRA8 : kBGRA;
    set(66, bgraInternal, swz ? GL_RGBA : kBGRA, GL_UNSIGNED_BYTE, S);
    // The types of these rows follow their internal formats' widths, so uploads are valid.
    set(67, kRGB16Snorm, GL_RGB, GL_SHORT, S);
    set(68, kRGBA16Snorm, GL_RGBA, GL_SHORT, S);
    set(69, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, S);
    set(70, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, S);
    set(71, GL_RGB32I, GL_RGB_INTEGER, GL_INT, S);
    set(72, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S);
    // An RGB sRGB internal format uploads from RGB data; GL rejects RGBA data for it.
    set(84, sized ? GL_SRGB8 : kSRGB, GL_RGB, GL_UNSIGNED_BYTE, S);
    set(85, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S);
    set(86, GL_RGBA32F, GL_RGBA, GL_FLOAT, S);
    // Also serves as the fallback for row 88, so both rows gain the nonlinear variant where it
    // exists.
    const uint32_t depth16 = gles.hasNonlinearDepth16 ? kDepth16Nonlinear : GL_DEPTH_COMPONENT16;
    set(87, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S);
    // The upload type changes along with the format: 16-bit depth takes GL_UNSIGNED_SHORT data,
    // 24-bit depth GL_UNSIGNED_INT.
    if (gles.hasDepth24)
        set(88, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, S);
    else
        set(88, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S);
    // Without a packed format, row 89 becomes a copy of row 88 and has no stencil bits. Row 88
    // must therefore be filled first.
    if (gles.hasPackedDepthStencil)
        set(89, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S);
    else
        f[89] = f[88];
    set(90, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, S);
    set(91, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, S);
    set(92, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, S);

    // List order decides the row numbers, starting at first. External format and type are 0
    // because compressed uploads take only an internal format and a byte size.
    auto compressed = [&](int first, std::initializer_list<uint32_t> internals, uint32_t flags) {
        int row = first;
        for (uint32_t internal : internals)
            set(row++, internal, 0, 0, flags);
    };
    compressed(93,
               {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
                GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
               gles.noTexStorageDXT ? 0 : S);
    compressed(99, {GL_COMPRESSED_RED_RGTC1_EXT, GL_COMPRESSED_SIGNED_RED_RGTC1_EXT, GL_COMPRESSED_RED_GREEN_RGTC2_EXT, GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT}, S);
    compressed(103, {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT}, S);
    compressed(107,
               {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
                GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT,
                GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
               S);
    compressed(115, {GL_ATC_RGB_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD}, S);
    // ETC rows alone can lose the storage flag here, as the DXT rows did above, while other
    // formats keep it.
    const uint32_t etcFlags = gles.noTexStorageETC ? 0 : S;
    // Row 117 is ETC1 at level 1 and ETC2 RGB elsewhere, which works because ETC2 decoders also
    // read ETC1 data. From level 2 on it has the same internal format as row 119.
    compressed(117,
               {level == 1 ? kETC1RGB8 : GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2, GL_COMPRESSED_RGB8_ETC2,
                GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
                GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC},
               etcFlags);
    // Rows 128 to 139 alternate sRGB and linear for each block size, an order the reverse lookup
    // computes with.
    compressed(128,
               {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
                GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR},
               S);
    // kRenderTextureFormats refers to these four rows for render texture formats 1, 3, 7 and 9.
    for (int row = 141; row <= 144; ++row)
        set(row, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S);

    m_SamplerDimensions.clear();
    for (int d = 0; d < 6; ++d)
    {
        for (uint32_t type : kSamplerTypes[d])
        {
            // Short rows are padded with zeros by the initializer. The 2D row fills all seven
            // places and ends with the loop instead.
            if (type == 0)
                break;
            // Row 2 holds the cube samplers, so GL_SAMPLER_CUBE is stored with dimension 4.
            InsertSorted(m_SamplerDimensions, type, d + 2);
        }
    }

    m_VertexFormats[0] = {GL_FLOAT, 0};
    m_VertexFormats[1] = {halfType, 0};
    // Normalized types are scaled when fetched: an unsigned byte of 255 reads as 1.0 in the
    // shader. Formats 2 and 3 translate identically.
    m_VertexFormats[2] = {GL_UNSIGNED_BYTE, kGLVertexNormalized};
    m_VertexFormats[3] = {GL_UNSIGNED_BYTE, kGLVertexNormalized};
    m_VertexFormats[4] = {GL_BYTE, kGLVertexNormalized};
    m_VertexFormats[5] = {GL_UNSIGNED_SHORT, kGLVertexNormalized};
    m_VertexFormats[6] = {GL_SHORT, kGLVertexNormalized};
    // From here on values are marked to stay integers. GL has a separate call for such attributes,
    // glVertexAttribIPointer.
    m_VertexFormats[7] = {GL_UNSIGNED_BYTE, kGLVertexInteger};
    m_VertexFormats[8] = {GL_BYTE, kGLVertexInteger};
    m_VertexFormats[9] = {GL_UNSIGNED_SHORT, kGLVertexInteger};
    m_VertexFormats[10] = {GL_SHORT, kGLVertexInteger};
    m_VertexFormats[11] = {GL_UNSIGNED_INT, kGLVertexInteger};
    m_VertexFormats[12] = {GL_INT, kGLVertexInteger};

    // The two debug label extensions name the first five object kinds with different enums; the
    // remaining kinds do not depend on the choice.
    const bool khr = gles.hasKHRDebug;
    m_LabelIdentifiers[kGLLabelBuffer] = khr ? GL_BUFFER : kBufferObject;
    m_LabelIdentifiers[kGLLabelShader] = khr ? GL_SHADER : kShaderObject;
    m_LabelIdentifiers[kGLLabelProgram] = khr ? GL_PROGRAM : kProgramObject;
    m_LabelIdentifiers[kGLLabelVertexArray] = khr ? GL_VERTEX_ARRAY : kVertexArrayObject;
    m_LabelIdentifiers[kGLLabelQuery] = khr ? GL_QUERY : kQueryObject;
    m_LabelIdentifiers[kGLLabelTransformFeedback] = GL_TRANSFORM_FEEDBACK;
    m_LabelIdentifiers[kGLLabelSampler] = GL_SAMPLER;
    m_LabelIdentifiers[kGLLabelTexture] = GL_TEXTURE;
    m_LabelIdentifiers[kGLLabelRenderbuffer] = GL_RENDERBUFFER;
    m_LabelIdentifiers[kGLLabelFramebuffer] = GL_FRAMEBUFFER;

    // Index 0 is for drawing and index 1 for reading. Without separate targets both are
    // GL_FRAMEBUFFER, so binding for reading also replaces the draw binding.
    if (gles.hasSeparateReadDrawFramebuffers)
    {
        m_FramebufferTarget[0] = GL_DRAW_FRAMEBUFFER;
        m_FramebufferTarget[1] = GL_READ_FRAMEBUFFER;
    }
    else
    {
        m_FramebufferTarget[0] = m_FramebufferTarget[1] = GL_FRAMEBUFFER;
    }
}

int32_t GLTranslationTablesGLES::FindSorted(const std::vector<std::pair<uint32_t, int32_t>>& map, uint32_t key)
{
    // The comparison must order keys exactly as InsertSorted does, or the search can miss entries
    // that exist.
    auto it = std::lower_bound(map.begin(), map.end(), key, [](const std::pair<uint32_t, int32_t>& e, uint32_t k) { return e.first < k; });
    return it != map.end() && it->first == key ? it->second : -1;
}

// Gives -1 for a type that is not in the sampler table, such as GL_FLOAT, and for everything
// before Build has run.
int32_t GLTranslationTablesGLES::GetSamplerDimension(uint32_t samplerType) const
{
    return FindSorted(m_SamplerDimensions, samplerType);
}

int32_t GLTranslationTablesGLES::GetTextureDimension(uint32_t target) const
{
    // Multisample 2D counts as dimension 2 but has no slot in kDimensionTargets, so translating
    // the 2 back gives GL_TEXTURE_2D.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    for (int i = 0; i < 6; ++i)
    {
        if (kDimensionTargets[i] == target)
            return i + 2;
    }
    // Targets outside the fixed six are looked up in the additional map; -1 means neither knows
    // the target.
    return FindSorted(m_TargetDimensions, target);
}

int32_t GLTranslationTablesGLES::GetTextureTargetCount(int32_t dimension) const
{
    // Returning 0 makes a loop over the targets do nothing. A valid dimension has at least its
    // main target.
    if (dimension < 2 || dimension > 7)
        return 0;
    return 1 + int32_t(m_ExtraTargets[dimension - 2].size());
}

// Index 0 is the main target and index 1 the first extra one. Only index 0 is handled for any
// dimension; a higher index needs a dimension from 2 to 7 and must stay below
// GetTextureTargetCount.
uint32_t GLTranslationTablesGLES::GetTextureTarget(int32_t dimension, int32_t index) const
{
    if (index == 0)
        return GetGLTextureDimensionTarget(dimension);
    return m_ExtraTargets[dimension - 2][index - 1];
}

bool IsMultisampleSamplerType(uint32_t samplerType)
{
    return samplerType == GL_SAMPLER_2D_MULTISAMPLE;
}

// Works from constants alone, so it needs no Build. Several rows can share an internal format and
// only one can come back: GL_R8 gives 5 even where Build used it for alpha row 61. Unknown values,
// 0 included, give 8, which a caller cannot tell from a real GL_RGBA8.
uint32_t GetGraphicsFormatFromGLInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_R8: return 5;
    case GL_RG8: return 6;
    case GL_RGB8: return 7;
    case kR16: return 21;
    case kRG16: return 22;
    case kRGB16: return 23;
    case kRGBA16: return 24;
    case GL_R16F: return 45;
    case GL_RG16F: return 46;
    case GL_RGB16F: return 47;
    case GL_RGBA16F: return 48;
    case GL_R32F: return 49;
    case GL_RG32F: return 50;
    case GL_RGB32F: return 51;
    case GL_RGBA32F: return 52;
    case GL_RGB565: return 53;
    case GL_RGB5_A1: return 54;
    case GL_RGBA4: return 55;
    case GL_RGB10_A2: return 56;
    case GL_RGB9_E5: return 59;
    case GL_R11F_G11F_B10F: return 60;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 93;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 94;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 95;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 96;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 97;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 98;
    case GL_COMPRESSED_RED_RGTC1_EXT: return 99;
    case GL_COMPRESSED_RED_GREEN_RGTC2_EXT: return 101;
    case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT: return 103;
    case GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT: return 104;
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT: return 105;
    case GL_COMPRESSED_RGBA_BPTC_UNORM_EXT: return 106;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: return 107;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 108;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: return 109;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 110;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT: return 111;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 112;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT: return 113;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 114;
    case GL_ATC_RGB_AMD: return 115;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 116;
    case GL_COMPRESSED_R11_EAC: return 124;
    case GL_COMPRESSED_SIGNED_R11_EAC: return 125;
    case GL_COMPRESSED_RG11_EAC: return 126;
    case GL_COMPRESSED_SIGNED_RG11_EAC: return 127;
    case GL_SRGB8: return 3;
    case kSRGBAlpha:
    case GL_SRGB8_ALPHA8: return 4;
    case kAlpha8:
    case GL_ALPHA: return 61;
    case kAlpha16: return 62;
    case kBGRA8: return 66;
    // Both 16-bit depth enums give 87, although Build may have used the same enum for row 88 as a
    // fallback.
    case GL_DEPTH_COMPONENT16:
    case kDepth16Nonlinear: return 87;
    case GL_DEPTH_COMPONENT24: return 88;
    case GL_DEPTH24_STENCIL8: return 89;
    case kETC1RGB8:
    case GL_COMPRESSED_RGB8_ETC2: return 119;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 123;
    case GL_COMPRESSED_RGBA8_ETC2_EAC: return 122;
    default: break;
    }
    // The twelve ASTC formats pair sRGB and linear per block size, in the table's order.
    static const uint32_t kASTC[12][2] = {
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR},     {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR},     {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR}, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR}};
    for (int i = 0; i < 6; ++i)
    {
        for (int s = 0; s < 2; ++s)
        {
            // The pair index counts block sizes and s picks linear: 8x8 linear is i = 3, s = 1,
            // giving 128 + 6 + 1 = 135.
            if (kASTC[i][s] == internalFormat)
                return uint32_t(128 + i * 2 + s);
        }
    }
    return 8;
}

uint32_t GetGLCompareFunction(int32_t func) { return Lookup(kCompareFunctions, func); }
uint32_t GetGLStencilOp(int32_t op) { return Lookup(kStencilOps, op); }
uint32_t GetGLBlendFactor(int32_t factor) { return Lookup(kBlendFactors, factor); }
uint32_t GetGLBlendOp(int32_t op) { return Lookup(kBlendOps, op); }
uint32_t GetGLTopology(int32_t topology) { return Lookup(kTopologies, topology); }
uint32_t GetGLShaderStage(int32_t stage) { return Lookup(kShaderStages, stage); }
uint32_t GetGLBlitMask(int32_t mask) { return Lookup(kBlitMasks, mask); }
uint32_t GetGLReadBuffer(int32_t buffer) { return Lookup(kReadBuffers, buffer); }
uint32_t GetGLWrapMode(int32_t mode) { return Lookup(kWrapModes, mode); }
uint32_t GetGLMagFilter(int32_t filter) { return Lookup(kMagFilters, filter); }
// Filter 2 gives GL_LINEAR_MIPMAP_LINEAR with mipmaps and GL_LINEAR without.
uint32_t GetGLMinFilter(int32_t filter, bool mipmaps) { return mipmaps ? Lookup(kMinFiltersMipmapped, filter) : Lookup(kMinFilters, filter); }
// A dimension outside 2 to 7 gives 1 here, unlike the 0 of the other lookups, so test for the
// right value.
uint32_t GetGLTextureDimensionTarget(int32_t dimension) { return dimension >= 2 && dimension <= 7 ? kDimensionTargets[dimension - 2] : 1; }
// Any value other than 0 selects decoding, so there is no invalid input.
uint32_t GetGLSRGBDecode(int32_t decode) { return decode == 0 ? kSkipDecode : kDecode; }
uint32_t GetGLSwizzleChannel(int32_t channel) { return Lookup(kSwizzleChannels, channel); }

// The result 0 covers both an unknown format and one with no sRGB variant: format 1 gives 143 when
// linear but 0 when sRGB is asked for.
uint32_t GetRenderTextureGraphicsFormat(int32_t renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= 28)
        return 0;
    return kRenderTextureFormats[renderTextureFormat][sRGB ? 1 : 0];
}

// Packs four enums per face, front at 0 to 3 and back at 4 to 7, in the order compare, pass, fail,
// depth fail. glStencilOpSeparate takes fail, depth fail, pass, so the values must be reordered
// for that call.
GLStencilStateGLES TranslateStencilStateGLES(const GfxStencilState& state)
{
    GLStencilStateGLES result;
    result.source = state;
    const GfxStencilFace* faces[2] = {&state.front, &state.back};
    for (int i = 0; i < 2; ++i)
    {
        result.gl[i * 4 + 0] = uint16_t(GetGLCompareFunction(faces[i]->func));
        result.gl[i * 4 + 1] = uint16_t(GetGLStencilOp(faces[i]->pass));
        result.gl[i * 4 + 2] = uint16_t(GetGLStencilOp(faces[i]->fail));
        result.gl[i * 4 + 3] = uint16_t(GetGLStencilOp(faces[i]->zFail));
    }
    return result;
}

GLBlendStateGLES TranslateBlendStateGLES(const GfxBlendState& state)
{
    GLBlendStateGLES result;
    result.source = state;
    // Separate blending per target counts as enabled from the start, even if each target would
    // turn out to be a plain overwrite.
    result.blendingEnabled = state.separateMRTBlend;
    for (int t = 0; t < GfxBlendState::kMaxRenderTargets; ++t)
    {
        const GfxRenderTargetBlendState& rt = state.renderTargets[t];
        uint16_t* gl = result.gl[t];
        gl[0] = uint16_t(GetGLBlendFactor(rt.srcBlend));
        gl[1] = uint16_t(GetGLBlendFactor(rt.dstBlend));
        gl[2] = uint16_t(GetGLBlendFactor(rt.srcBlendAlpha));
        gl[3] = uint16_t(GetGLBlendFactor(rt.dstBlendAlpha));
        gl[4] = uint16_t(GetGLBlendOp(rt.blendOp));
        gl[5] = uint16_t(GetGLBlendOp(rt.blendOpAlpha));
        auto isMinMax = [](int op) { return op == 3 || op == 4; };
        auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
        // Either the colour or the alpha operation is enough to set a flag. Operation 3 sets the
        // min/max flag, 22 (screen) the advanced flag, and 0 neither.
        gl[6] = uint16_t((isMinMax(rt.blendOp) || isMinMax(rt.blendOpAlpha) ? kGLBlendFlagMinMax : 0) |
                         (isAdvanced(rt.blendOp) || isAdvanced(rt.blendOpAlpha) ? kGLBlendFlagAdvanced : 0));
        // One times source plus zero times destination equals no blending, so only a deviation
        // from that turns it on. Factors 1 and 0 with operation 0 leave it off; factors 5 and 10
        // enable it. A single deviating target enables it for the whole state.
        if (gl[0] != GL_ONE || gl[1] != GL_ZERO || gl[2] != GL_ONE || gl[3] != GL_ZERO || gl[4] != GL_FUNC_ADD || gl[5] != GL_FUNC_ADD)
            result.blendingEnabled = true;
    }
    return result;
}
