#pragma once
// Triangle meshes with per-vertex position, normal and colour.
//
// Meshes are flat-shaded low-poly models: every triangle has its own three
// vertices (no index buffer), so each carries the face normal and a face colour.
// That costs up to three times the vertices of an indexed mesh but keeps the hard
// facet look without a geometry pass. Made by code (src/content/meshes.cpp) and
// named in the Assets table, e.g. Assets::put<Mesh>("JetMissile", ...).
//
// Front faces are clockwise as seen from outside, with the outward normal
// cross(b - a, c - a) in the game's left-handed space.

#include "platform/core/math.h"
#include "platform/render/ground_horizon.h"
#include "platform/render/sky_cover.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t color;  // RGBA8, red in the lowest byte (as GL reads GL_UNSIGNED_BYTE x4)
};

uint32_t packColor(const Color& c);
Color unpackColor(uint32_t rgba);

// A run of a mesh's triangles with its own bounding sphere (model space). A mesh
// as large as a terrain is cut into parts so the renderer can leave out those
// outside the view and draw the rest nearest first (the depth test then skips the
// hidden pixels of the ones behind).
struct MeshPart {
    uint32_t first = 0;  // first vertex; a multiple of 3
    uint32_t count = 0;  // vertices; a multiple of 3
    Vec3 center{0, 0, 0};
    float radius = 0;
};

class Mesh {
public:
    static constexpr const char* kAssetKind = "mesh";

    Mesh() = default;
    explicit Mesh(std::vector<MeshVertex> vertices);
    // `partStarts`: the first vertex of each part, ascending; each part runs to the
    // next one's start. Starts that are not on a triangle, out of order or past the
    // end are dropped; an empty list (or one part) makes a mesh without parts.
    Mesh(std::vector<MeshVertex> vertices, const std::vector<uint32_t>& partStarts);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    using Source = std::function<std::shared_ptr<Mesh>()>;
    // A mesh its source makes the first time anything about it is asked (a terrain of
    // a world the run never shows is never made: 2.4 MB and several milliseconds each).
    // It can then be released and remade like any other mesh with a source.
    static std::shared_ptr<Mesh> deferred(Source source);

    // The CPU copy of the triangles; remade from the vertex source when it was released.
    const std::vector<MeshVertex>& vertices() const;
    // Known without the CPU copy: what the renderer draws and culls with.
    size_t vertexCount() const { return made().vertexCount_; }
    size_t triangleCount() const { return made().vertexCount_ / 3; }
    // Axis-aligned bounds in model space; both zero for an empty mesh.
    const Vec3& boundsMin() const { return made().min_; }
    const Vec3& boundsMax() const { return made().max_; }
    Vec3 boundsCenter() const {
        made();
        return (min_ + max_) * 0.5f;
    }
    // Radius of the sphere around boundsCenter() that holds every vertex (culling).
    float boundingRadius() const { return made().radius_; }
    // Empty for a mesh drawn whole.
    const std::vector<MeshPart>& parts() const { return made().parts_; }

    // A mesh that is a height field seen from above (a terrain) says so with the highest its
    // surface reaches over a rectangle (model space): its triangles then cover the x-z
    // rectangle of its bounds with one surface facing up. The renderer leaves out the sky
    // the ground hides for certain (sky_cover.h). Empty for any other mesh.
    void setGround(GroundCeiling ceiling) { ground_ = std::move(ceiling); }
    const GroundCeiling& ground() const { return made().ground_; }
    // Such a mesh made as a grid of cells (ground_horizon.h) also gives the grid: the
    // renderer then leaves out the cells the nearer ground hides. The heights must outlive
    // the mesh. Invalid (no cells) for any other mesh.
    void setGroundGrid(const GroundGrid& grid) { groundGrid_ = grid; }
    const GroundGrid& groundGrid() const { return made().groundGrid_; }

    // Renderer side: the vertex array of this mesh in the current GL context,
    // made on first use; 0 without GL.
    unsigned gpuVertexArray() const;

    // Memory. A mesh that can be remade gives a source: a function that builds the same
    // mesh again (same triangles, same order). Its CPU copy is then dropped once it is on
    // the GPU (a terrain's is 2.4 MB; the GL driver keeps its own copy), and remade, at a
    // few milliseconds, only when it is needed again: a new GL context, or vertices().
    // A remade mesh with a different vertex count is refused (logged; nothing is drawn).
    void setSource(Source source) { source_ = std::move(source); }
    bool hasSource() const { return static_cast<bool>(source_); }
    // Drops the CPU copy now (a mesh not drawn yet, such as the terrain of another
    // world); does nothing without a source.
    void releaseVertices() const;
    bool verticesResident() const { return !deferred_ && (vertexCount_ == 0 || !vertices_.empty()); }
    // False for a deferred mesh nothing has asked about yet.
    bool isMade() const { return !deferred_; }

private:
    bool remake() const;
    const Mesh& made() const {
        if (deferred_) makeDeferred();
        return *this;
    }
    void makeDeferred() const;

    mutable std::vector<MeshVertex> vertices_;
    mutable size_t vertexCount_ = 0;  // 0 after a failed remake: the mesh is then empty
    Source source_;
    mutable bool deferred_ = false;
    mutable Vec3 min_{0, 0, 0}, max_{0, 0, 0};
    mutable float radius_ = 0;
    mutable std::vector<MeshPart> parts_;
    mutable GroundCeiling ground_;
    mutable GroundGrid groundGrid_;
    mutable unsigned vao_ = 0, vbo_ = 0;
    mutable uint64_t generation_ = 0;
};

// Builds flat-shaded meshes triangle by triangle.
class MeshBuilder {
public:
    // Clockwise as seen from the side the face should show.
    void triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color);
    // a, b, c, d in clockwise order as seen from the front.
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& color);
    // The triangle turned, if need be, to face away from `inside` (for closed,
    // roughly convex parts whose winding is easier to state by a point inside).
    void triangleFacingAway(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside, const Color& color);
    void quadFacingAway(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& inside,
                        const Color& color);
    // A box centred on `center` with the given full size.
    void box(const Vec3& center, const Vec3& size, const Color& color);
    // A closed prism along +y: `sides` facets, base at `base`.
    void cylinder(const Vec3& base, float radius, float height, int sides, const Color& color);
    // A cone along `axis` (unit) from base centre `base`, `length` long.
    void cone(const Vec3& base, const Vec3& axis, float radius, float length, int sides, const Color& color);
    // A closed tube between two points with `sides` facets, tapering from r0 to r1.
    void tube(const Vec3& from, const Vec3& to, float r0, float r1, int sides, const Color& color);

    size_t vertexCount() const { return vertices_.size(); }
    // Room for `triangles` more, when the count is known (a terrain): no regrowth copies.
    void reserve(size_t triangles) { vertices_.reserve(vertices_.size() + triangles * 3); }
    // The triangles from here on form a new part (see MeshPart).
    void startPart() { partStarts_.push_back(static_cast<uint32_t>(vertices_.size())); }
    std::shared_ptr<Mesh> build();

private:
    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> partStarts_;
};

}  // namespace kestrel
