#pragma once
// The engine logo the splash screen shows, as the data builder writes it into the built-in
// resources file: "TolvaSplash-cube.png", a white cube seen from above on a clear background
// (its three faces at falling opacity, parted by clear seams), and the sprite over the whole
// texture. The splash tints it black or white by the logo style.
#include <cstdint>
#include <utility>
#include <vector>

class Object;

inline constexpr int64_t kSplashLogoTextureLocalID = 10403;
inline constexpr int64_t kSplashLogoSpriteLocalID = 10404;
// The logo texture's width and height in pixels.
inline constexpr int32_t kSplashLogoSize = 256;

// Makes the logo's texture and sprite, each with its local identifier in the built-in
// resources file; the caller writes and destroys them (the sprite before its texture).
void MakeBuiltinSplashLogo(std::vector<std::pair<Object*, int64_t>>& objects);
