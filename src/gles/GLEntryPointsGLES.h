/*
 * One macro list of GL function names drives a struct of typed function pointers, so that list is
 * the place where an entry is added or dropped. LoadGLEntryPoints asks a resolver for addresses by
 * name and stores them in the table of the wrapper it is given; GL is then called through those
 * pointers. Loading therefore has to come before the first GL call, and an entry the driver may
 * lack has to be tested for null before use. The integer context level given to the loader is the
 * same number that the version, name and range helpers sort into ES and desktop groups.
 */
#pragma once
// The GL function table: every GL function the back end may call, looked up by name once
// when the device starts. The same table serves every context level; a field stays null
// when the driver does not export the name.
#include <cstdint>

// Only the table calls GL: no prototypes, so a direct call does not compile.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Desktop-only entries the ES headers do not declare.
typedef void (GL_APIENTRYP GLESFn_glPolygonMode)(GLenum face, GLenum mode);
// Selects a single draw buffer. ES itself has only glDrawBuffers, which takes an array, so on an
// ES driver this entry can be null while glDrawBuffers is present. Test the pointer before
// choosing this path.
typedef void (GL_APIENTRYP GLESFn_glDrawBuffer)(GLenum buf);
// Takes a double, where the ES call glClearDepthf takes a float. The two are separate fields with
// separate types because the argument is passed differently: storing one function's address in the
// other's field would hand the driver a garbage depth.
typedef void (GL_APIENTRYP GLESFn_glClearDepth)(double depth);
// Allocates mutable multisample storage, which can be respecified later. The ES counterpart,
// glTexStorage2DMultisample, makes immutable storage and has its own row in the list. The
// parameter order matches between the two, but the internal format is declared GLenum here, so
// keep this type when editing the row.
typedef void (GL_APIENTRYP GLESFn_glTexImage2DMultisample)(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLboolean fixedsamplelocations);
// Reads a parameter by texture name instead of by target, so the texture need not be bound and the
// current binding stays as it is. The fallback when this is null is glGetTexParameteriv, which
// reads whatever texture is bound to its target.
typedef void (GL_APIENTRYP GLESFn_glGetTextureParameteriv)(GLuint texture, GLenum pname, GLint* params);
// The same by-name query for one mip level, where level 0 is the base image. Values such as width
// and height differ per level: a base 256 texels wide reports 128 at level 1 and 64 at level 2.
typedef void (GL_APIENTRYP GLESFn_glGetTextureLevelParameteriv)(GLuint texture, GLint level, GLenum pname, GLint* params);

// X(field, function type, loaded by its own name unconditionally).
#define TOLVA_GLES_ENTRY_POINTS(X) \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC, 1) \
    X(glBlendEquationi, PFNGLBLENDEQUATIONIPROC, 1) \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC, 1) \
    X(glBlendEquationSeparatei, PFNGLBLENDEQUATIONSEPARATEIPROC, 1) \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC, 1) \
    X(glBlendFuncSeparatei, PFNGLBLENDFUNCSEPARATEIPROC, 1) \
    X(glBlendBarrier, PFNGLBLENDBARRIERPROC, 0) \
    X(glColorMask, PFNGLCOLORMASKPROC, 1) \
    X(glColorMaski, PFNGLCOLORMASKIPROC, 1) \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC, 1) \
    X(glDepthMask, PFNGLDEPTHMASKPROC, 1) \
    X(glFrontFace, PFNGLFRONTFACEPROC, 1) \
    X(glCullFace, PFNGLCULLFACEPROC, 1) \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC, 1) \
    X(glPolygonMode, GLESFn_glPolygonMode, 1) \
    X(glScissor, PFNGLSCISSORPROC, 1) \
    X(glViewport, PFNGLVIEWPORTPROC, 1) \
    X(glStencilMask, PFNGLSTENCILMASKPROC, 1) \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC, 1) \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC, 1) \
    X(glEnable, PFNGLENABLEPROC, 1) \
    X(glDisable, PFNGLDISABLEPROC, 1) \
    X(glIsEnabled, PFNGLISENABLEDPROC, 1) \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC, 1) \
    X(glFinish, PFNGLFINISHPROC, 1) \
    X(glFlush, PFNGLFLUSHPROC, 1) \
    X(glGetError, PFNGLGETERRORPROC, 1) \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC, 1) \
    X(glGetIntegeri_v, PFNGLGETINTEGERI_VPROC, 1) \
    X(glGetString, PFNGLGETSTRINGPROC, 1) \
    X(glGetStringi, PFNGLGETSTRINGIPROC, 1) \
    X(glGetInternalformativ, PFNGLGETINTERNALFORMATIVPROC, 1) \
    X(glGetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC, 1) \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, 1) \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, 1) \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, 1) \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC, 1) \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC, 1) \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, 1) \
    X(glFramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DOESPROC, 1) \
    X(glFramebufferTextureLayer, PFNGLFRAMEBUFFERTEXTURELAYERPROC, 1) \
    X(glFramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC, 1) \
    X(glFramebufferTextureMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC, 0) \
    X(glFramebufferTextureMultisampleMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC, 0) \
    X(glFramebufferTexture2DMultisample, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC, 0) \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, 1) \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC, 1) \
    X(glResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, 0) \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC, 1) \
    X(glDrawBuffer, GLESFn_glDrawBuffer, 1) \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC, 1) \
    X(glReadBuffer, PFNGLREADBUFFERPROC, 1) \
    X(glReadPixels, PFNGLREADPIXELSPROC, 1) \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC, 1) \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC, 1) \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC, 1) \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC, 1) \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, 1) \
    X(glGetRenderbufferParameteriv, PFNGLGETRENDERBUFFERPARAMETERIVPROC, 1) \
    X(glClear, PFNGLCLEARPROC, 1) \
    X(glClearColor, PFNGLCLEARCOLORPROC, 1) \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC, 1) \
    X(glClearDepth, GLESFn_glClearDepth, 1) \
    X(glClearStencil, PFNGLCLEARSTENCILPROC, 1) \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC, 1) \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC, 1) \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC, 1) \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC, 1) \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC, 1) \
    X(glDrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC, 1) \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, 1) \
    X(glDrawElementsIndirect, PFNGLDRAWELEMENTSINDIRECTPROC, 1) \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC, 1) \
    X(glDispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC, 1) \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC, 1) \
    X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC, 1) \
    X(glCreateShader, PFNGLCREATESHADERPROC, 1) \
    X(glShaderSource, PFNGLSHADERSOURCEPROC, 1) \
    X(glCompileShader, PFNGLCOMPILESHADERPROC, 1) \
    X(glDeleteShader, PFNGLDELETESHADERPROC, 1) \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC, 1) \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC, 1) \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC, 1) \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC, 1) \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC, 1) \
    X(glAttachShader, PFNGLATTACHSHADERPROC, 1) \
    X(glDetachShader, PFNGLDETACHSHADERPROC, 1) \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC, 1) \
    X(glUseProgram, PFNGLUSEPROGRAMPROC, 1) \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC, 1) \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC, 1) \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC, 1) \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC, 1) \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC, 1) \
    X(glProgramParameteri, PFNGLPROGRAMPARAMETERIPROC, 1) \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC, 1) \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC, 1) \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC, 1) \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC, 1) \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC, 1) \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC, 1) \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC, 1) \
    X(glGetUniformIndices, PFNGLGETUNIFORMINDICESPROC, 1) \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC, 1) \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC, 1) \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, 1) \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC, 1) \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC, 1) \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC, 1) \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC, 1) \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC, 1) \
    X(glUniform1i, PFNGLUNIFORM1IPROC, 1) \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC, 1) \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC, 1) \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC, 1) \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC, 1) \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC, 1) \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC, 1) \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC, 1) \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC, 1) \
    X(glUniform1uiv, PFNGLUNIFORM1UIVPROC, 1) \
    X(glUniform2uiv, PFNGLUNIFORM2UIVPROC, 1) \
    X(glUniform3uiv, PFNGLUNIFORM3UIVPROC, 1) \
    X(glUniform4uiv, PFNGLUNIFORM4UIVPROC, 1) \
    X(glUniformMatrix2fv, PFNGLUNIFORMMATRIX2FVPROC, 1) \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC, 1) \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC, 1) \
    X(glUniformMatrix2x3fv, PFNGLUNIFORMMATRIX2X3FVPROC, 1) \
    X(glUniformMatrix2x4fv, PFNGLUNIFORMMATRIX2X4FVPROC, 1) \
    X(glUniformMatrix3x2fv, PFNGLUNIFORMMATRIX3X2FVPROC, 1) \
    X(glUniformMatrix3x4fv, PFNGLUNIFORMMATRIX3X4FVPROC, 1) \
    X(glUniformMatrix4x2fv, PFNGLUNIFORMMATRIX4X2FVPROC, 1) \
    X(glUniformMatrix4x3fv, PFNGLUNIFORMMATRIX4X3FVPROC, 1) \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC, 1) \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC, 1) \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC, 1) \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC, 1) \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC, 1) \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC, 1) \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC, 1) \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC, 1) \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC, 1) \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC, 1) \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC, 1) \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC, 1) \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC, 1) \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC, 1) \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC, 1) \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC, 1) \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC, 1) \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC, 1) \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC, 1) \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC, 1) \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC, 1) \
    X(glGenTextures, PFNGLGENTEXTURESPROC, 1) \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC, 1) \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC, 1) \
    X(glBindTexture, PFNGLBINDTEXTUREPROC, 1) \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC, 1) \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC, 1) \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC, 1) \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC, 1) \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC, 1) \
    X(glCompressedTexImage3D, PFNGLCOMPRESSEDTEXIMAGE3DPROC, 1) \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, 1) \
    X(glCompressedTexSubImage3D, PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, 1) \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC, 1) \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC, 1) \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC, 1) \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC, 1) \
    X(glTexStorage2DMultisample, PFNGLTEXSTORAGE2DMULTISAMPLEPROC, 0) \
    X(glTexImage2DMultisample, GLESFn_glTexImage2DMultisample, 1) \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC, 1) \
    X(glTexParameteriv, PFNGLTEXPARAMETERIVPROC, 1) \
    X(glTexParameterf, PFNGLTEXPARAMETERFPROC, 1) \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC, 1) \
    X(glGetTextureParameteriv, GLESFn_glGetTextureParameteriv, 1) \
    X(glGetTextureLevelParameteriv, GLESFn_glGetTextureLevelParameteriv, 1) \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC, 1) \
    X(glTexBuffer, PFNGLTEXBUFFERPROC, 0) \
    X(glTextureView, PFNGLTEXTUREVIEWEXTPROC, 0) \
    X(glTexPageCommitment, PFNGLTEXPAGECOMMITMENTEXTPROC, 0) \
    X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC, 1) \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC, 1) \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC, 1) \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC, 1) \
    X(glBindSampler, PFNGLBINDSAMPLERPROC, 1) \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC, 1) \
    X(glGenBuffers, PFNGLGENBUFFERSPROC, 1) \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC, 1) \
    X(glBindBuffer, PFNGLBINDBUFFERPROC, 1) \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC, 1) \
    X(glBufferData, PFNGLBUFFERDATAPROC, 1) \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC, 1) \
    X(glMapBuffer, PFNGLMAPBUFFEROESPROC, 0) \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC, 1) \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC, 1) \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC, 1) \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC, 1) \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC, 1) \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC, 1) \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC, 1) \
    X(glIsVertexArray, PFNGLISVERTEXARRAYPROC, 1) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC, 1) \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC, 1) \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC, 1) \
    X(glVertexAttrib4fv, PFNGLVERTEXATTRIB4FVPROC, 1) \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC, 1) \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC, 1) \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC, 1) \
    X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC, 1) \
    X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC, 1) \
    X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC, 1) \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC, 1) \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC, 1) \
    X(glGenQueries, PFNGLGENQUERIESPROC, 1) \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC, 1) \
    X(glBeginQuery, PFNGLBEGINQUERYPROC, 1) \
    X(glEndQuery, PFNGLENDQUERYPROC, 1) \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC, 1) \
    X(glFenceSync, PFNGLFENCESYNCPROC, 1) \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC, 1) \
    X(glDeleteSync, PFNGLDELETESYNCPROC, 1) \
    X(glDebugMessageControl, PFNGLDEBUGMESSAGECONTROLPROC, 0) \
    X(glDebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKPROC, 0) \
    X(glDebugMessageInsert, PFNGLDEBUGMESSAGEINSERTPROC, 0) \
    X(glObjectLabel, PFNGLOBJECTLABELPROC, 0) \
    X(glGetObjectLabel, PFNGLGETOBJECTLABELPROC, 0) \
    X(glPushDebugGroup, PFNGLPUSHDEBUGGROUPPROC, 0) \
    X(glPopDebugGroup, PFNGLPOPDEBUGGROUPPROC, 0) \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC, 1) \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC, 1) \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC, 1) \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC, 1)

// Holds one pointer for each row of the list, in the list's order, and nothing else. The pointers
// are addresses of driver functions, not owned memory: destroying a table frees nothing, and
// copying one copies just the addresses. A copy made before loading keeps its nulls, so copy or
// share a table only after LoadGLEntryPoints has run on it.
struct GLEntryPointsGLES
{
// Turns a row into a member with a null default: X(glClear, PFNGLCLEARPROC, 1) becomes
// PFNGLCLEARPROC glClear = nullptr. The third argument is dropped here because it matters to
// loading, not to the layout, but the parameter must stay, since the list passes three arguments
// in every row. Without the null default, an unresolved entry would hold an indeterminate value
// and a null test on it would mean nothing.
#define TOLVA_GLES_DECLARE_ENTRY(name, type, core) type name = nullptr;
    // Two rows with the same field name would declare a member twice and fail to compile, so each
    // function may be listed once. The helper macro is removed right after this expansion to keep
    // it out of including files, while the list macro stays defined and can be expanded again with
    // any other macro of three parameters.
    TOLVA_GLES_ENTRY_POINTS(TOLVA_GLES_DECLARE_ENTRY)
#undef TOLVA_GLES_DECLARE_ENTRY
};

// Finds a function by name in the program's own global symbols (the GL library it links);
// null when absent. Safe from any thread.
void* ResolveGLEntryPoint(const char* name);
// glReadPixels calls made through entries this resolver gave, since the process started.
uint64_t GetGLReadPixelsCallCount();
// The resolver the loader uses; tests hand in their own exports.
typedef void* (*GLEntryPointResolver)(const char* name);

// A context level's GL version and the feature mask its capabilities start from.
struct GLContextLevelVersion
{
    // GetContextLevelVersion hands out a pointer that is null outside levels 1 to 12, so test it
    // before reading this. Compare major first and minor only when the majors are equal: 4.1 is
    // newer than 3.2 although its minor number is smaller.
    int32_t major;
    // Meaningful only together with major. It is kept as a separate integer, so no decimal parsing
    // or float comparison is involved when versions are checked.
    int32_t minor;
    // Unsigned, so that shifting and testing the top bit are well defined. It is a starting value
    // only: a set bit here does not by itself show that the running driver offers the feature.
    uint32_t featureMask;
};
// Levels 1 to 12; null for any other.
const GLContextLevelVersion* GetContextLevelVersion(int32_t level);
// " <OpenGL ES 3.0>" and so on (" <OpenGL ES 3.0 (no extensions)>" with the "force-clamped"
// switch); " <OpenGL>" for level 0 or an unknown level.
const char* GetContextLevelName(int32_t level);

// ES and desktop levels share one number line, with ES at 1 to 4 and desktop at 5 to 12. Level 0,
// negative values and values above 12 are in neither group, so a false result here does not mean
// desktop; ask IsDesktopGLLevel for that.
inline bool IsGLESLevel(int32_t level)
{
    // Both ends are included: 1 and 4 give true, 0 and 5 give false. A new ES level would have to
    // fit inside this range or shift the desktop range that begins directly after it.
    return level >= 1 && level <= 4;
}
// Leaves out level 1, the one level that IsGLESLevel accepts and this refuses. The translation
// tables treat that level specially too, giving it the OES half-float type and the ETC1 format.
inline bool IsGLES3Level(int32_t level)
{
    // The upper bound matters. Testing just level >= 2 would also accept the desktop levels, which
    // is what the translation tables want when they pick sized formats, but not what a caller
    // asking about ES 3 wants.
    return level >= 2 && level <= 4;
}
// Covers 5 to 12 without a gap after the ES levels. GLTranslationTablesGLES::Build writes the same
// two bounds out as literals when it chooses the BGRA internal format, so changing the range here
// means changing it there as well.
inline bool IsDesktopGLLevel(int32_t level)
{
    // Level 5 is the first to pass and 12 the last; 4 and 13 are refused. The upper bound agrees
    // with GetContextLevelVersion, which has no record for a level above 12.
    return level >= 5 && level <= 12;
}

// A forward declaration is enough because the loader takes the wrapper by reference. It spares
// includers the wrapper's full definition and lets that class's own header include this one for
// the table type without a cycle. Code that creates a wrapper or touches its members still needs
// the full definition.
class GLWrapperGLES;
// Fills the wrapper's table for the level: core names first, then extension fallbacks.
void LoadGLEntryPoints(GLWrapperGLES& wrapper, int32_t level, GLEntryPointResolver resolve = ResolveGLEntryPoint);
