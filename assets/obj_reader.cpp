#include <algorithm>
#include <string_view>

#include "assets/model.h"
#include "assets/mtl_reader.h"
#include "assets/text_lines.h"
#include "assets/text_scan.h"

namespace {

constexpr std::size_t kMaxObjLine = 4095;
constexpr std::size_t kReadChunk = 256 * 1024;

std::uint16_t primitiveFor(std::size_t cornerCount) {
    if (cornerCount <= 3) return kPrimitiveTriangles;
    if (cornerCount == 4) return kPrimitiveQuads;
    return kPrimitiveTriangleFan;
}

// The directory of a path: everything up to and including its last '/' or '\\';
// empty when there is none (libraries are then looked for in the current directory).
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The statements of one file, read into a model.
class ObjReader {
public:
    ObjReader(Model& model, std::string directory)
        : m_(model), directory_(std::move(directory)) {}

    void readLine(const char* begin, const char* end);

private:
    template <std::size_t N>
    static std::array<float, N> readCoordinates(LineScanner& scanner) {
        std::array<float, N> c{};  // what is not read stays 0
        if (scanner.readFloat(c[0]) && scanner.readFloat(c[1])) {
            if constexpr (N == 3) scanner.readFloat(c[2]);
        }
        return c;
    }

    // An index into a list of `size` entries, 1-based in the file; false when
    // it cannot be read or lies outside 1..size.
    static bool readIndex(LineScanner& scanner, std::size_t size, std::int32_t& index) {
        int value = 0;
        if (!scanner.readInt(value) || value < 1 || static_cast<std::size_t>(value) > size) return false;
        index = value - 1;
        return true;
    }

    void readFace(LineScanner& scanner);
    template <bool kTexCoords, bool kNormals>
    bool readCorners(LineScanner& scanner);

    Model& m_;
    std::string directory_;
    std::size_t currentGroup_ = 0;
    Material* currentMaterial_ = nullptr;
};

void ObjReader::readLine(const char* begin, const char* end) {
    LineScanner scanner(begin, end);
    const std::string_view keyword = scanner.readWord();
    if (keyword == "v") {
        m_.positions.push_back(readCoordinates<3>(scanner));
    } else if (keyword == "f") {
        readFace(scanner);
    } else if (keyword == "vt") {
        m_.texCoords.push_back(readCoordinates<2>(scanner));
    } else if (keyword == "vn") {
        m_.normals.push_back(readCoordinates<3>(scanner));
    } else if (keyword == "g") {
        const std::string_view name = scanner.readWord();
        if (name == "default") {
            currentGroup_ = 0;
        } else {
            m_.groups.emplace_back();
            m_.groups.back().name.assign(name);
            currentGroup_ = m_.groups.size() - 1;
        }
    } else if (keyword == "usemtl") {
        // Without a word the name is empty, which only a nameless material matches.
        const std::string_view name = scanner.readWord();
        for (const auto& material : m_.materials) {
            if (material->name == name) {
                currentMaterial_ = material.get();
                break;
            }
        }
    } else if (keyword == "mtllib") {
        // Only the last word names a library.
        std::string_view library;
        for (std::string_view word = scanner.readWord(); !scanner.failed(); word = scanner.readWord()) {
            library = word;
        }
        if (!library.empty()) {
            std::string libraryPath = directory_;
            libraryPath.append(library);
            readMaterialLibrary(libraryPath, m_.materials);
            if (std::find(m_.materialLibraries.begin(), m_.materialLibraries.end(), libraryPath) ==
                m_.materialLibraries.end())
                m_.materialLibraries.push_back(libraryPath);
        }
    }
    // Anything else ("#", "o", "s", empty lines, ...) is ignored.
}

// Which indices a corner carries depends on which lists hold entries when the
// face is read: a position when there are positions; a texture coordinate when
// there are texture coordinates and the corner is not written p//n; a normal
// when there are normals. (Made once for each combination of lists, so the
// corner loop tests none of them.)
template <bool kTexCoords, bool kNormals>
bool ObjReader::readCorners(LineScanner& scanner) {
    const std::size_t positionCount = m_.positions.size();
    const std::size_t texCoordCount = m_.texCoords.size();
    const std::size_t normalCount = m_.normals.size();
    // Blanks after the last corner do not start another corner.
    while (!scanner.onlySpaceLeft()) {
        std::int32_t position;
        std::int32_t texCoord = Model::kNoIndex;
        std::int32_t normal = Model::kNoIndex;
        if (!readIndex(scanner, positionCount, position)) return false;
        scanner.skipThrough('/', ' ');
        const bool noTexCoord = scanner.takeIf('/');  // the p//n form
        if (kTexCoords && !noTexCoord) {
            if (!readIndex(scanner, texCoordCount, texCoord)) return false;
            scanner.skipThrough('/', ' ');
        }
        if (kNormals) {
            if (!readIndex(scanner, normalCount, normal)) return false;
            scanner.skipThrough('/', ' ');
        }
        m_.corners.push(position, texCoord, normal);
    }
    return true;
}

void ObjReader::readFace(LineScanner& scanner) {
    // Without positions a corner cannot become a vertex: the line is ignored
    // (with no list at all it would consume nothing per corner).
    if (m_.positions.empty()) return;
    const std::size_t first = m_.corners.size();
    const bool texCoords = !m_.texCoords.empty();
    const bool normals = !m_.normals.empty();
    const bool read = texCoords ? (normals ? readCorners<true, true>(scanner) : readCorners<true, false>(scanner))
                                : (normals ? readCorners<false, true>(scanner) : readCorners<false, false>(scanner));
    if (!read) {
        // An index that cannot be read or lies outside its list drops the whole
        // face: a face missing a corner would change the shape and, drawn as
        // triangles, put the corners of the faces after it out of step.
        m_.corners.truncate(first);
        return;
    }
    if (m_.corners.size() - first < 3) {
        // A point or an edge has no surface to draw. Counted among the
        // triangles it would shift every later triangle of its batch out of
        // step, so it is left out of the model altogether.
        m_.corners.truncate(first);
        return;
    }
    ModelFace face;
    face.firstCorner = static_cast<std::uint32_t>(first);
    face.cornerCount = static_cast<std::uint16_t>(m_.corners.size() - first);
    face.primitive = primitiveFor(face.cornerCount);
    face.material = currentMaterial_;
    m_.groups[currentGroup_].faces.push_back(face);
}

// Every corner becomes a vertex of its own, group by group, face by face.
// A corner without a texture coordinate or normal gets zeros in their place.
void buildVertices(Model& m) {
    const std::size_t cornerCount = m.corners.size();
    m.vertexData.resize(cornerCount * 8);  // not zeroed: every float is written below
    m.indices.resize(cornerCount);

    float* out = m.vertexData.data();
    std::uint32_t* index = m.indices.data();
    const auto* positions = m.positions.data();
    const auto* normals = m.normals.data();
    const auto* texCoords = m.texCoords.data();
    const CornerList& corners = m.corners;

    for (ModelGroup& group : m.groups) {
        DrawBatch* run = nullptr;
        Material* runMaterial = nullptr;
        for (const ModelFace& face : group.faces) {
            // A fan is drawn from its first corner, so two polygons in one fan
            // batch would become one wrong polygon: every fan gets its own batch.
            if (!run || face.material != runMaterial || face.primitive != run->primitive ||
                face.primitive == kPrimitiveTriangleFan) {
                DrawBatch batch;
                batch.primitive = face.primitive;
                batch.firstIndex = static_cast<std::uint32_t>(m.emittedVertexCount);
                batch.material = face.material ? face.material : &m.defaultMaterial;
                m.batches.push_back(batch);
                run = &m.batches.back();
                runMaterial = face.material;
            }
            run->indexCount += static_cast<std::int32_t>(face.cornerCount);
            const std::size_t stop = std::size_t(face.firstCorner) + face.cornerCount;
            for (std::size_t c = face.firstCorner; c != stop; ++c) {
                const std::int32_t texCoord = corners.texCoord(c);
                const std::int32_t normal = corners.normal(c);
                if (texCoord != Model::kNoIndex) {
                    const auto& t = texCoords[texCoord];
                    out[0] = t[0];
                    out[1] = t[1];
                } else {
                    out[0] = out[1] = 0.0f;
                }
                if (normal != Model::kNoIndex) {
                    const auto& n = normals[normal];
                    out[2] = n[0];
                    out[3] = n[1];
                    out[4] = n[2];
                } else {
                    out[2] = out[3] = out[4] = 0.0f;
                }
                const auto& p = positions[corners.position(c)];
                out[5] = p[0];
                out[6] = p[1];
                out[7] = p[2];
                out += 8;
                *index++ = static_cast<std::uint32_t>(m.emittedVertexCount++);
            }
        }
    }
}

}  // namespace

bool readObjModel(const std::string& path, Model& model) {
    model.path = path;
    TextLines lines(kMaxObjLine, kReadChunk);
    if (!lines.open(path)) return false;

    model.clear();
    model.loaded = false;
    // A model is read once; starting the arrays afresh keeps them consistent
    // with the faces should it be read again.
    model.vertexData.clear();
    model.indices.clear();
    model.emittedVertexCount = 0;
    model.materialLibraries.clear();
    model.groups.emplace_back();  // the unnamed initial group, current until a "g"

    // Room for what a file of this size typically holds, so that big lists
    // seldom move while they grow. Pages of the room that are never written
    // take no memory, and what was written beyond need is given back below.
    const std::size_t room = std::min<std::size_t>(lines.fileSize(), std::size_t(1) << 30);
    model.positions.reserve(room / 24);
    model.normals.reserve(room / 24);
    model.texCoords.reserve(room / 24);
    model.corners.reserve(room / 8);

    ObjReader reader(model, directoryOf(path));
    const char* begin;
    const char* end;
    while (lines.next(begin, end)) reader.readLine(begin, end);

    // The lists are complete: their spare capacity is given back before the
    // vertex array, the largest block, is made.
    releaseUnusedCapacity(model.positions);
    releaseUnusedCapacity(model.normals);
    releaseUnusedCapacity(model.texCoords);
    model.corners.releaseUnused();
    for (ModelGroup& group : model.groups) releaseUnusedCapacity(group.faces);

    model.loaded = true;
    buildVertices(model);
    return true;
}
