// The MTL reader (readMaterialLibrary) on arbitrary text.
//
// Checked: no undefined behaviour; the materials already in the list stay
// as they were; one material is appended for each "newmtl" line before the
// first line longer than 255 characters, named by the word after the keyword
// (empty without one); the colours keep their fourth component 1 and, like the
// shininess, hold finite numbers (the number scanner gives no others).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mtl_reader.h"
#include "assets/text_scan.h"
#include "scratch_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "MTL invariant broken: %s\n", what);
    std::abort();
}

// The names the "newmtl" lines give, in order, read independently of the reader.
std::vector<std::string> newmtlNames(const char* text, std::size_t size) {
    std::vector<std::string> names;
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const char* feed = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
        const char* stop = feed ? feed : end;
        if (feed && stop != line && stop[-1] == '\r') --stop;
        if (stop - line > 255) break;
        auto word = [&](const char*& p) {
            while (p != stop && isClassicSpace(*p)) ++p;
            const char* start = p;
            while (p != stop && !isClassicSpace(*p)) ++p;
            return std::string_view(start, std::size_t(p - start));
        };
        const char* p = line;
        if (word(p) == "newmtl") names.emplace_back(word(p));
        line = feed ? feed + 1 : end;
    }
    return names;
}

void checkColour(const float* rgba) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(rgba[k])) fail("a colour component is not finite");
    if (rgba[3] != 1.0f) fail("a colour's fourth component changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::string path = fuzz::writeScratchFile("library.mtl", text, size);

    MaterialList materials;
    materials.push_back(std::make_unique<Material>());
    Material* before = materials[0].get();
    before->name = "already there";
    readMaterialLibrary(path, materials);

    if (materials[0].get() != before || before->name != "already there" || before->alpha != 1.0f ||
        before->diffuse[0] != 1.0f || !before->mapKd.empty())
        fail("a material already in the list changed");
    const std::vector<std::string> names = newmtlNames(text, size);
    if (materials.size() != 1 + names.size()) fail("not one material per \"newmtl\" line");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Material& m = *materials[1 + i];
        if (m.name != names[i]) fail("a material's name is not the word after \"newmtl\"");
        checkColour(m.ambient);
        checkColour(m.diffuse);
        checkColour(m.specular);
        checkColour(m.emission);
        if (!std::isfinite(m.shininess)) fail("the shininess is not finite");
    }
    return 0;
}
