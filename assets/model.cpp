#include <GL/glew.h>

#include "assets/model.h"
#include "platform/message_box.h"

namespace {

// Uploads `bytes` bytes into a new buffer through the GL_ARRAY_BUFFER binding
// and checks the size the driver reports. On a mismatch the buffer is deleted
// and its name set back to 0.
bool makeBuffer(std::uint32_t& name, const void* data, std::size_t bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    name = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    GLint reported = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &reported);
    if (reported < 0 || static_cast<std::size_t>(reported) != bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        name = 0;
        return false;
    }
    return true;
}

}  // namespace

Model::Model(const std::string& filePath) {
    if (!filePath.empty()) load(filePath);
}

Model::~Model() {
    releaseBuffers();
    clear();
}

bool Model::load(const std::string& filePath) {
    return readObjModel(filePath, *this) && uploadRead();
}

bool Model::uploadRead() {
    if (!loaded) return false;
    if (const char* failure = uploadBuffers()) {
        showMessageBox(failure);
        return false;
    }
    return true;
}

bool Model::loadQuietly(const std::string& filePath, std::string& error) {
    error.clear();
    if (!readObjModel(filePath, *this)) {
        error = "cannot be read";
        return false;
    }
    if (const char* failure = uploadBuffers()) {
        error = failure;
        return false;
    }
    return true;
}

const char* Model::uploadBuffers() {
    const char* failure = nullptr;
    if (!makeBuffer(vertexBuffer, vertexData.data(), vertexData.size() * sizeof(float)))
        failure = "Error generating VBO!";
    // After a vertex-buffer failure the index buffer is not attempted.
    else if (!makeBuffer(indexBuffer, indices.data(), indices.size() * sizeof(std::uint32_t)))
        failure = "Error generating VBO-index!";
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A model without both buffers is never drawn.
    if (failure) loaded = false;
    return failure;
}

void Model::clear() {
    materials.clear();
    positions.clear();
    normals.clear();
    texCoords.clear();
    batches.clear();
    corners.clear();
    groups.clear();
}

void Model::releaseBuffers() {
    // Names that are 0 were never made (or already released): no GL call, so a
    // model that was never uploaded needs no context.
    if (vertexBuffer != 0) {
        GLuint buffer = vertexBuffer;
        glDeleteBuffers(1, &buffer);
        vertexBuffer = 0;
    }
    if (indexBuffer != 0) {
        GLuint buffer = indexBuffer;
        glDeleteBuffers(1, &buffer);
        indexBuffer = 0;
    }
}

std::vector<std::int32_t> Model::cornerPositions(const ModelFace& face) const {
    std::vector<std::int32_t> list;
    for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c)
        list.push_back(corners.position(c));
    return list;
}

std::vector<std::int32_t> Model::cornerNormals(const ModelFace& face) const {
    std::vector<std::int32_t> list;
    for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c)
        if (corners.normal(c) != kNoIndex) list.push_back(corners.normal(c));
    return list;
}

std::vector<std::int32_t> Model::cornerTexCoords(const ModelFace& face) const {
    std::vector<std::int32_t> list;
    for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c)
        if (corners.texCoord(c) != kNoIndex) list.push_back(corners.texCoord(c));
    return list;
}
