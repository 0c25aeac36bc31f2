#pragma once
// What a description adds to "Texture2D" and "Sprite" assets beyond their serialized fields:
//
//   {"name": "Tiles", "class": "Texture2D",
//    "image": {"width": 16, "height": 16, "checker": 4, "colors": [[r, g, b, a], [r, g, b, a]]}}
//   {"name": "Tile", "class": "Sprite", "fields": {"m_RD": {"texture": "Tiles"}},
//    "sprite": {"rect": [x, y, width, height], "pivot": [0.5, 0.5], "pixelsPerUnit": 16}}
//
// "image" makes an RGBA32 image without mipmaps: squares of "checker" pixels (the whole image
// when 0 or absent) alternate between the colours (0-255 each), from the bottom-left one; or,
// with "frame": n instead of "checker", the pixels within n of an edge take the second colour
// and the others the first (a frame for a sliced sprite). "shape": "circle", "diamond" or
// "triangle" (standing on the bottom row) keeps the colours inside that shape, which fills the
// image, and leaves the pixels outside it clear; "frame" then follows the shape's edge. The
// default "box" is the whole image.
// "sprite" gives the sprite its rectangle of the texture, its pivot and its pixels per unit,
// and the quad the sprite renderer draws; the texture is the "m_RD.texture" field.
#include <string>

#include <rapidjson/document.h>

class Sprite;
class Texture2D;

bool ApplyTextureImage(Texture2D& texture, const rapidjson::Value& image, const std::string& jp, std::string& error);
bool ApplySpriteGeometry(Sprite& sprite, const rapidjson::Value& description, const std::string& jp, std::string& error);
