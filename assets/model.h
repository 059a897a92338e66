#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/bulk_allocator.h"
#include "assets/corner_list.h"
#include "assets/material.h"

class TextureStore;

// The GL primitives a face or batch is drawn with (the GL enum values, so this
// header needs no GL include).
constexpr std::uint32_t kPrimitiveTriangles = 0x0004;    // GL_TRIANGLES: 3 corners
constexpr std::uint32_t kPrimitiveTriangleFan = 0x0006;  // GL_TRIANGLE_FAN: 5 or more corners
constexpr std::uint32_t kPrimitiveQuads = 0x0007;        // GL_QUADS: exactly 4 corners

// One "f" statement of at least 3 corners (points and edges are not kept).
// Its corners are the entries firstCorner .. firstCorner + cornerCount - 1 of
// the model's `corners` (Model::cornerPositions and the like list their indices). 16 bytes: big models have millions of faces, and a
// line of at most 4095 characters holds fewer than 65536 corners.
struct ModelFace {
    Material* material = nullptr;  // the current material when read; not owned
    std::uint32_t firstCorner = 0;
    std::uint16_t cornerCount = 0;
    std::uint16_t primitive = kPrimitiveTriangles;  // from the corner count
};

// A "g" statement's group (or the unnamed initial group), its faces in file order.
struct ModelGroup {
    BulkArray<ModelFace> faces;
    std::string name;
};

// One glDrawElements call: a run of faces of one material and one primitive,
// or a single face when that primitive is a fan.
struct DrawBatch {
    std::uint32_t primitive = kPrimitiveTriangles;
    std::int32_t indexCount = 0;
    std::uint32_t firstIndex = 0;  // position in `indices` of the first index
    Material* material = nullptr;  // never null: faces without a material use
                                   // the model's `defaultMaterial`; not owned
};

// A Wavefront OBJ model made ready for drawing. Every face corner is a vertex of
// its own in one interleaved array (s, t, nx, ny, nz, x, y, z: 8 floats, 32
// bytes per vertex), with an index array that counts 0, 1, 2, ...; both arrays
// are uploaded once into GL buffer objects. The model points into itself (faces
// and batches at its materials), so it is neither copied nor moved.
class Model {
public:
    // Loads `path` when it is not empty (the result is ignored; `loaded` tells).
    explicit Model(const std::string& path = std::string());
    // Deletes the GL buffers that exist (see releaseBuffers), then everything else.
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Reads the OBJ file and its material libraries, builds the vertex and index
    // arrays and uploads them. True when both buffers were made; false when the
    // file cannot be opened (nothing changes but `path`) or a buffer cannot be
    // made (its message is shown and the model is left undrawable: `loaded`
    // false and the failed buffer name 0). Needs the GL context current.
    bool load(const std::string& path);

    // The GL half of load, for a model that readObjModel has read (on any
    // thread): uploads the arrays and shows the message of a buffer that cannot
    // be made. False, and nothing uploaded, when the read failed (`loaded` is
    // false). Needs the GL context current.
    bool uploadRead();

    // As load, but shows no message: false with `error` saying why ("cannot be
    // read", or the message load would show for a buffer). The studio's reload
    // reports the text instead.
    bool loadQuietly(const std::string& path, std::string& error);

    // Releases the materials, coordinates, faces, groups, corners and batches.
    // `emittedVertexCount`, `vertexData`, `indices`, the buffers and `path` stay.
    void clear();

    // Deletes the buffers that exist and sets their names to 0. Needs the GL
    // context current; the owner calls it before the context goes away. Safe to
    // call more than once.
    void releaseBuffers();

    // A face's corner references as 0-based indices into `positions`,
    // `normals` and `texCoords`: one position per corner, one normal or texture
    // coordinate per index of that kind the face's corners carry.
    std::vector<std::int32_t> cornerPositions(const ModelFace& face) const;
    std::vector<std::int32_t> cornerNormals(const ModelFace& face) const;
    std::vector<std::int32_t> cornerTexCoords(const ModelFace& face) const;

    // Drawing (model_draw.cpp).
    void setTextureStore(TextureStore* store);
    void draw(bool transparentPass);
    void drawWithMode(unsigned int mode, bool transparentPass);
    void drawTransformed(float tx, float ty, float tz,
                         float rx, float ry, float rz,
                         float sx, float sy, float sz);

    TextureStore* textureStore = nullptr;  // not owned; used only while drawing

    // The interleaved vertex array, 8 floats per vertex, and its identity indices.
    BulkArray<float> vertexData;
    BulkArray<std::uint32_t> indices;
    std::int32_t emittedVertexCount = 0;

    // Groups in creation order; the first is the unnamed initial group.
    std::vector<ModelGroup> groups;

    // Coordinates in file order, one per "v", "vn" and "vt" line.
    BulkArray<std::array<float, 3>> positions;
    BulkArray<std::array<float, 3>> normals;
    BulkArray<std::array<float, 2>> texCoords;

    // The corners of all faces, in reading order, as 0-based indices into the
    // coordinate lists; faces refer to ranges of it.
    static constexpr std::int32_t kNoIndex = CornerList::kNoIndex;
    CornerList corners;

    MaterialList materials;      // in the order the libraries define them
    std::vector<DrawBatch> batches;  // in drawing order

    // What batches of faces without a material are drawn with: all defaults.
    // Not in `materials`, so "usemtl" never selects it.
    Material defaultMaterial;

    // True once the whole file was read; `load` turns it back to false when a
    // buffer could not be made, so a model is never drawn from a deleted buffer.
    bool loaded = false;
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::string path;

    // The path of every material library the file names ("mtllib"), once each,
    // in the order first named; whether it could be read or not.
    std::vector<std::string> materialLibraries;

private:
    // Makes both buffers from the arrays (the vertex buffer first; the index
    // buffer only when that worked). Null on success; otherwise the failed
    // buffer's name is 0, `loaded` is false and the result is the message to
    // report ("Error generating VBO!" or "Error generating VBO-index!").
    const char* uploadBuffers();
};

// Reads an OBJ file into `model` and builds its arrays and batches, without
// touching GL: `load` is this plus the upload. False when the file cannot be
// opened (then only `path` changes). Sets `loaded` to true on success.
bool readObjModel(const std::string& path, Model& model);
