#include "platform/render/renderer.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/ground_horizon.h"
#include "platform/render/gl.h"
#include "platform/render/gui_cull.h"
#include "platform/render/gui_draw.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sky_cover.h"
#include "platform/render/window.h"

#include <imgui.h>
#include <stb_image_write.h>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_map>

namespace kestrel {

namespace {

Renderer* g_renderer = nullptr;

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 26.0f;
// The sizes the font is rasterised at, besides kFontPixels: text is drawn with the
// nearest one at or above its own size (draw::text), so a 64-px title is not a 26-px
// glyph blown up and blurred. About 1.5 times apart; the atlas grows from 0.25 MB
// to 2 MB of alpha texels.
constexpr float kLargerFontPixels[] = {40.0f, 60.0f, 96.0f};

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec3 iN0;
layout(location = 8) in vec3 iN1;
layout(location = 9) in vec3 iN2;
layout(location = 10) in vec4 iTint;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uLightDir;     // direction the light travels, unit
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFog;          // start, 1 / (end - start)
out vec4 vColor;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 world = m * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
    vec4 albedo = aColor * iTint;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 toEye = normalize(uCamPos - world.xyz);
    float shine = pow(max(dot(reflect(uLightDir, n), toEye), 0.0), 24.0) * 0.25 * (diffuse > 0.0 ? 1.0 : 0.0);
    vec3 lit = albedo.rgb * (ambient + uLightColor * diffuse) + uLightColor * shine;
    float fog = clamp((length(world.xyz - uCamPos) - uFog.x) * uFog.y, 0.0, 1.0);
    vColor = vec4(mix(lit, uFogColor, fog * fog * (3.0 - 2.0 * fog)), albedo.a);
    gl_Position = uViewProj * world;
}
)";

const char* kColorFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The sky is a dome of directions around the camera, its colour worked out per
// vertex: the gradient and the sun's glow are smooth, and a per-pixel sky cost a
// software rasteriser twice what the terrain did for the same pixels. Drawn after
// the opaque meshes, at kSkyRadius of the far plane, so only the pixels they leave
// pay for it at all (everything that far is fog-coloured anyway).
const char* kSkyVs = R"(#version 330 core
layout(location = 0) in vec3 aDir;   // unit
uniform mat4 uViewProj;     // rotation only: directions, not points
uniform float uRadius;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;       // toward the sun, unit
uniform vec3 uSunColor;
uniform float uSun;
out vec3 vColor;
void main() {
    float up = aDir.y;
    vec3 c = up >= 0.0 ? mix(uHorizon, uTop, pow(clamp(up * 2.5, 0.0, 1.0), 0.7))
                       : mix(uHorizon, uGround, clamp(-up * 6.0, 0.0, 1.0));
    float s = max(dot(aDir, uSunDir), 0.0);
    vColor = c + uSun * uSunColor * (pow(s, 12.0) * 0.25);
    gl_Position = uViewProj * vec4(aDir * uRadius, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The sun's disc: a small square around the sun's direction, added on the dome.
const char* kSunVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProj;     // rotation only
uniform float uRadius;
uniform vec3 uSunDir;
uniform vec3 uSunRight;     // across the disc, kSunHalfSize long
uniform vec3 uSunUp;
out vec3 vDir;
void main() {
    vDir = uSunDir + uSunRight * aCorner.x + uSunUp * aCorner.y;
    gl_Position = uViewProj * vec4(normalize(vDir) * uRadius, 1.0);
}
)";

const char* kSunFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    float s = max(dot(normalize(vDir), uSunDir), 0.0);
    fragColor = vec4(uSunColor * (pow(s, 900.0) * 2.0), 1.0);
}
)";

constexpr float kSkyRadius = 0.98f;  // of the far plane: inside it at every corner of the view
// The ground hides the sky where a ray meets it within this much of the far plane: well
// inside the dome's chords (0.978), so the ground there is nearer than the dome was.
constexpr float kSkyReach = 0.96f;
// pow(s, 900) * 2 is under 1/510 beyond 6.7 degrees from the sun's centre.
constexpr float kSunHalfSize = 0.125f;  // tan(7.1 degrees)

// The dome's rings (elevation, degrees): bunched where the gradient bends (at the
// horizon, and up to 24 degrees where it saturates), kAround directions each.
constexpr float kSkyRingsDeg[] = {-90, -40, -20, -12, -9.6f, -7, -5, -3, -1.5f, 0, 0.5f, 1, 2, 3.5f, 5.5f,
                                  8,   11,  15,  19.5f, 23.6f, 30, 40, 55, 72, 90};
constexpr int kAround = 48;

constexpr int kSkyBands = static_cast<int>(std::size(kSkyRingsDeg)) - 1;
constexpr int kSkyVerticesPerColumn = kSkyBands * 6;

// Unit directions, three per triangle, column by column around and in each from the
// lowest ring up (so the bands of a column above any ring are one run of vertices).
std::vector<Vec3> skyDome() {
    const auto& ringsDeg = kSkyRingsDeg;
    auto dir = [](float elevDeg, int k) {
        const float e = elevDeg * math::kDeg2Rad, a = 2 * math::kPi * static_cast<float>(k) / kAround;
        return Vec3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a));
    };
    std::vector<Vec3> out;
    const int rings = static_cast<int>(std::size(ringsDeg));
    for (int k = 0; k < kAround; ++k)
        for (int r = 0; r + 1 < rings; ++r) {
            // The last column ends on the first one's very directions, so the dome has no
            // crack at the seam: it is all that covers the pixels no mesh drew.
            const int next = (k + 1) % kAround;
            const Vec3 a = dir(ringsDeg[r], k), b = dir(ringsDeg[r], next);
            const Vec3 c = dir(ringsDeg[r + 1], k), d = dir(ringsDeg[r + 1], next);
            out.insert(out.end(), {a, b, d, a, d, c});
        }
    return out;
}

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;   // xyz, size
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iSpin;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vUv;
void main() {
    float c = cos(iSpin), s = sin(iSpin);
    vec2 r = vec2(aCorner.x * c - aCorner.y * s, aCorner.x * s + aCorner.y * c);
    vec3 world = iPosSize.xyz + (uRight * r.x + uUp * r.y) * (iPosSize.w * 0.5);
    vColor = iColor;
    vUv = aCorner;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kParticleFs = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
    float d = dot(vUv, vUv);
    if (d > 1.0) discard;
    float a = (1.0 - d);
    fragColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

// The GLSL 3.30 source as the context takes it: on GL ES 3.0 (WebGL 2) its version
// line becomes GLSL ES 3.00's, with the precision ES asks for; nothing else differs.
std::string forThisContext(const char* src) {
    if constexpr (!gl::kEs) return src;
    constexpr std::string_view desktop = "#version 330 core\n";
    std::string_view s(src);
    if (s.substr(0, desktop.size()) != desktop) return std::string(s);
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n" + std::string(s.substr(desktop.size()));
}

GLuint compile(GLenum kind, const char* source) {
    const std::string text = forThisContext(source);
    const char* src = text.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::error(fmt::format("Shader did not compile: {}", info));
    }
    return s;
}

}  // namespace

GLuint gl::linkProgram(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::error(fmt::format("Shader did not link: {}", info));
        glDeleteShader(v);
        glDeleteShader(f);
        glDeleteProgram(p);
        return 0;
    }
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

namespace {

struct Instance {
    float model[16];
    float normal[9];
    float tint[4];
};
static_assert(sizeof(Instance) == 29 * sizeof(float));

struct ParticleInstance {
    float posSize[4];
    float color[4];
    float spin;
};

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// A ground standing upright, turned by quarter turns about y and not scaled: its bounds
// are then a box in the world too, its heights world y plus the model's own, and its cells
// squares about y in the world as in the model.
bool groundPlacement(const Mat4& model) {
    const Vec3 ax(model[0]), ay(model[1]), az(model[2]);
    const auto unit = [](float v) { return std::abs(std::abs(v) - 1.0f) < 1e-4f; };
    const auto zero = [](float v) { return std::abs(v) < 1e-4f; };
    const bool upright = zero(ay.x) && zero(ay.z) && unit(ay.y) && ay.y > 0 && zero(ax.y) && zero(az.y);
    const bool quarter = (unit(ax.x) && zero(ax.z) && zero(az.x) && unit(az.z)) ||
                         (zero(ax.x) && unit(ax.z) && unit(az.x) && zero(az.z));
    return upright && quarter;
}

// Whether a mesh's parts are its grid's, laid out as GroundGrid says.
bool partsAreCells(const Mesh& mesh, const GroundGrid& grid) {
    if (!grid.valid() || grid.partCells <= 0) return false;
    const int pc = grid.partCells, perSide = (grid.cells + pc - 1) / pc;
    const auto& parts = mesh.parts();
    if (parts.size() != static_cast<size_t>(perSide) * perSide) return false;
    uint32_t next = 0;
    for (int pz = 0; pz < perSide; ++pz)
        for (int px = 0; px < perSide; ++px) {
            const MeshPart& part = parts[static_cast<size_t>(pz) * perSide + px];
            const auto w = static_cast<uint32_t>(std::min(pc, grid.cells - px * pc));
            const auto h = static_cast<uint32_t>(std::min(pc, grid.cells - pz * pc));
            if (part.first != next || part.count != w * h * 6) return false;
            next += part.count;
        }
    return next == mesh.vertexCount();
}

// Frustum planes (a, b, c, d with the normal pointing in) from a view-projection matrix.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    bool sphereVisible(const Vec3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

}  // namespace

struct Renderer::Gpu {
    GLuint meshProgram = 0, skyProgram = 0, sunProgram = 0, particleProgram = 0;
    GLuint skyVao = 0, skyVbo = 0, sunVao = 0;
    GLsizei skyVertices = 0;
    GLuint quadVao = 0, quadVbo = 0;
    // Buffers for the data a frame streams (instances, particles), each filled once
    // per frame. Refilling one that an earlier draw of the same frame reads makes
    // Mesa's software rasteriser finish everything queued so far first (it keeps no
    // second copy): that stall, once per batch, cost more than the drawing.
    std::vector<GLuint> streams;
    size_t streamsUsed = 0;
    // Uniform locations.
    GLint mViewProj = -1, mCamPos = -1, mLightDir = -1, mLightColor = -1, mAmbSky = -1, mAmbGround = -1,
          mFogColor = -1, mFog = -1;
    GLint sViewProj = -1, sRadius = -1, sTop = -1, sHorizon = -1, sGround = -1, sSunDir = -1, sSunColor = -1, sSun = -1;
    GLint uViewProj = -1, uRadius = -1, uSunDir = -1, uSunRight = -1, uSunUp = -1, uSunColor = -1;
    GLint pViewProj = -1, pRight = -1, pUp = -1;
    // Instances by mesh for the camera being drawn.
    struct Batch {
        const Mesh* mesh = nullptr;
        std::vector<Instance> opaque, blended;
        float nearOpaque = 0, farBlended = 0;  // for the draw order
    };
    std::unordered_map<const Mesh*, Batch> batches;
    // One draw: a vertex range of a mesh for a run of instances.
    struct Draw {
        const Mesh* mesh;
        uint32_t first, count;
        uint32_t instance, instances;  // into `instances`
        float key;                     // opaque: nearest first; blended: farthest first
        uint32_t runFrom = 0, runs = 0;  // when runs > 0: these ranges (runFirsts, runCounts) instead
    };
    std::vector<GLint> runFirsts;
    std::vector<GLsizei> runCounts;
    GroundHorizon horizon;
    std::vector<uint8_t> partsInView;
    std::vector<Instance> instances;
    std::vector<Draw> opaqueDraws, blendedDraws;
    std::vector<ParticleInstance> particles;  // the blended ones, then the additive ones
    uint64_t generation = 0;

    void init() {
        meshProgram = gl::linkProgram(kMeshVs, kColorFs);
        skyProgram = gl::linkProgram(kSkyVs, kSkyFs);
        particleProgram = gl::linkProgram(kParticleVs, kParticleFs);
        mViewProj = glGetUniformLocation(meshProgram, "uViewProj");
        mCamPos = glGetUniformLocation(meshProgram, "uCamPos");
        mLightDir = glGetUniformLocation(meshProgram, "uLightDir");
        mLightColor = glGetUniformLocation(meshProgram, "uLightColor");
        mAmbSky = glGetUniformLocation(meshProgram, "uAmbientSky");
        mAmbGround = glGetUniformLocation(meshProgram, "uAmbientGround");
        mFogColor = glGetUniformLocation(meshProgram, "uFogColor");
        mFog = glGetUniformLocation(meshProgram, "uFog");
        sunProgram = gl::linkProgram(kSunVs, kSunFs);
        sViewProj = glGetUniformLocation(skyProgram, "uViewProj");
        sRadius = glGetUniformLocation(skyProgram, "uRadius");
        uViewProj = glGetUniformLocation(sunProgram, "uViewProj");
        uRadius = glGetUniformLocation(sunProgram, "uRadius");
        uSunDir = glGetUniformLocation(sunProgram, "uSunDir");
        uSunRight = glGetUniformLocation(sunProgram, "uSunRight");
        uSunUp = glGetUniformLocation(sunProgram, "uSunUp");
        uSunColor = glGetUniformLocation(sunProgram, "uSunColor");
        sTop = glGetUniformLocation(skyProgram, "uTop");
        sHorizon = glGetUniformLocation(skyProgram, "uHorizon");
        sGround = glGetUniformLocation(skyProgram, "uGround");
        sSunDir = glGetUniformLocation(skyProgram, "uSunDir");
        sSunColor = glGetUniformLocation(skyProgram, "uSunColor");
        sSun = glGetUniformLocation(skyProgram, "uSun");
        pViewProj = glGetUniformLocation(particleProgram, "uViewProj");
        pRight = glGetUniformLocation(particleProgram, "uRight");
        pUp = glGetUniformLocation(particleProgram, "uUp");

        const std::vector<Vec3> dome = skyDome();
        skyVertices = static_cast<GLsizei>(dome.size());
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &skyVbo);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dome.size() * sizeof(Vec3)), dome.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);

        const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        for (int a = 1; a <= 3; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glGenVertexArrays(1, &sunVao);  // the same corners, nothing per instance
        glBindVertexArray(sunVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
        generation = gl::contextGeneration();
    }

    void release() {
        if (!gl::available() || generation != gl::contextGeneration()) return;
        glDeleteProgram(meshProgram);
        glDeleteProgram(skyProgram);
        glDeleteProgram(sunProgram);
        glDeleteBuffers(1, &skyVbo);
        glDeleteVertexArrays(1, &skyVao);
        glDeleteVertexArrays(1, &sunVao);
        glDeleteProgram(particleProgram);
        glDeleteBuffers(1, &quadVbo);
        if (!streams.empty()) glDeleteBuffers(static_cast<GLsizei>(streams.size()), streams.data());
        glDeleteVertexArrays(1, &quadVao);
    }

    // A buffer not yet read this frame, holding `bytes` of `data`.
    GLuint stream(const void* data, size_t bytes) {
        if (streamsUsed == streams.size()) {
            GLuint b = 0;
            glGenBuffers(1, &b);
            streams.push_back(b);
        }
        const GLuint b = streams[streamsUsed++];
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
        return b;
    }

    // Points the instance attributes of a mesh's vertex array at `buffer` from the
    // `first` instance on. Set on every draw: a vertex array name freed with its mesh
    // may come back for another.
    void wire(GLuint vao, GLuint buffer, size_t first) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLsizei s = sizeof(Instance);
        const size_t base = first * sizeof(Instance);
        auto at = [base](size_t floats) { return reinterpret_cast<void*>(base + sizeof(float) * floats); };
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(3 + i);
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, s, at(4 * i));
            glVertexAttribDivisor(3 + i, 1);
        }
        for (int i = 0; i < 3; ++i) {
            glEnableVertexAttribArray(7 + i);
            glVertexAttribPointer(7 + i, 3, GL_FLOAT, GL_FALSE, s, at(16 + 3 * i));
            glVertexAttribDivisor(7 + i, 1);
        }
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, s, at(25));
        glVertexAttribDivisor(10, 1);
    }

    void wireParticles(GLuint buffer, size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const GLsizei ps = sizeof(ParticleInstance);
        const size_t base = first * sizeof(ParticleInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base + offsetof(ParticleInstance, posSize)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base + offsetof(ParticleInstance, color)));
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(base + offsetof(ParticleInstance, spin)));
    }
};

Renderer::Renderer(Window* window) : window_(window), previous_(g_renderer) {
    g_renderer = this;
    if (!ImGui::GetCurrentContext()) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ownsImGui_ = true;
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // no imgui.ini beside the game
        io.LogFilename = nullptr;
        ImFont* font = nullptr;
        if (std::filesystem::exists(kFontPath)) {
            font = io.Fonts->AddFontFromFileTTF(kFontPath, kFontPixels * Screen::dpiScale());
            if (font) {
                // Horizontal oversampling places small glyphs between pixels; the large ones
                // gain little from it and it tripled their share of the atlas (4096x1024
                // texels, now 1024x2048).
                for (float px : kLargerFontPixels) {
                    ImFontConfig cfg;
                    cfg.OversampleH = px >= 60.0f ? 1 : 2;
                    io.Fonts->AddFontFromFileTTF(kFontPath, px * Screen::dpiScale(), &cfg);
                }
                // The atlas keeps a copy of the face (0.75 MB) for each size, to rebuild the
                // glyphs on a new GL context. One is enough: the larger sizes read the first
                // size's, which only the first frees.
                ImVector<ImFontConfig>& sizes = io.Fonts->ConfigData;
                for (int i = 1; i < sizes.Size; ++i) {
                    if (!sizes[i].FontDataOwnedByAtlas || sizes[i].FontDataSize != sizes[0].FontDataSize) continue;
                    ImGui::MemFree(sizes[i].FontData);
                    sizes[i].FontData = sizes[0].FontData;
                    sizes[i].FontDataOwnedByAtlas = false;
                }
            }
        }
        if (!font) {
            Log::error(fmt::format("Font \"{}\" not found; using the built-in font", kFontPath));
            ImFontConfig cfg;
            cfg.SizePixels = 13.0f * Screen::dpiScale();
            io.Fonts->AddFontDefault(&cfg);
        }
    }
    {
        // With GL, built here, not on the first frame, so text can be measured before it.
        // A run without GL builds it only when some text is first measured (draw::textSize):
        // rasterising the face at its sizes was a fifth of a headless start.
        // One byte a texel: GuiDraw makes the RGBA form (four times the size) only where the
        // GL cannot swizzle the single channel to white.
        ImGuiIO& io = ImGui::GetIO();
        if (!io.Fonts->IsBuilt() && hasGl()) io.Fonts->Build();
        io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    }
    if (hasGl()) {
        gpu_ = std::make_unique<Gpu>();
        gpu_->init();
        gui_ = std::make_unique<GuiDraw>();
        if (!gui_->init()) {
            Log::error("The GUI's shaders did not build; the GUI is not drawn");
            gui_.reset();
        }
    }
    if (window_) {
        mouseListener_ = window_->addEventListener([](const SDL_Event& e) {
            if (!ImGui::GetCurrentContext()) return;
            ImGuiIO& io = ImGui::GetIO();
            if (e.type == SDL_MOUSEMOTION) io.MousePos = ImVec2(float(e.motion.x) * Screen::dpiScale(), float(e.motion.y) * Screen::dpiScale());
            else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button >= 1 &&
                     e.button.button <= 3)
                io.MouseDown[e.button.button - 1] = e.type == SDL_MOUSEBUTTONDOWN;
        });
    }
}

Renderer::~Renderer() {
    if (window_ && mouseListener_) window_->removeListener(mouseListener_);
    if (inImGuiFrame_) ImGui::EndFrame();
    if (gui_) gui_->release();
    if (gpu_) gpu_->release();
    if (ownsImGui_) ImGui::DestroyContext();
    if (g_renderer == this) g_renderer = previous_;
}

Renderer* Renderer::current() { return g_renderer; }

bool Renderer::hasGl() const { return window_ && window_->hasGl() && gl::available(); }

void Renderer::finish() {
    if (hasGl()) glFinish();
}

void Renderer::requestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

void Renderer::beginFrame() {
    stats_ = {};
    if (!ImGui::GetCurrentContext()) return;
    if (inImGuiFrame_) ImGui::EndFrame();
    inImGuiFrame_ = false;
    // Nobody sees this frame (headless, no screenshot due): the GUI's drawing would be
    // thrown away, and ImGui's frame alone costs more than many a headless frame's
    // components. The GUI's draw calls do nothing outside a frame.
    guiSkipped_ = ownsImGui_ && !drawsThisFrame();
    if (guiSkipped_) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    ImGui::NewFrame();
    inImGuiFrame_ = true;
}

void Renderer::render() {
    const std::vector<Camera*> cams = Camera::byDepth();
    Camera::setCurrent(nullptr);
    stats_.cameras = static_cast<int>(cams.size());
    const bool draw = drawsThisFrame();
    if (draw) {
        glViewport(0, 0, Screen::width(), Screen::height());
        if (cams.empty()) {
            const RenderSettings* rs = RenderSettings::active();
            const Color c = (rs ? *rs : RenderSettings::defaults()).skyHorizon;
            glClearColor(c.r * 0.2f, c.g * 0.2f, c.b * 0.2f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }
    bool first = true;
    for (Camera* c : cams) {
        Camera::setCurrent(c);
        if (draw) renderCamera(*c, first);
        first = false;
    }
}

void Renderer::renderCamera(Camera& cam, bool first) {
    Gpu& g = *gpu_;
    const RenderSettings& rs = RenderSettings::active() ? *RenderSettings::active() : RenderSettings::defaults();
    const Light* light = Light::main();
    Vec3 lightDir = light ? light->transform().forward() : glm::normalize(Vec3(0.4f, -0.75f, 0.5f));
    Vec3 lightColor = light ? rgb(light->colour) * light->intensity : Vec3(1.0f, 0.96f, 0.88f);

    const Mat4 view = cam.viewMatrix();
    const Mat4 proj = cam.projectionMatrix();
    const Mat4 viewProj = proj * view;
    const Vec3 camPos = cam.transform().position();

    glViewport(0, 0, Screen::width(), Screen::height());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    // Only the depth is cleared: the first camera's sky dome covers every pixel the
    // meshes leave, so clearing the colour too would write the whole frame once more
    // (a full-screen pass a software rasteriser pays for in memory traffic).
    glClear(GL_DEPTH_BUFFER_BIT);

    // Gather instances by mesh, culled against the view. A mesh cut into parts (a
    // terrain) is culled part by part, and each visible part is a draw of its own.
    const Frustum frustum(viewProj);
    // By column of the sky dome, the elevation below which the ground surely hides the
    // sky (see sky_cover.h).
    float groundCover[kAround];
    std::fill(std::begin(groundCover), std::end(groundCover), -math::kPi * 0.5f);
    auto addGround = [&](const Mesh& mesh, const Mat4& model) {
        if (!groundPlacement(model)) return;
        const Vec3 at(model[3]);
        const Vec3 a = Vec3(model * Vec4(mesh.boundsMin(), 1.0f)), b = Vec3(model * Vec4(mesh.boundsMax(), 1.0f));
        const Mat4 toModel = glm::inverse(model);
        const GroundCeiling& modelCeiling = mesh.ground();
        const GroundCeiling ceiling = [&](float x0, float z0, float x1, float z1) {
            const Vec3 p = Vec3(toModel * Vec4(x0, 0, z0, 1)), q = Vec3(toModel * Vec4(x1, 0, z1, 1));
            return modelCeiling(std::min(p.x, q.x), std::min(p.z, q.z), std::max(p.x, q.x), std::max(p.z, q.z)) + at.y;
        };
        for (int k = 0; k < kAround; ++k) {
            const float from = 2 * math::kPi * static_cast<float>(k) / kAround;
            const float to = 2 * math::kPi * static_cast<float>(k + 1) / kAround;
            groundCover[k] = std::max(groundCover[k], groundCoversBelow(camPos, from, to, glm::min(a, b), glm::max(a, b), ceiling,
                                                                        cam.nearClipPlane, cam.farClipPlane * kSkyReach));
        }
    };
    // A ray meets the ground no nearer than this (the eye that far over everything within
    // it; see ground_horizon.h): beyond the near plane at every corner of the view.
    const float clearance = std::max(1.0f, 2.0f * cam.nearClipPlane *
                                               std::sqrt(1.0f + 1.0f / (proj[0][0] * proj[0][0]) + 1.0f / (proj[1][1] * proj[1][1])));
    g.batches.clear();
    g.runFirsts.clear();
    g.runCounts.clear();
    g.instances.clear();
    g.opaqueDraws.clear();
    g.blendedDraws.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        const Mesh* mesh = r->mesh.get();
        if (!mesh || mesh->vertexCount() == 0 || !r->isActiveAndEnabled() || r->colour.a <= 0.0f) continue;
        const Transform& t = r->transform();
        const Mat4 model = t.localToWorldMatrix();
        const Vec3 centre = Vec3(model * Vec4(mesh->boundsCenter(), 1.0f));
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const float radius = mesh->boundingRadius() * scale;
        if (!frustum.sphereVisible(centre, radius)) {
            ++stats_.culled;
            continue;
        }
        Instance in;
        std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
        std::memcpy(in.normal, glm::value_ptr(nm), sizeof in.normal);
        in.tint[0] = r->colour.r, in.tint[1] = r->colour.g, in.tint[2] = r->colour.b, in.tint[3] = r->colour.a;
        const bool opaque = r->colour.a >= 1.0f;
        if (opaque && first && mesh->ground()) addGround(*mesh, model);
        if (opaque && !mesh->parts().empty()) {
            const auto index = static_cast<uint32_t>(g.instances.size());
            bool any = false;
            const auto& parts = mesh->parts();
            g.partsInView.assign(parts.size(), 0);
            for (size_t i = 0; i < parts.size(); ++i)
                g.partsInView[i] = frustum.sphereVisible(Vec3(model * Vec4(parts[i].center, 1.0f)), parts[i].radius * scale);
            // A ground's cells behind nearer ground are left out: each part is then drawn as
            // its runs of cells that may show, row by row from the eye's side.
            const GroundGrid& grid = mesh->groundGrid();
            // Not on GL ES: WebGL has no multi-draw, and a draw call a run costs a browser more
            // than the triangles saved.
            const bool byCells = !gl::kEs && partsAreCells(*mesh, grid) && groundPlacement(model) &&
                                 g.horizon.update(grid, Vec3(glm::inverse(model) * Vec4(camPos, 1.0f)), clearance, g.partsInView);
            const int pc = std::max(grid.partCells, 1), perSide = byCells ? (grid.cells + pc - 1) / pc : 0;
            const Vec3 eyeModel = byCells ? Vec3(glm::inverse(model) * Vec4(camPos, 1.0f)) : Vec3(0);
            for (size_t i = 0; i < parts.size(); ++i) {
                if (!g.partsInView[i]) continue;
                const MeshPart& part = parts[i];
                const Vec3 c = Vec3(model * Vec4(part.center, 1.0f));
                const float pr = part.radius * scale;
                Gpu::Draw d{mesh, part.first, part.count, index, 1, glm::length(c - camPos) - pr};
                if (byCells) {
                    const int px = static_cast<int>(i) % perSide, pz = static_cast<int>(i) / perSide;
                    const int x0 = px * pc, x1 = std::min(x0 + pc, grid.cells), z0 = pz * pc, z1 = std::min(z0 + pc, grid.cells);
                    const bool backwards = eyeModel.z > part.center.z;
                    d.runFrom = static_cast<uint32_t>(g.runFirsts.size());
                    uint32_t shown = 0;
                    for (int k = 0; k < z1 - z0; ++k) {
                        const int iz = backwards ? z1 - 1 - k : z0 + k;
                        const uint32_t row = part.first + static_cast<uint32_t>((iz - z0) * (x1 - x0)) * 6;
                        for (int ix = x0; ix < x1;) {
                            if (g.horizon.hidden(ix, iz)) {
                                ++ix;
                                continue;
                            }
                            const int from = ix;
                            while (ix < x1 && !g.horizon.hidden(ix, iz)) ++ix;
                            g.runFirsts.push_back(static_cast<GLint>(row + static_cast<uint32_t>(from - x0) * 6));
                            g.runCounts.push_back(static_cast<GLsizei>((ix - from) * 6));
                            shown += static_cast<uint32_t>(ix - from) * 6;
                        }
                    }
                    d.runs = static_cast<uint32_t>(g.runFirsts.size()) - d.runFrom;
                    if (d.runs == 0) continue;
                    d.count = shown;
                }
                g.opaqueDraws.push_back(d);
                stats_.triangles += d.count / 3;
                any = true;
            }
            if (!any) {
                ++stats_.culled;
                continue;
            }
            g.instances.push_back(in);
            ++stats_.instances;
            continue;
        }
        const float distance = glm::length(centre - camPos);
        auto& b = g.batches[mesh];
        if (!b.mesh) {
            b.mesh = mesh;
            b.nearOpaque = std::numeric_limits<float>::max();
            b.farBlended = -std::numeric_limits<float>::max();
        }
        if (opaque) {
            b.opaque.push_back(in);
            b.nearOpaque = std::min(b.nearOpaque, distance - radius);
        } else {
            b.blended.push_back(in);
            b.farBlended = std::max(b.farBlended, distance);
        }
        ++stats_.instances;
        stats_.triangles += static_cast<int64_t>(mesh->triangleCount());
    }
    for (auto& entry : g.batches) {
        auto& b = entry.second;  // a named reference, not a binding: clang 14 cannot capture those
        const auto count = static_cast<uint32_t>(b.mesh->vertexCount());
        auto add = [&](std::vector<Instance>& items, std::vector<Gpu::Draw>& to, float key) {
            if (items.empty()) return;
            to.push_back({b.mesh, 0, count, static_cast<uint32_t>(g.instances.size()), static_cast<uint32_t>(items.size()), key});
            g.instances.insert(g.instances.end(), items.begin(), items.end());
        };
        add(b.opaque, g.opaqueDraws, b.nearOpaque);
        add(b.blended, g.blendedDraws, b.farBlended);
    }
    // Opaque nearest first, so the depth test rejects what they hide before it is
    // shaded; blended farthest first, so they mix in the right order.
    std::sort(g.opaqueDraws.begin(), g.opaqueDraws.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::sort(g.blendedDraws.begin(), g.blendedDraws.end(), [](const auto& a, const auto& b) { return a.key > b.key; });

    glUseProgram(g.meshProgram);
    glUniformMatrix4fv(g.mViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(g.mCamPos, 1, glm::value_ptr(camPos));
    glUniform3fv(g.mLightDir, 1, glm::value_ptr(glm::normalize(lightDir)));
    glUniform3fv(g.mLightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(g.mAmbSky, 1, glm::value_ptr(rgb(rs.ambient)));
    glUniform3fv(g.mAmbGround, 1, glm::value_ptr(rgb(rs.ambient) * 0.75f));
    glUniform3fv(g.mFogColor, 1, glm::value_ptr(rgb(rs.fogColour)));
    const float fogSpan = std::max(rs.fogEnd - rs.fogStart, 1e-3f);
    glUniform2f(g.mFog, rs.fogStart, 1.0f / fogSpan);

    // Every instance of this camera in one buffer, filled once.
    const GLuint instanceBuffer =
        g.instances.empty() ? 0 : g.stream(g.instances.data(), g.instances.size() * sizeof(Instance));
    auto drawAll = [&](const std::vector<Gpu::Draw>& draws) {
        for (const Gpu::Draw& d : draws) {
            const GLuint vao = d.mesh->gpuVertexArray();
            if (!vao) continue;
            g.wire(vao, instanceBuffer, d.instance);
            if (d.runs > 0)
                gl::multiDrawArrays(GL_TRIANGLES, g.runFirsts.data() + d.runFrom, g.runCounts.data() + d.runFrom,
                                    static_cast<GLsizei>(d.runs));
            else
                glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count),
                                      static_cast<GLsizei>(d.instances));
            ++stats_.drawCalls;
        }
    };
    drawAll(g.opaqueDraws);

    // The sky behind the opaque meshes: the depth test leaves it only the pixels they
    // did not cover.
    if (first) {
        Mat4 rotOnly = view;
        rotOnly[3] = Vec4(0, 0, 0, 1);
        const Mat4 skyViewProj = proj * rotOnly;
        const float radius = cam.farClipPlane * kSkyRadius;
        const Vec3 sunDir = glm::normalize(-lightDir);
        glUseProgram(g.skyProgram);
        glUniformMatrix4fv(g.sViewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
        glUniform1f(g.sRadius, radius);
        glUniform3fv(g.sTop, 1, glm::value_ptr(rgb(rs.skyTop)));
        glUniform3fv(g.sHorizon, 1, glm::value_ptr(rgb(rs.skyHorizon)));
        glUniform3fv(g.sGround, 1, glm::value_ptr(rgb(rs.groundColour)));
        glUniform3fv(g.sSunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(g.sSunColor, 1, glm::value_ptr(lightColor));
        glUniform1f(g.sSun, rs.sun ? 1.0f : 0.0f);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);  // seen from inside
        glBindVertexArray(g.skyVao);
        // In each column the bands wholly below what the ground hides for certain are
        // left out. A band's chords sag below its lower ring, so from there up the
        // column is closed; and a column's pixels have directions between its sides.
        // Runs that meet (a column drawn from its lowest band after another) are one.
        GLint firsts[kAround];
        GLsizei counts[kAround];
        GLsizei runs = 0;
        for (int k = 0; k < kAround; ++k) {
            const float coverDeg = groundCover[k] * math::kRad2Deg - 0.25f;
            int band = 0;
            while (band + 1 < kSkyBands && kSkyRingsDeg[band + 1] <= coverDeg) ++band;
            const GLint from = k * kSkyVerticesPerColumn + band * 6;
            const GLsizei count = (kSkyBands - band) * 6;
            if (runs > 0 && firsts[runs - 1] + counts[runs - 1] == from) counts[runs - 1] += count;
            else firsts[runs] = from, counts[runs++] = count;
        }
        gl::multiDrawArrays(GL_TRIANGLES, firsts, counts, runs);
        ++stats_.drawCalls;
        if (rs.sun && frustum.sphereVisible(camPos + sunDir * radius, radius * kSunHalfSize * 1.5f)) {
            const Vec3 side = std::abs(sunDir.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
            const Vec3 right = glm::normalize(glm::cross(side, sunDir)) * kSunHalfSize;
            const Vec3 up = glm::normalize(glm::cross(sunDir, right)) * kSunHalfSize;
            glUseProgram(g.sunProgram);
            glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, glm::value_ptr(skyViewProj));
            glUniform1f(g.uRadius, radius * 0.99f);  // just inside the dome
            glUniform3fv(g.uSunDir, 1, glm::value_ptr(sunDir));
            glUniform3fv(g.uSunRight, 1, glm::value_ptr(right));
            glUniform3fv(g.uSunUp, 1, glm::value_ptr(up));
            glUniform3fv(g.uSunColor, 1, glm::value_ptr(lightColor));
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glBindVertexArray(g.sunVao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisable(GL_BLEND);
            ++stats_.drawCalls;
        }
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glUseProgram(g.meshProgram);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawAll(g.blendedDraws);

    // Particles: blended ones, then the glowing ones on top, from one buffer.
    g.particles.clear();
    size_t alphaCount = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (ParticleSystem* ps : ParticleSystem::all()) {
            if (!ps->isActiveAndEnabled() || ps->additive != (pass == 1)) continue;
            for (const auto& p : ps->particles()) {
                const Color c = ps->colourOf(p);
                if (c.a <= 0.003f) continue;
                g.particles.push_back({{p.position.x, p.position.y, p.position.z, ps->sizeOf(p)}, {c.r, c.g, c.b, c.a}, p.spin});
            }
            if (pass == 0) alphaCount = g.particles.size();
        }
    // Blended smoke over smoke shows right only far to near (the glowing ones add up in
    // any order). A few hundred a frame: the sort costs less than their upload.
    {
        const Vec3 eye = cam.transform().position(), ahead = cam.transform().forward();
        auto depth = [&](const ParticleInstance& p) {
            return (p.posSize[0] - eye.x) * ahead.x + (p.posSize[1] - eye.y) * ahead.y + (p.posSize[2] - eye.z) * ahead.z;
        };
        std::sort(g.particles.begin(), g.particles.begin() + static_cast<std::ptrdiff_t>(alphaCount),
                  [&](const ParticleInstance& a, const ParticleInstance& b) { return depth(a) > depth(b); });
    }
    stats_.particles += static_cast<int>(g.particles.size());
    if (!g.particles.empty()) {
        const Quat q = cam.transform().rotation();
        glUseProgram(g.particleProgram);
        glUniformMatrix4fv(g.pViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(g.pRight, 1, glm::value_ptr(q * math::kRight));
        glUniform3fv(g.pUp, 1, glm::value_ptr(q * math::kUp));
        glDisable(GL_CULL_FACE);
        glBindVertexArray(g.quadVao);
        const GLuint buffer = g.stream(g.particles.data(), g.particles.size() * sizeof(ParticleInstance));
        auto drawParticles = [&](size_t from, size_t count) {
            if (count == 0) return;
            g.wireParticles(buffer, from);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
            ++stats_.drawCalls;
        };
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawParticles(0, alphaCount);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        drawParticles(alphaCount, g.particles.size() - alphaCount);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::readBackBuffer(std::vector<uint8_t>& out, int& w, int& h) {
    w = Screen::width();
    h = Screen::height();
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows run bottom-up; PNG's top-down. The back buffer's alpha is not the
    // picture's: make it opaque.
    out.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&out[y * row], &raw[(h - 1 - y) * row], row);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
}

void Renderer::endFrame() {
    if (inImGuiFrame_) {
        ImGui::Render();
        inImGuiFrame_ = false;
        ImDrawData* dd = ImGui::GetDrawData();
        if (dd) stats_.guiDrawCalls = cullInvisibleGui(*dd).commandsLeft;
        if (gui_ && drawsThisFrame() && dd) gui_->render(*dd, Screen::width(), Screen::height());
    }
    // Asked for during a frame whose GUI was skipped: the next frame has it.
    const bool guiMissing = guiSkipped_ && hasGl();
    if ((captureNext_ || !screenshotPath_.empty()) && !guiMissing) {
        if (hasGl()) {
            std::vector<uint8_t> px;
            int w = 0, h = 0;
            readBackBuffer(px, w, h);
            if (!screenshotPath_.empty() && writePng(screenshotPath_, w, h, px)) {
                ++screenshotsWritten_;
                Log::info(fmt::format("Screenshot written: {} ({}x{})", screenshotPath_, w, h));
            }
            if (captureNext_) {
                captured_ = std::move(px);
                capturedW_ = w;
                capturedH_ = h;
            }
        } else if (!screenshotPath_.empty()) {
            Log::error(fmt::format("Screenshot \"{}\" not written: no OpenGL context", screenshotPath_));
        }
        screenshotPath_.clear();
        captureNext_ = false;
    }
    last_ = stats_;
    if (window_) window_->swap();
    if (gpu_) gpu_->streamsUsed = 0;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::error(fmt::format("Screenshot \"{}\" not written: no pixels", path));
        return false;
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // A ".bmp" name gets an uncompressed picture (quick for a script to read and compare).
    const bool bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
    if (!(bmp ? stbi_write_bmp(path.c_str(), width, height, 4, rgba.data())
              : stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))) {
        Log::error(fmt::format("Screenshot \"{}\" not written: the file could not be opened for writing", path));
        return false;
    }
    return true;
}

}  // namespace kestrel
