// Writes a large, deterministic OBJ model (with its MTL library) for measuring
// model loading: a finely divided torus with texture coordinates and normals,
// split into groups, several materials, quads with every seventh row cut into
// triangles, coordinates printed with six decimals like common exporters do.
//
// Usage: make_big_obj <output.obj> [megabytes, default 64]
// The library is written beside the model as "big.mtl".

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "sync/number_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A line of `numbers` after `tag`, each with six decimals.
void writeNumbers(std::FILE* file, const char* tag, std::initializer_list<double> numbers) {
    // Builds the whole line in one string so that a single fputs writes it; each number is
    // preceded by a space, giving lines such as "v x y z".
    std::string line = tag;
    for (double number : numbers) line += " " + formatNumber(number, NumberNotation::Fixed, 6);
    line += "\n";
    std::fputs(line.c_str(), file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.obj> [megabytes]\n", argv[0]);
        return 2;
    }
    const std::string objPath = argv[1];
    double megabytes = 64.0;
    // A non-numeric size, or one at or below zero, exits with status 2, the same as a missing
    // path; with no second argument the size stays at 64.
    if (argc > 2 && (!parseNumber(argv[2], megabytes) || megabytes <= 0.0)) {
        std::fprintf(stderr, "%s: the size is a number of megabytes, not \"%s\"\n", argv[0], argv[2]);
        return 2;
    }
    // About 175 bytes per grid point (its v, vt and vn lines and one face).
    const int side = static_cast<int>(std::sqrt(megabytes * 1024.0 * 1024.0 / 175.0)) + 1;
    // The grid is square, and grid point (r, s) is vertex number r * segments + s + 1 in every
    // list below.
    const int rings = side;
    const int segments = side;

    const std::size_t slash = objPath.find_last_of('/');
    // The directory part of the model path is kept up to and including its last '/'. A path
    // without '/' puts the library in the current directory. Only '/' counts as a separator.
    const std::string mtlPath = (slash == std::string::npos ? std::string() : objPath.substr(0, slash + 1)) + "big.mtl";
    std::FILE* mtl = std::fopen(mtlPath.c_str(), "w");
    std::FILE* obj = std::fopen(objPath.c_str(), "w");
    if (!mtl || !obj) {
        std::fprintf(stderr, "cannot write %s or %s\n", objPath.c_str(), mtlPath.c_str());
        return 1;
    }
    // The buffers are static because setvbuf needs them to outlive the streams. setvbuf must also
    // come before any output on a stream, which is why it runs here. The 1 MiB buffer cuts the
    // number of writes for the large model.
    static char mtlBuffer[1 << 12], objBuffer[1 << 20];
    std::setvbuf(obj, objBuffer, _IOFBF, sizeof objBuffer);
    std::setvbuf(mtl, mtlBuffer, _IOFBF, sizeof mtlBuffer);

    const char* materials[] = {"stone", "metal", "glass", "wood"};
    for (int i = 0; i < 4; ++i) {
        // Material i gets a red diffuse component of 0.2, 0.4, 0.6 or 0.8, a shininess of 10 to
        // 40, and a texture named after it. Only "glass" (i == 2) is half transparent.
        std::fprintf(mtl, "newmtl %s\nKa 0.1 0.1 0.1\nKd %s 0.5 0.5\nKs 0.8 0.8 0.8\nNs %d\nd %s\nmap_Kd %s.png\n\n",
                     materials[i], formatNumber(0.2 * (i + 1), NumberNotation::Fixed, 3).c_str(), 10 * (i + 1),
                     i == 2 ? "0.5" : "1.0", materials[i]);
    }
    std::fclose(mtl);

    // The library is named without a directory because it is written beside the model.
    std::fprintf(obj, "# generated torus, %d x %d points\nmtllib big.mtl\n", rings, segments);
    const double major = 3.0, minor = 1.0;
    for (int r = 0; r < rings; ++r) {
        const double u = 2.0 * kPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double v = 2.0 * kPi * s / segments;
            // The wobble is at most ±0.05, so the tube radius stays within 0.95 .. 1.05.
            const double wobble = 0.05 * std::sin(7.0 * u) * std::cos(5.0 * v);
            const double radius = minor + wobble;
            writeNumbers(obj, "v", {(major + radius * std::cos(v)) * std::cos(u),
                                    (major + radius * std::cos(v)) * std::sin(u), radius * std::sin(v)});
        }
    }
    // The texture coordinates follow the same r, s order as the positions, so one index serves v,
    // vt and vn. That is why every face corner is written as a/a/a.
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            writeNumbers(obj, "vt", {static_cast<double>(r) / rings, static_cast<double>(s) / segments});
        }
    }
    for (int r = 0; r < rings; ++r) {
        const double u = 2.0 * kPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double v = 2.0 * kPi * s / segments;
            // The unit normal of the torus without the wobble: cos²v(cos²u + sin²u) + sin²v = 1.
            writeNumbers(obj, "vn", {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)});
        }
    }
    const int groups = 8;
    for (int r = 0; r < rings; ++r) {
        // A new group starts every rings / 8 + 1 rows. With 620 rings that is every 78 rows,
        // giving part0 .. part7. The +1 keeps the divisor nonzero below 8 rings and keeps the
        // count at most 8.
        if (r % (rings / groups + 1) == 0) std::fprintf(obj, "g part%d\n", r / (rings / groups + 1));
        // The material changes every 5 rows, cycling through the four library entries.
        if (r % 5 == 0) std::fprintf(obj, "usemtl %s\n", materials[(r / 5) % 4]);
        for (int s = 0; s < segments; ++s) {
            const int a = r * segments + s + 1;
            // The % wraps the last row and column back to the first, which closes the torus
            // without duplicated seam vertices. The +1 is there because OBJ indices start at 1.
            const int b = ((r + 1) % rings) * segments + s + 1;
            const int c = ((r + 1) % rings) * segments + (s + 1) % segments + 1;
            const int d = r * segments + (s + 1) % segments + 1;
            if (r % 7 == 3) {
                // The quad a-b-c-d is split along its a-c diagonal into two triangles, keeping the
                // quad's winding.
                std::fprintf(obj, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
                std::fprintf(obj, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, d, d, d);
            } else {
                std::fprintf(obj, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
            }
        }
    }
    std::fclose(obj);
    return 0;
}
