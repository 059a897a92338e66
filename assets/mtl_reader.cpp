#include "assets/mtl_reader.h"

#include <string_view>

#include "assets/text_lines.h"
#include "assets/text_scan.h"

namespace {

constexpr std::size_t kMaxMtlLine = 255;

// Reads up to `count` numbers into `fields`, stopping at the first that is
// missing or not a number; the fields not reached keep their values.
void readNumbers(LineScanner& scanner, float* fields, int count) {
    for (int i = 0; i < count; ++i) {
        if (!scanner.readFloat(fields[i])) return;
    }
}

// A name operand is the single next word; without one the field keeps its value.
void readName(LineScanner& scanner, std::string& field) {
    const std::string_view word = scanner.readWord();
    if (!scanner.failed()) field.assign(word);
}

std::string* mapField(Material& m, std::string_view keyword) {
    if (keyword == "map_Ka") return &m.mapKa;
    if (keyword == "map_Kd") return &m.mapKd;
    if (keyword == "map_Ks") return &m.mapKs;
    if (keyword == "map_Ke") return &m.mapKe;
    if (keyword == "map_Ns") return &m.mapNs;
    if (keyword == "map_d") return &m.mapD;
    if (keyword == "map_Bump" || keyword == "bump") return &m.mapBump;
    return nullptr;
}

}  // namespace

void readMaterialLibrary(const std::string& path, MaterialList& materials) {
    TextLines lines(kMaxMtlLine, 16 * 1024);
    if (!lines.open(path)) return;

    Material* current = nullptr;  // none before the first "newmtl"
    const char* begin;
    const char* end;
    while (lines.next(begin, end)) {
        LineScanner scanner(begin, end);
        const std::string_view keyword = scanner.readWord();
        if (keyword == "newmtl") {
            materials.push_back(std::make_unique<Material>());
            current = materials.back().get();
            readName(scanner, current->name);
            continue;
        }
        if (!current) continue;  // no material to write to
        Material& m = *current;
        if (keyword == "Ka") {
            readNumbers(scanner, m.ambient, 3);
        } else if (keyword == "Kd") {
            readNumbers(scanner, m.diffuse, 3);
        } else if (keyword == "Ks") {
            readNumbers(scanner, m.specular, 3);
        } else if (keyword == "Ke") {
            readNumbers(scanner, m.emission, 3);
        } else if (keyword == "Ns") {
            readNumbers(scanner, &m.shininess, 1);
        } else if (keyword == "d" || keyword == "Tr") {
            // "Tr" is taken as the opacity itself, like "d".
            readNumbers(scanner, &m.alpha, 1);
        } else if (keyword == "Tf") {
            // Missing operands count as 0 in the mean.
            float rgb[3] = {0.0f, 0.0f, 0.0f};
            readNumbers(scanner, rgb, 3);
            m.alpha = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
        } else if (std::string* field = mapField(m, keyword)) {
            readName(scanner, *field);
        }
    }
}
