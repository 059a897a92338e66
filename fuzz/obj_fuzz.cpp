// The OBJ reader (readObjModel, no GL) on arbitrary text.
//
// Input: the OBJ text, optionally followed by a NUL byte and the text of a
// material library, which is written beside the model as "m.mtl" (seeds name
// it with "mtllib m.mtl"). Inputs holding "../" are skipped, so that "mtllib"
// never reaches files outside the scratch folder.
//
// Checked after every read: no undefined behaviour; every corner's indices
// lie inside their lists; the vertex array holds 8 floats per vertex, copied
// from the corners' coordinates; the indices count 0 .. n-1; the batches cover
// the index array in order without gaps, each with a material of the model (or
// its default material) and a primitive that fits its faces: GL_TRIANGLES
// batches hold whole triangles, GL_QUADS batches whole quads, and each
// GL_TRIANGLE_FAN batch exactly one face.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "assets/model.h"
#include "scratch_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "OBJ invariant broken: %s\n", what);
    std::abort();
}

bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkModel(const Model& m) {
    if (!m.loaded) fail("a read model is not marked loaded");
    if (m.groups.empty() || !m.groups[0].name.empty()) fail("the unnamed initial group is missing");
    const std::size_t n = std::size_t(m.emittedVertexCount);
    if (m.emittedVertexCount < 0 || m.vertexData.size() != 8 * n || m.indices.size() != n)
        fail("vertex array or index array size differs from the vertex count");
    for (std::size_t i = 0; i < n; ++i)
        if (m.indices[i] != i) fail("the indices do not count 0 .. n-1");

    std::set<const Material*> materials{&m.defaultMaterial};
    for (const auto& material : m.materials) materials.insert(material.get());

    // Faces in emission order: where each starts in the index array.
    std::set<std::size_t> faceStarts;
    std::size_t vertex = 0;
    for (const ModelGroup& group : m.groups) {
        for (const ModelFace& face : group.faces) {
            if (face.material && !materials.count(face.material)) fail("a face's material is not the model's");
            if (face.cornerCount == 0) fail("a face without corners");
            const std::uint16_t primitive = face.cornerCount <= 3 ? kPrimitiveTriangles
                                            : face.cornerCount == 4 ? kPrimitiveQuads
                                                                    : kPrimitiveTriangleFan;
            if (face.primitive != primitive) fail("a face's primitive does not follow its corner count");
            if (std::size_t(face.firstCorner) + face.cornerCount > m.corners.size()) fail("a face's corners lie outside the corner list");
            faceStarts.insert(vertex);
            for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c, ++vertex) {
                if (vertex >= n) fail("more corners than vertices");
                const std::int32_t p = m.corners.position(c), t = m.corners.texCoord(c), nn = m.corners.normal(c);
                if (p < 0 || std::size_t(p) >= m.positions.size()) fail("a corner's position lies outside the list");
                if (t != Model::kNoIndex && (t < 0 || std::size_t(t) >= m.texCoords.size())) fail("a corner's texture coordinate lies outside the list");
                if (nn != Model::kNoIndex && (nn < 0 || std::size_t(nn) >= m.normals.size())) fail("a corner's normal lies outside the list");
                const float* out = &m.vertexData[8 * vertex];
                const float zero = 0.0f;
                const float* tc = t == Model::kNoIndex ? nullptr : m.texCoords[t].data();
                const float* nc = nn == Model::kNoIndex ? nullptr : m.normals[nn].data();
                for (int k = 0; k < 2; ++k)
                    if (!sameFloat(out[k], tc ? tc[k] : zero)) fail("a vertex's texture coordinate is not its corner's");
                for (int k = 0; k < 3; ++k)
                    if (!sameFloat(out[2 + k], nc ? nc[k] : zero)) fail("a vertex's normal is not its corner's");
                for (int k = 0; k < 3; ++k)
                    if (!sameFloat(out[5 + k], m.positions[p][k])) fail("a vertex's position is not its corner's");
            }
        }
    }
    if (vertex != n) fail("the faces' corners are not the vertices");

    std::size_t next = 0;
    for (const DrawBatch& batch : m.batches) {
        if (batch.firstIndex != next) fail("the batches leave a gap or overlap");
        if (batch.indexCount <= 0) fail("an empty batch");
        if (!batch.material || !materials.count(batch.material)) fail("a batch without a material of the model");
        if (!faceStarts.count(batch.firstIndex)) fail("a batch starts inside a face");
        const std::size_t stop = std::size_t(batch.firstIndex) + std::size_t(batch.indexCount);
        if (stop > n) fail("a batch reaches past the index array");
        if (stop != n && !faceStarts.count(stop)) fail("a batch ends inside a face");
        switch (batch.primitive) {
            case kPrimitiveTriangles:
                if (batch.indexCount % 3 != 0) fail("a GL_TRIANGLES batch holds a part of a triangle");
                break;
            case kPrimitiveQuads:
                if (batch.indexCount % 4 != 0) fail("a GL_QUADS batch holds a part of a quad");
                break;
            case kPrimitiveTriangleFan: {
                const auto after = faceStarts.upper_bound(batch.firstIndex);
                const std::size_t faceEnd = after == faceStarts.end() ? n : *after;
                if (faceEnd != stop) fail("a GL_TRIANGLE_FAN batch holds more than one face");
                if (batch.indexCount < 3) fail("a fan of fewer than three corners");
                break;
            }
            default:
                fail("a batch with an unknown primitive");
        }
        next = stop;
    }
    if (next != n) fail("the batches do not cover the index array");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    static const char kParent[] = "../";
    if (memmem(text, size, kParent, 3)) return 0;
    const void* nul = std::memchr(text, '\0', size);
    const std::size_t objSize = nul ? std::size_t(static_cast<const char*>(nul) - text) : size;
    if (nul) fuzz::writeScratchFile("m.mtl", text + objSize + 1, size - objSize - 1);
    else std::remove((fuzz::scratchFolder() + "m.mtl").c_str());
    const std::string path = fuzz::writeScratchFile("model.obj", text, objSize);

    Model model;
    if (!readObjModel(path, model)) fail("an existing file could not be read");
    checkModel(model);
    return 0;
}
