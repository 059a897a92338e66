// Drawing a Model: client vertex arrays from its two buffer objects, one
// glDrawElements per batch, each batch's material applied through the
// fixed-function material state and its maps bound to fixed texture units.
// No program is bound and no uniform set here: the caller binds the program.

#include <GL/glew.h>

#include <cstdint>

#include "assets/model.h"
#include "assets/texture_store.h"

namespace {

constexpr GLsizei kVertexStride = 32;      // s, t, nx, ny, nz, x, y, z as floats
constexpr std::uintptr_t kTexCoordOffset = 0;
constexpr std::uintptr_t kNormalOffset = 8;
constexpr std::uintptr_t kPositionOffset = 20;

const void* bufferOffset(std::uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); }

// The unit each material map is bound to, in binding order. Unit 0 stays free
// for the filter and 2D drawing; the scene shaders read the diffuse map from
// unit 3 and the bump map from unit 2.
struct MapUnit {
    GLenum unit;
    std::string Material::*map;
};
const MapUnit kMapUnits[] = {
    {GL_TEXTURE1, &Material::mapKa}, {GL_TEXTURE2, &Material::mapBump}, {GL_TEXTURE3, &Material::mapKd},
    {GL_TEXTURE4, &Material::mapKe}, {GL_TEXTURE5, &Material::mapNs},   {GL_TEXTURE6, &Material::mapKs},
    {GL_TEXTURE7, &Material::mapD},
};

bool hasMaps(const Material& m) {
    for (const MapUnit& entry : kMapUnits)
        if (!(m.*entry.map).empty()) return true;
    return false;
}

// Material colours, shininess and maps. The fourth diffuse component takes
// the material's alpha and keeps it.
void applyMaterial(Material& m, const TextureStore* store) {
    m.diffuse[3] = m.alpha;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);

    // The enable or disable acts on the unit active now: the caller's at the
    // first batch, GL_TEXTURE7 after a textured one.
    if (!hasMaps(m)) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    for (const MapUnit& entry : kMapUnits) {
        const std::string& name = m.*entry.map;
        // A name the store lacks, or a model given no store, binds texture 0.
        const GLuint texture = (name.empty() || !store) ? 0 : store->getTextureId(name);
        glActiveTexture(entry.unit);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
}

// Stands for "each batch's own primitive" where a pass takes a mode.
constexpr GLenum kOwnPrimitive = ~GLenum(0);

// One pass over the batches. The opaque pass draws the batches whose alpha is
// at least 1, the transparent pass those whose alpha is not exactly 1, blended
// when it is below 1; so a batch with alpha above 1 is drawn in both passes.
// `mode` replaces every batch's primitive unless it is `kOwnPrimitive`.
//
// Leaves: unit 0 active with GL_TEXTURE_2D on; no array or element buffer
// bound; the three client arrays off; the last drawn batch's material; units 1
// to 7 holding the last textured batch's maps; and once a batch was drawn,
// blending off, depth test on and the current colour (1, 1, 1, 1).
void drawPass(Model& model, GLenum mode, bool transparentPass) {
    // Without both buffers (a model never loaded, or one whose upload failed)
    // the pointers below would address client memory: draw nothing.
    if (model.vertexBuffer == 0 || model.indexBuffer == 0) return;

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, model.vertexBuffer);
    glTexCoordPointer(2, GL_FLOAT, kVertexStride, bufferOffset(kTexCoordOffset));
    glNormalPointer(GL_FLOAT, kVertexStride, bufferOffset(kNormalOffset));
    glVertexPointer(3, GL_FLOAT, kVertexStride, bufferOffset(kPositionOffset));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model.indexBuffer);

    for (const DrawBatch& batch : model.batches) {
        Material& m = batch.material ? *batch.material : model.defaultMaterial;
        if (!transparentPass && m.alpha < 1.0f) continue;
        if (transparentPass && m.alpha == 1.0f) continue;
        if (transparentPass && m.alpha < 1.0f) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.alpha);
        }
        applyMaterial(m, model.textureStore);

        const GLenum primitive = mode == kOwnPrimitive ? GLenum(batch.primitive) : mode;
        glDrawElements(primitive, batch.indexCount, GL_UNSIGNED_INT,
                       bufferOffset(std::uintptr_t(batch.firstIndex) * sizeof(std::uint32_t)));

        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace

void Model::setTextureStore(TextureStore* store) { textureStore = store; }

void Model::draw(bool transparentPass) { drawPass(*this, kOwnPrimitive, transparentPass); }

void Model::drawWithMode(unsigned int mode, bool transparentPass) { drawPass(*this, mode, transparentPass); }

// Vertices are turned about z, then y, then x, then moved; the scale comes
// last and so applies to the translation as well.
void Model::drawTransformed(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy,
                            float sz) {
    glPushMatrix();
    glScalef(sx, sy, sz);
    glTranslatef(tx, ty, tz);
    glRotatef(rx, 1.0f, 0.0f, 0.0f);
    glRotatef(ry, 0.0f, 1.0f, 0.0f);
    glRotatef(rz, 0.0f, 0.0f, 1.0f);
    if (loaded) {
        draw(false);
        draw(true);
    }
    glPopMatrix();
}
