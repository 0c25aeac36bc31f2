#pragma once
// A "Shader" asset whose programs the description gives, made like the engine's own shaders
// (datatools/BuiltinShaders.h):
//
//   {"name": "Sky", "class": "Shader",
//    "shader": {"program": "#ifdef VERTEX\n#version 300 es\n...#endif\n#ifdef FRAGMENT\n...#endif\n",
//               "programES2": "...", "passes": 6, "textures": ["_FrontTex", ...], "cubemaps": ["_Cube"],
//               "colors": ["_Color"],
//               "lightModes": ["", ...]}}
//
// "program" is the GLSL ES 3.00 text (required), "programES2" the same program in GLSL ES 1.00
// (optional). Every one of the "passes" (1 to 16, default 1) runs the same programs with the
// default state: no culling, no depth writes, the default depth test; "lightModes" gives
// each pass's LightMode tag ("META" for the pass GI renders albedo and emission with, "" for
// none), one per pass.
// "textures" lists the 2D texture properties materials of the shader keep, "cubemaps" its cube
// texture properties and "colors" its colour properties (white unless a material gives one); the shader's name is the asset's.
#include <string>

#include <rapidjson/document.h>

class Shader;

// The new shader, or null with an error naming the description's path jp.
Shader* MakeDescribedShader(const std::string& name, const rapidjson::Value& description, const std::string& jp, std::string& error);
