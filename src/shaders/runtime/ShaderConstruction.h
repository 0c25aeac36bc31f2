#pragma once
// Building a run-time shader from the parsed shader form: the default property sheet, the
// subshaders with their passes, and for every pass its render state, tags and stage
// programs; then the fallback and dependency resolution of the assembly.
#include "shaders/runtime/RuntimeShader.h"

class ShaderObject;
struct SerializedPass;
struct SerializedShader;
struct SerializedShaderState;
struct SerializedSubShader;

// BuildRuntimeShader; a result without subshaders prints "ERROR: Shader " and the
// unsupported-GPU line (unless the shader asks for silence) and is destroyed (null).
RuntimeShader* CreateRuntimeShaderOrReport(const SerializedShader& source, ShaderDependencyList& dependencies,
                                           bool useDependencies, const ShaderObject* shader);
// Label Shader; delete with DeleteLabelled.
RuntimeShader* BuildRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies,
                                  bool useDependencies, const ShaderObject* shader);
// Null when a use-pass of the subshader adds no pass.
SubShader* CreateSubShader(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool useDependencies,
                           const ShaderObject* shader);
// Null for a deferred pass on a device without deferred shading.
ShaderPass* CreatePass(const SerializedPass& source, const ShaderObject* shader);
ShaderPass* CreateGrabPass(const SerializedPass& source);
void ConvertPassState(const SerializedShaderState& source, ShaderPassState& target, ReferencedPropertyList& referenced);
// A shader by name: among the dependencies when useDependencies is set, else through the
// shader name map (a shader found joins the dependencies).
ShaderObject* FindUsePassShader(const core::string& name, ShaderDependencyList& dependencies, bool useDependencies);
