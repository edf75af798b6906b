#pragma once
// Vertex records shared by the renderer and the nodes that fill it. Their
// layouts are fixed: the renderer copies them into GL buffers byte for byte
// and points the vertex attributes at fixed offsets.

#include "base/Types.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <cstddef>

namespace cc {

// A texture coordinate.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() {}
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// The 2-D vertex of the draw node and the progress timer: position (8 bytes),
// colour (4 bytes), texture coordinate (8 bytes).
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V2F_C4B_T2F_Triangle {
    V2F_C4B_T2F a;
    V2F_C4B_T2F b;
    V2F_C4B_T2F c;
};

struct V2F_C4B_T2F_Quad {
    V2F_C4B_T2F bl;
    V2F_C4B_T2F br;
    V2F_C4B_T2F tl;
    V2F_C4B_T2F tr;
};

// The vertex of quads and triangles: position (12 bytes), colour (4 bytes),
// texture coordinate (8 bytes).
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four vertices in the corner order top-left, bottom-left, top-right,
// bottom-right (the two triangles are tl-bl-tr and br-tr-bl).
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(Tex2F) == 8, "Tex2F is two floats");
static_assert(sizeof(V2F_C4B_T2F) == 20, "V2F_C4B_T2F is 20 bytes");
static_assert(offsetof(V2F_C4B_T2F, colors) == 8 && offsetof(V2F_C4B_T2F, texCoords) == 12,
              "V2F_C4B_T2F layout");
static_assert(sizeof(V3F_C4B_T2F) == 24, "V3F_C4B_T2F is 24 bytes");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12 && offsetof(V3F_C4B_T2F, texCoords) == 16,
              "V3F_C4B_T2F layout");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "V3F_C4B_T2F_Quad is four vertices");

} // namespace cc
