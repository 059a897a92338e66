#pragma once

#include <memory>
#include <string>
#include <vector>

// How the faces of a model are shaded: the fixed-function material colours, a
// shininess, an opacity and the names of up to seven texture maps. Materials
// come from MTL libraries; each model owns the materials of the libraries it
// names, and faces and draw batches point at them without owning them.
class Material {
public:
    Material();

    float ambient[4];   // RGBA, "Ka" sets the first three
    float diffuse[4];   // RGBA, "Kd" sets the first three; the renderer replaces
                        // the fourth with `alpha` each time it applies the material
    float specular[4];  // RGBA, "Ks"
    float emission[4];  // RGBA, "Ke"
    float shininess;    // "Ns"
    float alpha;        // "d", "Tr" (same meaning as "d") or the mean of "Tf"

    // Texture file names exactly as the library wrote them (no directory added);
    // empty when the map is not used. The renderer resolves them in a TextureStore.
    std::string mapKa;
    std::string mapKd;
    std::string mapKs;
    std::string mapKe;
    std::string mapNs;
    std::string mapD;
    std::string mapBump;  // "map_Bump" or "bump"

    std::string name;     // from "newmtl"; "usemtl" finds materials by it
};

// A list of materials that owns them. Materials are held by pointer so that
// faces and batches can keep pointing at them while the list grows.
using MaterialList = std::vector<std::unique_ptr<Material>>;
