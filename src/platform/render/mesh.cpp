/*
 * Holds triangle meshes on the CPU and the GPU, and builds them from simple shapes. A Mesh works
 * out its bounds and parts when constructed, or takes them from its source on first use if
 * deferred. gpuVertexArray() uploads on demand and then drops the CPU vertices of a mesh that has
 * a source; vertices(), or an upload in a new GL context, runs the source again. MeshBuilder
 * collects flat-shaded triangles and hands them over in build().
 */
#include "platform/render/mesh.h"

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrel {

namespace gl {
namespace {
// Goes up with each new context. A mesh keeps the value it uploaded under, so names from a lost
// context are neither drawn nor deleted in a later one.
uint64_t g_generation = 0;
}
uint64_t contextGeneration() { return g_generation; }
void contextCreated() { ++g_generation; }
bool available() { return Texture::glAvailable(); }
}  // namespace gl

namespace {
// Clamps, then rounds to nearest: 0.5 becomes 127.5 and so 128, and 1.7 becomes 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(math::clamp01(v) * 255.0f)); }
}  // namespace

// Red is in the lowest byte, so on a little-endian machine the bytes lie in memory as r, g, b, a,
// the order the colour attribute reads. Opaque red is 0xff0000ff.
uint32_t packColor(const Color& c) {
    return uint32_t(toByte(c.r)) | (uint32_t(toByte(c.g)) << 8) | (uint32_t(toByte(c.b)) << 16) |
           (uint32_t(toByte(c.a)) << 24);
}

Color unpackColor(uint32_t v) {
    return {(v & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 24) & 0xff) / 255.0f};
}

Mesh::Mesh(std::vector<MeshVertex> vertices) : vertices_(std::move(vertices)) {
    // Only whole triangles are kept: 8 vertices become 6.
    vertices_.resize(vertices_.size() / 3 * 3);
    // A builder's vector grows by doubling: a terrain kept a third of its 2.4 MB as
    // spare room for the whole run.
    vertices_.shrink_to_fit();
    vertexCount_ = vertices_.size();
    if (vertices_.empty()) return;
    min_ = max_ = vertices_[0].position;
    for (const auto& v : vertices_) {
        min_ = glm::min(min_, v.position);
        max_ = glm::max(max_, v.position);
    }
    const Vec3 c = boundsCenter();
    // The radius is measured from the centre of the box, so this sphere holds every vertex but
    // need not be the smallest that does.
    float r2 = 0;
    for (const auto& v : vertices_) r2 = std::max(r2, glm::dot(v.position - c, v.position - c));
    radius_ = std::sqrt(r2);
}

Mesh::Mesh(std::vector<MeshVertex> vertices, const std::vector<uint32_t>& partStarts) : Mesh(std::move(vertices)) {
    const auto total = static_cast<uint32_t>(vertices_.size());
    std::vector<uint32_t> starts;
    // Starts must fall on a triangle, lie inside the mesh and rise. With 12 vertices, 3, 4, 6, 6,
    // 12 leaves 3 and 6; the 0 put in front below makes parts of 3, 3 and 6 vertices that cover
    // the whole mesh.
    for (uint32_t s : partStarts)
        if (s % 3 == 0 && s < total && (starts.empty() ? true : s > starts.back())) starts.push_back(s);
    if (starts.empty() || starts[0] != 0) starts.insert(starts.begin(), 0u);
    // A single part would only repeat the mesh's own bounds, so the list stays empty.
    if (starts.size() < 2) return;
    for (size_t i = 0; i < starts.size(); ++i) {
        MeshPart p;
        p.first = starts[i];
        p.count = (i + 1 < starts.size() ? starts[i + 1] : total) - p.first;
        Vec3 lo = vertices_[p.first].position, hi = lo;
        for (uint32_t v = p.first; v < p.first + p.count; ++v) {
            lo = glm::min(lo, vertices_[v].position);
            hi = glm::max(hi, vertices_[v].position);
        }
        p.center = (lo + hi) * 0.5f;
        float r2 = 0;
        for (uint32_t v = p.first; v < p.first + p.count; ++v) {
            const Vec3 d = vertices_[v].position - p.center;
            r2 = std::max(r2, glm::dot(d, d));
        }
        p.radius = std::sqrt(r2);
        parts_.push_back(p);
    }
}

Mesh::~Mesh() {
    // The same numbers may name other objects in a newer context, so they are deleted only in the
    // one that made them.
    if (vao_ && gl::available() && generation_ == gl::contextGeneration()) {
        GLuint a = vao_, b = vbo_;
        glDeleteVertexArrays(1, &a);
        glDeleteBuffers(1, &b);
    }
}

std::shared_ptr<Mesh> Mesh::deferred(Source source) {
    auto m = std::make_shared<Mesh>();
    m->source_ = std::move(source);
    m->deferred_ = true;
    return m;
}

void Mesh::makeDeferred() const {
    // Lowered before the source runs; a source that gives nothing leaves an empty mesh.
    deferred_ = false;
    std::shared_ptr<Mesh> first = source_ ? source_() : nullptr;
    if (!first) return;
    // The source may itself return a deferred mesh, which has to be made before its fields are
    // taken.
    first->made();
    vertices_ = std::move(first->vertices_);
    vertexCount_ = first->vertexCount_;
    min_ = first->min_;
    max_ = first->max_;
    radius_ = first->radius_;
    parts_ = std::move(first->parts_);
    ground_ = std::move(first->ground_);
    groundGrid_ = first->groundGrid_;
}

const std::vector<MeshVertex>& Mesh::vertices() const {
    made();
    if (!verticesResident()) remake();
    return vertices_;
}

void Mesh::releaseVertices() const {
    // Without a source the vertices could not be made again, so they stay.
    if (!source_) return;
    vertices_.clear();
    vertices_.shrink_to_fit();
}

bool Mesh::remake() const {
    std::shared_ptr<Mesh> again = source_ ? source_() : nullptr;
    // Bounds and parts are kept from the first making and index into the vertices, so the count
    // has to come out the same.
    if (!again || again->vertexCount_ != vertexCount_) {
        Log::error(fmt::format("A mesh of {} vertices was remade with {}: it is not drawn", vertexCount_,
                               again ? again->vertexCount_ : 0));
        // From here gpuVertexArray() returns 0 without trying the source again.
        vertexCount_ = 0;
        return false;
    }
    vertices_ = std::move(again->vertices_);
    again->vertexCount_ = 0;
    return true;
}

unsigned Mesh::gpuVertexArray() const {
    // Has to come first: a deferred mesh has a vertex count of 0 until it is made.
    made();
    if (!gl::available() || vertexCount_ == 0) return 0;
    if (vao_ && generation_ == gl::contextGeneration()) return vao_;
    if (!verticesResident() && !remake()) return 0;
    GLuint a = 0, b = 0;
    glGenVertexArrays(1, &a);
    glGenBuffers(1, &b);
    glBindVertexArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, b);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(MeshVertex)), vertices_.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindVertexArray(0);
    vao_ = a;
    vbo_ = b;
    generation_ = gl::contextGeneration();
    // glBufferData has copied the data by now, so the CPU copy can go.
    releaseVertices();
    return vao_;
}

void MeshBuilder::triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color) {
    // The normal follows the winding: a, b, c run counter-clockwise seen from the side it points
    // to.
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-12f) return;  // degenerate: nothing to see, and no normal to give it
    n /= len;
    const uint32_t col = packColor(color);
    vertices_.push_back({a, n, col});
    vertices_.push_back({b, n, col});
    vertices_.push_back({c, n, col});
}

void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& color) {
    // Split along a-c, so the corners must be given in order around the quad.
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

void MeshBuilder::triangleFacingAway(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside,
                                     const Color& color) {
    Vec3 n = glm::cross(b - a, c - a);
    // A normal that points towards `inside` is turned round by swapping two corners, so callers
    // need not care about winding.
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) triangle(a, c, b, color);
    else triangle(a, b, c, color);
}

void MeshBuilder::quadFacingAway(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& inside,
                                 const Color& color) {
    triangleFacingAway(a, b, c, inside, color);
    triangleFacingAway(a, c, d, inside, color);
}

void MeshBuilder::box(const Vec3& center, const Vec3& size, const Color& color) {
    const Vec3 h = size * 0.5f;
    Vec3 p[8];
    // Bits 0, 1 and 2 of the index choose the side in x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        p[i] = center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    // Each face by its four corners in order around it; winding is fixed by the centre.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) quadFacingAway(p[f[0]], p[f[1]], p[f[2]], p[f[3]], center, color);
}

void MeshBuilder::cylinder(const Vec3& base, float radius, float height, int sides, const Color& color) {
    tube(base, base + Vec3(0, height, 0), radius, radius, sides, color);
}

void MeshBuilder::cone(const Vec3& base, const Vec3& axis, float radius, float length, int sides, const Color& color) {
    tube(base, base + axis * length, radius, 0.0f, sides, color);
}

void MeshBuilder::tube(const Vec3& from, const Vec3& to, float r0, float r1, int sides, const Color& color) {
    sides = std::max(sides, 3);
    Vec3 axis = to - from;
    if (glm::length(axis) < 1e-6f) return;
    axis = glm::normalize(axis);
    // The helper direction must not be nearly parallel to the axis, or the cross product would
    // shrink to almost nothing; a steep axis uses x instead of y.
    Vec3 u = std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, Vec3(0, 1, 0)))
                                      : glm::normalize(glm::cross(axis, Vec3(1, 0, 0)));
    Vec3 v = glm::cross(axis, u);
    const Vec3 mid = (from + to) * 0.5f;
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * math::kPi * i / sides, a1 = 2 * math::kPi * (i + 1) / sides;
        Vec3 d0 = u * std::cos(a0) + v * std::sin(a0);
        Vec3 d1 = u * std::cos(a1) + v * std::sin(a1);
        Vec3 b0 = from + d0 * r0, b1 = from + d1 * r0;
        Vec3 t0 = to + d0 * r1, t1 = to + d1 * r1;
        // At a pointed end the side is one triangle. With `r0` at 0 instead, the quad's half
        // without area is dropped by triangle().
        if (r1 > 0) quadFacingAway(b0, b1, t1, t0, mid, color);
        else triangleFacingAway(b0, b1, to, mid, color);
        if (r0 > 0) triangleFacingAway(from, b0, b1, mid, color);
        if (r1 > 0) triangleFacingAway(to, t0, t1, mid, color);
    }
}

std::shared_ptr<Mesh> MeshBuilder::build() {
    auto m = std::make_shared<Mesh>(std::move(vertices_), partStarts_);
    // Emptied so the builder can start another mesh.
    vertices_.clear();
    partStarts_.clear();
    return m;
}

}  // namespace kestrel
