// Builds the Spikeball model: a molten core with heated spikes, as a Wavefront
// OBJ file with its MTL library, diffuse maps (JPEG) and tangent-space normal
// maps (PNG) for the materials "Core" and "Spike".
//
// Usage: make_spikeball PARAMETERS.txt OUTPUT_DIR
// Writes Spikeball.obj, Spikeball.mtl, Spikeball_core.jpg,
// Spikeball_core_normal.png, Spikeball_spike.jpg and Spikeball_spike_normal.png.
// Everything follows from the parameters and the seed, so every build writes
// the same bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image_file.h"
#include "sync/number_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalized(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// Parameters as "name value" lines; '#' starts a comment.
struct Parameters {
    std::map<std::string, double> values;
    // Reads the whole file. Each line loses everything from its first '#' and is kept only if it
    // has a name and a second word that parseNumber accepts; words after the second are ignored,
    // and a repeated name keeps its last value. Returns false only when the file cannot be opened,
    // so a file with no usable lines still succeeds, and absent names surface later through
    // operator[].
    bool read(const char* path) {
        std::ifstream in(path);
        if (!in) return false;
        std::string line;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string name, word;
            double value;
            if (words >> name >> word && parseNumber(word, value)) values[name] = value;
        }
        return true;
    }
    // Any lookup of an absent name ends the program with status 1 after naming the parameter, so
    // callers never get a default value.
    double operator[](const std::string& name) const {
        auto found = values.find(name);
        if (found == values.end()) {
            std::fprintf(stderr, "make_spikeball: parameter %s is missing\n", name.c_str());
            std::exit(1);
        }
        return found->second;
    }
};

// A small deterministic generator (numbers in [0, 1)).
struct Random {
    std::uint32_t state;
    // Applies three xorshift steps to the 32-bit state, then divides the new state by 2^32; for
    // example, a state of 2147483648 yields 0.5. Each call advances the state, so the order of
    // calls fixes every later value.
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 4294967296.0;
    }
};

// Mixes the three cell coordinates and the seed into one 32-bit value through rounds of multiply
// and shift-xor. The same inputs always give the same value, which lets the noise functions be
// sampled per pixel in any order.
std::uint32_t hash3(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= std::uint32_t(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= std::uint32_t(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    h ^= std::uint32_t(z) * 0x9E3779B1u;
    h = (h ^ (h >> 16)) * 0x85EBCA77u;
    return h ^ (h >> 13);
}
// Keeps the low 24 bits and scales them into [0, 1): 0x800000 gives 0.5, and 0xFFFFFF gives just
// under 1.
double unit(std::uint32_t h) { return (h & 0xFFFFFF) / 16777216.0; }

// Smooth value noise in 3D, about [0, 1).
double valueNoise(Vec3 p, std::uint32_t seed) {
    // The lattice cell is found with floor, so negative coordinates land in the right cell: p.x =
    // -0.25 gives ix = -1 and fx = 0.75.
    int ix = int(std::floor(p.x)), iy = int(std::floor(p.y)), iz = int(std::floor(p.z));
    double fx = p.x - ix, fy = p.y - iy, fz = p.z - iz;
    // Smoothstep easing 3t²-2t³ has zero slope at 0 and 1, so neighbouring cells join without
    // creases; s(0.5) = 0.5.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    double u = s(fx), v = s(fy), w = s(fz);
    auto c = [&](int dx, int dy, int dz) { return unit(hash3(ix + dx, iy + dy, iz + dz, seed)); };
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    // Blends the eight corner values first along x, then y, then z; at an integer point it returns
    // that corner's hashed value exactly.
    return lerp(lerp(lerp(c(0, 0, 0), c(1, 0, 0), u), lerp(c(0, 1, 0), c(1, 1, 0), u), v),
                lerp(lerp(c(0, 0, 1), c(1, 0, 1), u), lerp(c(0, 1, 1), c(1, 1, 1), u), v), w);
}

// Adds octaves of value noise, each at 2.03 times the previous frequency, half the previous
// amplitude and seed + i. The sum is then divided by the total of the amplitudes, so the result
// stays in the range of a single octave; with three octaves the weights are 0.5, 0.25 and 0.125,
// totalling 0.875.
double fractal(Vec3 p, std::uint32_t seed, int octaves) {
    double sum = 0, amplitude = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(p, seed + std::uint32_t(i));
        norm += amplitude;
        p = p * 2.03;
        amplitude *= 0.5;
    }
    return sum / norm;
}

// Cellular noise: distances to the nearest and second-nearest feature points,
// and the nearest point's cell hash.
struct Cells {
    double f1, f2;
    std::uint32_t id;
};
// Searches the 27 cells around p's cell, each holding one feature point placed inside it by three
// values derived from that cell's hash. f1 and f2 keep the two smallest distances, and f2 takes
// the old f1 on each new minimum. f2 - f1 is 0 where p lies equally far from two points, which is
// where cracks are drawn.
Cells cellular(Vec3 p, std::uint32_t seed) {
    int ix = int(std::floor(p.x)), iy = int(std::floor(p.y)), iz = int(std::floor(p.z));
    // The start distances exceed any distance within the searched cells, so the first feature
    // point replaces them.
    Cells c{1e9, 1e9, 0};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                std::uint32_t h = hash3(ix + dx, iy + dy, iz + dz, seed);
                Vec3 feature{ix + dx + unit(h), iy + dy + unit(h * 747796405u + 1u), iz + dz + unit(h * 2891336453u + 7u)};
                Vec3 d = feature - p;
                double dist = std::sqrt(dot(d, d));
                if (dist < c.f1) {
                    c.f2 = c.f1;
                    c.f1 = dist;
                    c.id = h;
                } else if (dist < c.f2) {
                    c.f2 = dist;
                }
            }
    return c;
}

// Clamps to [0, 1], then rounds to the nearest of 0..255: 0.5 gives 127.5, which lround takes to
// 128; -0.2 gives 0, and 1.3 gives 255.
std::uint8_t byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// A tangent-space normal map from a height field that wraps horizontally.
Image normalMap(const std::vector<double>& height, int w, int h, double strength) {
    // For each texel the slope is taken by central differences. x wraps around (x = -1 reads
    // column w - 1), matching the horizontal seam of both maps, while y is clamped at the top and
    // bottom rows. The normal (-dx, -dy, 1) is normalised and mapped from [-1, 1] to bytes, so a
    // flat area gives (128, 128, 255, 255); strength scales the slopes and deepens the relief.
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](int xx, int yy) {
                xx = (xx + w) % w;
                yy = std::clamp(yy, 0, h - 1);
                return height[std::size_t(yy) * std::size_t(w) + std::size_t(xx)];
            };
            double dx = (at(x + 1, y) - at(x - 1, y)) * strength;
            double dy = (at(x, y - 1) - at(x, y + 1)) * strength;  // picture rows grow downwards, t upwards
            Vec3 n = normalized({-dx, -dy, 1.0});
            std::uint8_t* p = out.at(x, y);
            p[0] = byte(n.x * 0.5 + 0.5);
            p[1] = byte(n.y * 0.5 + 0.5);
            p[2] = byte(n.z * 0.5 + 0.5);
            p[3] = 255;
        }
    return out;
}

// Molten core: basalt plates with glowing cracks, on the sphere (so the
// equirectangular picture has no seam).
void makeCoreTextures(const Parameters& params, std::uint32_t seed, Image& diffuse, Image& normals) {
    // Each texel becomes the direction of a point on the unit sphere, and every pattern is sampled
    // in 3D at that direction, so the left and right edges and the poles meet without a seam.
    // crack_cells is halved because the unit sphere spans two units across, which puts about
    // crack_cells cells across the diameter.
    const int w = int(params["core_texture_width"]), h = int(params["core_texture_height"]);
    const double cells = params["crack_cells"] / 2.0;
    diffuse = Image(w, h);
    std::vector<double> height(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        // Row 0 sits just below the north pole, and latitude falls toward -pi/2 down the picture;
        // with h = 512, row 0 is at pi*(0.5 - 0.5/512). buildCore's v = 0.5 + asin(y)/pi inverts
        // this to v = 1 - (y + 0.5)/h.
        double latitude = kPi * (0.5 - (y + 0.5) / h);
        for (int x = 0; x < w; ++x) {
            // Longitude runs from -pi at the left edge to pi at the right; buildCore's u = 0.5 +
            // atan2(z, x)/(2 pi) maps it back to (x + 0.5)/w.
            double longitude = 2 * kPi * ((x + 0.5) / w) - kPi;
            Vec3 d{std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)};
            // Low-frequency noise with three separate seeds bends the cell lookup point, so crack
            // lines wander instead of following straight cell borders.
            Vec3 warp{fractal(d * 3.0, seed + 11, 3), fractal(d * 3.0, seed + 23, 3), fractal(d * 3.0, seed + 37, 3)};
            Cells c = cellular(d * cells + warp * 0.9, seed);
            double edge = c.f2 - c.f1;                       // 0 on a crack
            // With edge = 0.1, crack is exp(-1.6), about 0.20, while glow is exp(-0.9), about
            // 0.41, so heat reaches further onto the plates than the bright seam does.
            double crack = std::exp(-edge * edge * 160.0);   // molten seam
            double glow = std::exp(-edge * 9.0);             // heat spilling onto the plates
            double grain = fractal(d * 40.0, seed + 5, 4);
            // Each plate's tone comes from its nearest feature point's hash, so a whole plate
            // shares one tone between 0.55 and 1.
            double plate = 0.55 + 0.45 * unit(c.id);
            double r = 0.09 + 0.07 * plate * grain + 0.55 * glow * glow + 1.0 * crack;
            double g = 0.075 + 0.055 * plate * grain + 0.12 * glow * glow + 0.42 * crack + 0.4 * std::pow(crack, 6.0);
            double b = 0.07 + 0.05 * plate * grain + 0.02 * glow + 0.28 * crack * crack;
            std::uint8_t* p = diffuse.at(x, y);
            p[0] = byte(r);
            p[1] = byte(g);
            p[2] = byte(b);
            p[3] = 255;
            // Height rises with distance from a crack and levels off once edge reaches 0.2, so
            // cracks become grooves in the normal map; grain and plate tone add texture on top.
            height[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                std::min(1.0, edge * 5.0) * 0.8 + grain * 0.35 + 0.15 * plate;
        }
    }
    normals = normalMap(height, w, h, 6.0);
}

// Spikes: grooved iron that heats from the base (bottom of the picture) to a
// white-hot tip (top).
void makeSpikeTextures(const Parameters& params, std::uint32_t seed, Image& diffuse, Image& normals) {
    // The picture wraps around a spike horizontally and runs from the base at the bottom row to
    // the tip at the top row, matching the texture grid laid out in buildSpikes.
    const int w = int(params["spike_texture_width"]), h = int(params["spike_texture_height"]);
    diffuse = Image(w, h);
    std::vector<double> height(std::size_t(w) * std::size_t(h));
    // This generator is separate from buildSpikes' and seeded differently; it draws the ten groove
    // phases in order, so they are fixed for a given seed.
    Random random{seed * 7919u + 1u};
    std::array<double, 10> phase{};
    for (double& p : phase) p = random.next() * 2 * kPi;
    for (int y = 0; y < h; ++y) {
        double along = 1.0 - (y + 0.5) / h;  // 0 at the base, 1 at the tip
        for (int x = 0; x < w; ++x) {
            double around = (x + 0.5) / w;
            double groove = 0;
            // Harmonic k has 3(k+1) whole periods around the picture, so the groove value matches
            // at the left and right edges. Amplitudes fall as 1/(k+1), and along*(k % 3) shifts
            // some harmonics' phase toward the tip so the grooves drift.
            for (int k = 0; k < 10; ++k)
                groove += std::sin(2 * kPi * (3 * (k + 1)) * around + phase[std::size_t(k)] + along * (k % 3)) / (k + 1);
            groove = 0.5 + 0.35 * groove;
            // Grain is sampled on a cylinder of radius 2 and height 14, so it too wraps around
            // without a seam and is stretched along the spike.
            Vec3 onCylinder{std::cos(2 * kPi * around) * 2.0, along * 14.0, std::sin(2 * kPi * around) * 2.0};
            double grain = fractal(onCylinder, seed + 3, 4);
            // Heat is 0 below about a quarter of the length and reaches about 1 at the tip; grain
            // moves the threshold by up to 0.06. With grain 0.5 and along 0.625, the ratio is 0.5
            // and heat is 0.5^1.6, about 0.33.
            double heat = std::pow(std::clamp((along - 0.25 + 0.12 * (grain - 0.5)) / 0.75, 0.0, 1.0), 1.6);
            double iron = 0.16 + 0.14 * groove + 0.1 * grain;
            // At full heat the iron term vanishes and the colour reaches (1.0, 0.75, 0.55). Red
            // rises first, then green, then blue, shifting the colour from dull red toward white.
            double r = iron * 0.8 * (1 - heat) + heat * (0.9 + 0.1 * heat);
            double g = iron * 0.72 * (1 - heat) + heat * heat * 0.75;
            double b = iron * 0.7 * (1 - heat) + std::pow(heat, 4.0) * 0.55;
            std::uint8_t* p = diffuse.at(x, y);
            p[0] = byte(r);
            p[1] = byte(g);
            p[2] = byte(b);
            p[3] = 255;
            height[std::size_t(y) * std::size_t(w) + std::size_t(x)] = groove * 0.8 + grain * 0.3;
        }
    }
    normals = normalMap(height, w, h, 3.0);
}

// The mesh, with corners written p/t/n.
struct Mesh {
    // Both builders push positions and normals together, so one index serves both; that is why
    // each corner stores its position index as n as well. All indices are zero-based.
    std::vector<Vec3> positions, normals;
    std::vector<std::array<double, 2>> texCoords;
    struct Corner {
        int p, t, n;
    };
    // Two face lists keep the two materials apart for the OBJ groups.
    std::vector<std::array<Corner, 3>> coreFaces, spikeFaces;
};

// An icosphere of unit radius: vertices and triangles.
void icosphere(int levels, std::vector<Vec3>& vertices, std::vector<std::array<int, 3>>& triangles) {
    // The 12 corners of an icosahedron are built from the golden ratio and pushed onto the unit
    // sphere, and 20 triangles join them.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    vertices = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& v : vertices) v = normalized(v);
    triangles = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    // Each level replaces every triangle by four and adds one vertex per edge, pushed out to the
    // sphere. Level 1 gives 80 triangles on 42 vertices, and level n gives 20·4^n triangles on
    // 10·4^n + 2 vertices. New vertices follow the earlier ones, so the first 12 stay the
    // icosahedron corners.
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            // The key orders the two indices, so both triangles sharing an edge find the same
            // midpoint instead of making a duplicate.
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            vertices.push_back(normalized(vertices[std::size_t(a)] + vertices[std::size_t(b)]));
            int index = int(vertices.size()) - 1;
            middles[key] = index;
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& tri : triangles) {
            int a = middle(tri[0], tri[1]), b = middle(tri[1], tri[2]), c = middle(tri[2], tri[0]);
            // The three corner triangles and the middle one all keep the parent's winding.
            finer.push_back({tri[0], a, c});
            finer.push_back({tri[1], b, a});
            finer.push_back({tri[2], c, b});
            finer.push_back({a, b, c});
        }
        triangles.swap(finer);
    }
}

void buildCore(const Parameters& params, Mesh& mesh) {
    std::vector<Vec3> vertices;
    std::vector<std::array<int, 3>> triangles;
    // The unit sphere directions double as normals, and the positions are those directions scaled
    // by core_radius.
    icosphere(int(params["core_subdivisions"]), vertices, triangles);
    const double radius = params["core_radius"];
    // Offset added to the icosphere's indices; positions and normals grow together here, so it
    // also indexes the normals.
    const int firstPosition = int(mesh.positions.size());
    for (const Vec3& v : vertices) {
        mesh.positions.push_back(v * radius);
        mesh.normals.push_back(v);
    }
    // Equirectangular texture coordinates; a triangle across the seam takes
    // its coordinates past u = 1 so it does not stretch over the whole map.
    std::map<std::pair<long, long>, int> texIndex;
    auto texCoord = [&](double u, double v) {
        // Coordinates are rounded to millionths for the lookup, so corners with the same u and v
        // share one vt entry. A seam corner shifted past 1 gets its own entry, separate from its
        // unshifted copy.
        auto key = std::make_pair(std::lround(u * 1e6), std::lround(v * 1e6));
        auto found = texIndex.find(key);
        if (found != texIndex.end()) return found->second;
        mesh.texCoords.push_back({u, v});
        int index = int(mesh.texCoords.size()) - 1;
        texIndex[key] = index;
        return index;
    };
    for (const auto& tri : triangles) {
        std::array<double, 3> u, v;
        for (int i = 0; i < 3; ++i) {
            const Vec3& d = vertices[std::size_t(tri[std::size_t(i)])];
            u[std::size_t(i)] = 0.5 + std::atan2(d.z, d.x) / (2 * kPi);
            v[std::size_t(i)] = 0.5 + std::asin(std::clamp(d.y, -1.0, 1.0)) / kPi;
        }
        // Example: u values of 0.98, 0.99 and 0.02 give maxU 0.99, and 0.02 becomes 1.02, so the
        // triangle covers a narrow strip instead of almost the whole width.
        double maxU = *std::max_element(u.begin(), u.end());
        for (double& x : u)
            if (maxU - x > 0.5) x += 1.0;
        // A pole corner takes the middle of its neighbours' longitudes.
        for (int i = 0; i < 3; ++i) {
            const Vec3& d = vertices[std::size_t(tri[std::size_t(i)])];
            // At a pole, x and z are near zero and atan2 gives no useful longitude, so the corner
            // takes the mean of its two neighbours' u, after the seam shift.
            if (std::fabs(d.y) > 0.9999)
                u[std::size_t(i)] = (u[std::size_t((i + 1) % 3)] + u[std::size_t((i + 2) % 3)]) / 2;
        }
        std::array<Mesh::Corner, 3> face;
        for (int i = 0; i < 3; ++i) {
            int p = firstPosition + tri[std::size_t(i)];
            // Position and normal share the index p, because buildCore pushed them together.
            face[std::size_t(i)] = {p, texCoord(u[std::size_t(i)], v[std::size_t(i)]), p};
        }
        mesh.coreFaces.push_back(face);
    }
}

// Each vertex of an icosphere at level spike_layout becomes the axis of one spike, and its
// triangles go unused. Every spike is a stack of rings, each with sides vertices, plus one tip
// vertex, so each spike adds rings*sides + 1 positions and the same number of normals.
void buildSpikes(const Parameters& params, std::uint32_t seed, Mesh& mesh) {
    std::vector<Vec3> axes;
    std::vector<std::array<int, 3>> unused;
    icosphere(int(params["spike_layout"]), axes, unused);
    const int sides = int(params["spike_sides"]), rings = int(params["spike_rings"]);
    const double coreRadius = params["core_radius"], baseRadius = params["spike_base_radius"];
    const double taper = params["spike_taper"], jitter = params["spike_jitter"];
    // Two draws per spike, length then twist, in axis order; reordering them changes the whole
    // mesh.
    Random random{seed * 2654435761u + 12345u};

    // Texture coordinates are the same for every spike: one grid around x along.
    const int firstTex = int(mesh.texCoords.size());
    // The grid has one more column than sides: column sides repeats u = 1, so the last quad around
    // a spike runs to 1 instead of jumping back to 0. Row rings, at v = 1, is used only by the
    // tip.
    for (int ring = 0; ring <= rings; ++ring)
        for (int side = 0; side <= sides; ++side)
            mesh.texCoords.push_back({double(side) / sides, double(ring) / rings});

    for (std::size_t s = 0; s < axes.size(); ++s) {
        const Vec3 axis = axes[s];
        // The first 12 axes are the icosahedron corners and get the major length. Each length is
        // then scaled by a factor in [1 - jitter, 1 + jitter).
        const double length = (s < 12 ? params["spike_major_length"] : params["spike_length"]) *
                              (1.0 + jitter * (2 * random.next() - 1));
        const double twist = random.next() * 2 * kPi;
        // The helper must not be parallel to the axis, or the cross product would vanish;
        // switching to x near the poles keeps u and w a perpendicular frame around the axis.
        Vec3 helper = std::fabs(axis.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        Vec3 u = normalized(cross(helper, axis)), w = cross(axis, u);
        // The base sits a little inside the core so the join is hidden.
        const double start = coreRadius * 0.97, span = length + coreRadius * 0.03;
        // With core_radius 1 and a length of 0.5, the base ring sits at 0.97 along the axis and
        // the tip at 1.5.
        const int firstPosition = int(mesh.positions.size());
        for (int ring = 0; ring < rings; ++ring) {
            double t = double(ring) / rings;
            // t stays below 1 on the rings, so the radius never reaches zero there; the point
            // closes at the separate tip vertex. A taper of 1 gives a straight cone.
            double radius = baseRadius * std::pow(1.0 - t, taper);
            double slope = -baseRadius * taper * std::pow(1.0 - t, taper - 1.0);  // d radius / d t
            for (int side = 0; side < sides; ++side) {
                double angle = twist + 2 * kPi * side / sides;
                Vec3 radial = u * std::cos(angle) + w * std::sin(angle);
                mesh.positions.push_back(axis * (start + span * t) + radial * radius);
                // The side profile is axis*span*t + radial*radius(t), whose tangent along the
                // spike is axis*span + radial*slope. radial*span - axis*slope is perpendicular to
                // that tangent, so with a shrinking radius the normal leans toward the tip.
                mesh.normals.push_back(normalized(radial * span - axis * slope));
            }
        }
        const int tip = int(mesh.positions.size());
        mesh.positions.push_back(axis * (start + span));
        mesh.normals.push_back(axis);

        // Positions wrap with side % sides, so the last quad joins the first vertex, while the
        // texture columns do not wrap.
        auto ringVertex = [&](int ring, int side) { return firstPosition + ring * sides + side % sides; };
        auto tex = [&](int ring, int side) { return firstTex + ring * (sides + 1) + side; };
        // Each pair of neighbouring rings gives sides quads, each split into triangles a-b-c and
        // a-c-d.
        for (int ring = 0; ring + 1 < rings; ++ring)
            for (int side = 0; side < sides; ++side) {
                Mesh::Corner a{ringVertex(ring, side), tex(ring, side), ringVertex(ring, side)};
                Mesh::Corner b{ringVertex(ring, side + 1), tex(ring, side + 1), ringVertex(ring, side + 1)};
                Mesh::Corner c{ringVertex(ring + 1, side + 1), tex(ring + 1, side + 1), ringVertex(ring + 1, side + 1)};
                Mesh::Corner d{ringVertex(ring + 1, side), tex(ring + 1, side), ringVertex(ring + 1, side)};
                mesh.spikeFaces.push_back({a, b, c});
                mesh.spikeFaces.push_back({a, c, d});
            }
        // The top ring closes with a fan of sides triangles to the tip; each tip corner takes the
        // top texture row at its own column.
        for (int side = 0; side < sides; ++side) {
            Mesh::Corner a{ringVertex(rings - 1, side), tex(rings - 1, side), ringVertex(rings - 1, side)};
            Mesh::Corner b{ringVertex(rings - 1, side + 1), tex(rings - 1, side + 1), ringVertex(rings - 1, side + 1)};
            Mesh::Corner c{tip, tex(rings, side), tip};
            mesh.spikeFaces.push_back({a, b, c});
        }
    }
}

// Faces wind counter-clockwise seen from outside; the icosphere's triangles
// do already, the spike quads are checked here against their normals.
void orientOutwards(Mesh& mesh, std::vector<std::array<Mesh::Corner, 3>>& faces) {
    // Compares the normal given by the corner order with the sum of the three vertex normals; when
    // they point apart, swapping corners 1 and 2 reverses the winding. It reads positions and
    // normals by index, so it runs after both builders.
    for (auto& f : faces) {
        Vec3 a = mesh.positions[std::size_t(f[0].p)], b = mesh.positions[std::size_t(f[1].p)],
             c = mesh.positions[std::size_t(f[2].p)];
        Vec3 n = mesh.normals[std::size_t(f[0].n)] + mesh.normals[std::size_t(f[1].n)] + mesh.normals[std::size_t(f[2].n)];
        if (dot(cross(b - a, c - a), n) < 0) std::swap(f[1], f[2]);
    }
}

// Values smaller than 5e-6 in size are passed as exactly 0.0, together with Fixed notation and 5,
// to formatNumber.
std::string number(double v) { return formatNumber(std::fabs(v) < 5e-6 ? 0.0 : v, NumberNotation::Fixed, 5); }

bool writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps each '\n' as written on every platform, and trunc replaces any earlier
    // file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream state after writing shows whether the open or the write failed.
    if (!out) std::fprintf(stderr, "make_spikeball: cannot write %s\n", path.c_str());
    return bool(out);
}

std::string objText(const Mesh& mesh) {
    std::string out;
    // Reserves 8 MiB up front to cut reallocations while appending.
    out.reserve(8u << 20);
    out += "# Spikeball: a molten core covered in heated spikes.\n";
    out += "# " + std::to_string(mesh.coreFaces.size() + mesh.spikeFaces.size()) + " triangles.\n";
    out += "mtllib Spikeball.mtl\n";
    // All v lines, then all vt and vn lines, are written before any face, so face indices can
    // refer to any of them.
    for (const Vec3& p : mesh.positions) out += "v " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
    for (const auto& t : mesh.texCoords) out += "vt " + number(t[0]) + " " + number(t[1]) + "\n";
    for (const Vec3& n : mesh.normals) out += "vn " + number(n.x) + " " + number(n.y) + " " + number(n.z) + "\n";
    auto faces = [&](const char* group, const char* material, const std::vector<std::array<Mesh::Corner, 3>>& list) {
        out += std::string("g ") + group + "\nusemtl " + material + "\n";
        for (const auto& f : list) {
            out += "f";
            for (const auto& c : f)
                out += " " + std::to_string(c.p + 1) + "/" + std::to_string(c.t + 1) + "/" + std::to_string(c.n + 1);
            out += "\n";
        }
    };
    // The core group comes first, then the spikes; each switches material with usemtl before its
    // faces.
    faces("core", "Core", mesh.coreFaces);
    faces("spikes", "Spike", mesh.spikeFaces);
    return out;
}

// Kd is white, so renderers that multiply map_Kd by Kd show the diffuse maps' colour unchanged.
// illum 2 asks for highlights, and Ks and Ns set their colour and tightness. The map file names
// must match the ones main writes.
const char* const kMaterials =
    "# Materials of Spikeball.obj. The diffuse maps carry the colour; the bump\n"
    "# maps are tangent-space normal maps (x, y, z in red, green, blue).\n"
    "newmtl Core\n"
    "Ka 0.25 0.22 0.2\n"
    "Kd 1.0 1.0 1.0\n"
    "Ks 0.55 0.45 0.35\n"
    "Ke 0.0 0.0 0.0\n"
    "Ns 20\n"
    "d 1.0\n"
    "illum 2\n"
    "map_Kd Spikeball_core.jpg\n"
    "map_Bump Spikeball_core_normal.png\n"
    "\n"
    "newmtl Spike\n"
    "Ka 0.25 0.22 0.2\n"
    "Kd 1.0 1.0 1.0\n"
    "Ks 0.8 0.7 0.6\n"
    "Ke 0.0 0.0 0.0\n"
    "Ns 48\n"
    "d 1.0\n"
    "illum 2\n"
    "map_Kd Spikeball_spike.jpg\n"
    "map_Bump Spikeball_spike_normal.png\n";

}  // namespace

int main(int argc, char** argv) {
    // Usage errors exit with status 2, and other failures with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_spikeball PARAMETERS.txt OUTPUT_DIR\n");
        return 2;
    }
    Parameters params;
    if (!params.read(argv[1])) {
        std::fprintf(stderr, "make_spikeball: cannot read %s\n", argv[1]);
        return 1;
    }
    // The seed is read as a double and cast; every generator and noise call in the build derives
    // from it.
    const std::uint32_t seed = std::uint32_t(params["seed"]);
    // Paths are built by appending '/', and create_directories makes the whole path if it is
    // missing.
    const std::string dir = std::string(argv[2]) + "/";
    std::filesystem::create_directories(dir);

    Mesh mesh;
    // The core is built first, so its positions start at index 0 and the spikes append after it.
    buildCore(params, mesh);
    buildSpikes(params, seed, mesh);
    // Winding is checked only once all positions and normals exist.
    orientOutwards(mesh, mesh.coreFaces);
    orientOutwards(mesh, mesh.spikeFaces);

    Image coreDiffuse, coreNormals, spikeDiffuse, spikeNormals;
    makeCoreTextures(params, seed, coreDiffuse, coreNormals);
    makeSpikeTextures(params, seed, spikeDiffuse, spikeNormals);

    // The && chain stops at the first failed write, so later files are not written and the exit
    // status is 1.
    bool ok = writeText(dir + "Spikeball.obj", objText(mesh)) && writeText(dir + "Spikeball.mtl", kMaterials) &&
              writeJpeg(dir + "Spikeball_core.jpg", coreDiffuse, 92) &&
              writePng(dir + "Spikeball_core_normal.png", coreNormals) &&
              writeJpeg(dir + "Spikeball_spike.jpg", spikeDiffuse, 92) &&
              writePng(dir + "Spikeball_spike_normal.png", spikeNormals);
    return ok ? 0 : 1;
}
