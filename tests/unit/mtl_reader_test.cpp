// Reading MTL material libraries into a list of materials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "assets/mtl_reader.h"

namespace {

class MtlReaderTest : public ::testing::Test {
protected:
    // Each test gets its own directory: mkdtemp replaces the XXXXXX of the buffer in place, and a
    // fatal failure here keeps the test body from running when no directory could be made.
    void SetUp() override {
        char pattern[] = "/tmp/mtl_reader_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the text in binary mode, so "\r\n" reaches the reader byte for byte, then reads it
    // into a fresh list; each call overwrites the same lib.mtl, so a loop of cases needs no
    // cleanup.
    MaterialList read(const std::string& text) {
        std::ofstream(dir + "lib.mtl", std::ios::binary) << text;
        MaterialList materials;
        readMaterialLibrary(dir + "lib.mtl", materials);
        return materials;
    }

    std::string dir;
};

void expectRgba(const float* actual, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(actual[0], r);
    EXPECT_FLOAT_EQ(actual[1], g);
    EXPECT_FLOAT_EQ(actual[2], b);
    EXPECT_FLOAT_EQ(actual[3], a);
}

// A bare "newmtl" line is enough to make a material, and its fields then show the reader's
// starting values.
TEST_F(MtlReaderTest, ANewMaterialHasTheDefaults) {
    const MaterialList list = read("newmtl plain\n");
    ASSERT_EQ(list.size(), 1u);
    const Material& m = *list[0];
    EXPECT_EQ(m.name, "plain");
    expectRgba(m.ambient, 0, 0, 0, 1);
    expectRgba(m.diffuse, 1, 1, 1, 1);
    expectRgba(m.specular, 0, 0, 0, 1);
    expectRgba(m.emission, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(m.shininess, 2.0f);
    EXPECT_FLOAT_EQ(m.alpha, 1.0f);
    for (const std::string* map : {&m.mapKa, &m.mapKd, &m.mapKs, &m.mapKe, &m.mapNs, &m.mapD, &m.mapBump})
        EXPECT_TRUE(map->empty());
}

TEST_F(MtlReaderTest, OperandsFollowTheirRules) {
    struct Case {
        const char* statements;  // after "newmtl m"
        std::function<void(const Material&)> check;
    };
    // Each case is appended to "newmtl m" and read from a file of its own, so every check starts
    // from the defaults. Traces: "Kd 1.5.25 .5" reads 1.5, then ".25" from where that number
    // stopped, then .5; "Kd 0.9" after a full Kd replaces only red; "Tf 0.3 x 0.9" averages 0.3, 0
    // and 0 to 0.1, so Tf counts unread operands as 0 where Kd and Ns keep the old values. The
    // last opacity statement wins, whichever of d, Tr or Tf it is.
    const Case cases[] = {
        {"Ka 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nKe 1 2 3\nNs 96.5",
         [](const Material& m) {
             // "Ke 1 2 3" shows that colour operands are stored as read, with no clamping to the
             // range 0 to 1.
             expectRgba(m.ambient, 0.1f, 0.2f, 0.3f, 1);
             expectRgba(m.diffuse, 0.4f, 0.5f, 0.6f, 1);
             expectRgba(m.specular, 0.7f, 0.8f, 0.9f, 1);
             expectRgba(m.emission, 1, 2, 3, 1);
             EXPECT_FLOAT_EQ(m.shininess, 96.5f);
         }},
        // A missing or bad operand stops the reading; the fields it did not
        // reach keep their values.
        {"Kd 0.5", [](const Material& m) { expectRgba(m.diffuse, 0.5f, 1, 1, 1); }},
        {"Ka 0.2 word 0.4", [](const Material& m) { expectRgba(m.ambient, 0.2f, 0, 0, 1); }},
        {"Kd 0.2 word 0.4", [](const Material& m) { expectRgba(m.diffuse, 0.2f, 1, 1, 1); }},
        {"Kd 0.25 0.5e 0.75", [](const Material& m) { expectRgba(m.diffuse, 0.25f, 1, 1, 1); }},
        {"Kd 0.25 1e999 0.75", [](const Material& m) { expectRgba(m.diffuse, 0.25f, 1, 1, 1); }},
        {"Kd 0.25 - 0.75", [](const Material& m) { expectRgba(m.diffuse, 0.25f, 1, 1, 1); }},
        {"Kd 1.5.25 .5", [](const Material& m) { expectRgba(m.diffuse, 1.5f, 0.25f, 0.5f, 1); }},
        {"Kd 0.1 0.2 0.3\nKd 0.9", [](const Material& m) { expectRgba(m.diffuse, 0.9f, 0.2f, 0.3f, 1); }},
        {"Ns", [](const Material& m) { EXPECT_FLOAT_EQ(m.shininess, 2.0f); }},
        {"Ns x 5", [](const Material& m) { EXPECT_FLOAT_EQ(m.shininess, 2.0f); }},
        // Opacity: "d", "Tr" (the same, not 1 - value), "Tf" (the mean, missing = 0).
        {"d 0.5", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.5f); }},
        {"Tr 0.25", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.25f); }},
        {"d 0.5\nTr 1", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 1.0f); }},
        {"Tr 0.5\nd 0.75", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.75f); }},
        {"Tf 0.3 0.6 0.9", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.6f); }},
        {"Tf", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.0f); }},
        {"Tf 0.3 x 0.9", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.1f); }},
        {"d 0.5\nTf 0.9 0.9 0.9", [](const Material& m) { EXPECT_FLOAT_EQ(m.alpha, 0.9f); }},
        // Names are one word; options before the file name are not recognised.
        {"map_Ka a.png\nmap_Kd b.png\nmap_Ks c.png\nmap_Ke d.png\nmap_Ns e.png\nmap_d f.png\nmap_Bump g.png",
         [](const Material& m) {
             // Map keywords match case for case: "map_Bump" and "bump" set mapBump, while
             // "map_bump" and "map_BUMP" leave it empty. Only the first word after the keyword is
             // kept, so "-s" or "my" becomes the name, a tab-separated "Dir\\wood.PNG" keeps its
             // backslash and capitals, and a keyword with no word leaves the earlier name.
             EXPECT_EQ(m.mapKa, "a.png");
             EXPECT_EQ(m.mapKd, "b.png");
             EXPECT_EQ(m.mapKs, "c.png");
             EXPECT_EQ(m.mapKe, "d.png");
             EXPECT_EQ(m.mapNs, "e.png");
             EXPECT_EQ(m.mapD, "f.png");
             EXPECT_EQ(m.mapBump, "g.png");
         }},
        {"map_Kd -s 2 2 1 wood.png", [](const Material& m) { EXPECT_EQ(m.mapKd, "-s"); }},
        {"map_Kd my wood.png", [](const Material& m) { EXPECT_EQ(m.mapKd, "my"); }},
        {"map_Kd\tDir\\wood.PNG\t", [](const Material& m) { EXPECT_EQ(m.mapKd, "Dir\\wood.PNG"); }},
        {"map_Kd a.png\nmap_Kd", [](const Material& m) { EXPECT_EQ(m.mapKd, "a.png"); }},
        {"bump b.png", [](const Material& m) { EXPECT_EQ(m.mapBump, "b.png"); }},
        {"map_Bump a.png\nbump b.png", [](const Material& m) { EXPECT_EQ(m.mapBump, "b.png"); }},
        {"map_bump b.png\nmap_BUMP c.png", [](const Material& m) { EXPECT_TRUE(m.mapBump.empty()); }},
        // Only exact keywords count.
        {"kd 0 0 0\nKD 0 0 0\n Kd\t0.5 0.5 0.5\nillum 2\nNi 1.5\n#Kd 0 0 0\n# Kd 0 0 0\nKd0 0 0 0",
         [](const Material& m) { expectRgba(m.diffuse, 0.5f, 0.5f, 0.5f, 1); }},
    };
    // SCOPED_TRACE names the statements of a failing case, since every case shares this loop; the
    // ASSERT ends the test at a case that produced other than one material.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        const MaterialList list = read(std::string("newmtl m\n") + c.statements + "\n");
        ASSERT_EQ(list.size(), 1u);
        c.check(*list[0]);
    }
}

// A repeated name makes a second material with fresh defaults instead of reopening the first,
// "newmtl" alone gives an empty name, and "newmtl b c" keeps only "b".
TEST_F(MtlReaderTest, NewmtlAppendsAMaterialInFileOrder) {
    const MaterialList list = read("Kd 0 0 0\nmap_Kd early.png\nnewmtl a\nKd 0.5 0.5 0.5\nnewmtl a\nnewmtl\nnewmtl b c\n");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->name, "a");
    expectRgba(list[0]->diffuse, 0.5f, 0.5f, 0.5f, 1);  // statements before "newmtl" wrote nowhere
    EXPECT_TRUE(list[0]->mapKd.empty());
    EXPECT_EQ(list[1]->name, "a");
    expectRgba(list[1]->diffuse, 1, 1, 1, 1);
    EXPECT_EQ(list[2]->name, "");
    EXPECT_EQ(list[3]->name, "b");

    EXPECT_TRUE(read("Kd 0 0 0\n# nothing else\n").empty());
}

// readMaterialLibrary appends: the entry already in the list stays first, and a missing file or a
// directory path adds nothing and leaves the list as it was.
TEST_F(MtlReaderTest, MaterialsAreAppendedAfterThoseInTheList) {
    std::ofstream(dir + "lib.mtl") << "newmtl second\n";
    MaterialList list;
    list.push_back(std::make_unique<Material>());
    list[0]->name = "first";
    readMaterialLibrary(dir + "lib.mtl", list);
    readMaterialLibrary(dir + "absent.mtl", list);
    readMaterialLibrary(dir, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "first");
    EXPECT_EQ(list[1]->name, "second");
}

// The limit counts the characters before the line end, so 255 characters plus "\r\n" are still
// read. At 256 the reading stops on that line: its Kd is not applied and "newmtl b" is not
// reached, so only material a remains, with its white diffuse default.
TEST_F(MtlReaderTest, ALineLongerThan255CharactersEndsTheLibrary) {
    struct Case {
        std::size_t length;
        const char* lineEnd;
        std::size_t materials;
    };
    const Case cases[] = {{255, "\n", 2}, {255, "\r\n", 2}, {256, "\n", 1}, {256, "\r\n", 1}, {5000, "\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.lineEnd[0] == '\r' ? " CRLF" : " LF"));
        std::string padded = "Kd 0.5 0.5 0.5";
        padded.resize(c.length, ' ');
        const MaterialList list =
            read(std::string("newmtl a") + c.lineEnd + padded + c.lineEnd + "newmtl b" + c.lineEnd);
        ASSERT_EQ(list.size(), c.materials);
        expectRgba(list[0]->diffuse, c.materials == 2 ? 0.5f : 1, c.materials == 2 ? 0.5f : 1,
                   c.materials == 2 ? 0.5f : 1, 1);
    }
}

// No carriage return is left on the last word of a line: the name and the map name compare equal
// to the bare words, and the last Kd operand still reads as 0.
TEST_F(MtlReaderTest, CrLfLinesKeepNoCarriageReturn) {
    const MaterialList list = read("newmtl red\r\nKd 1 0 0\r\nmap_Kd red.png\r\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name, "red");
    EXPECT_EQ(list[0]->mapKd, "red.png");
    expectRgba(list[0]->diffuse, 1, 0, 0, 1);
}

TEST_F(MtlReaderTest, RealLibrariesFromAnotherReadersTests) {
    // The shared models directory comes from a macro naming the test data root; when it is absent
    // the test is skipped rather than failed.
    const std::filesystem::path models = std::filesystem::path(EMBERWICK_TESTDATA) / "obj-tinyobjloader" / "models";
    if (!std::filesystem::is_directory(models)) GTEST_SKIP() << "no shared test data at " << models;
    MaterialList list;
    readMaterialLibrary((models / "tr-and-d-issue-43.mtl").string(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0]->alpha, 0.5f);  // "d 0.75" then "Tr 0.5"
    EXPECT_FLOAT_EQ(list[1]->alpha, 0.75f);

    // Cleared because readMaterialLibrary appends, so the second file's first material is index 0;
    // its mapKa and mapKd values are the option words that stand first on those map lines.
    list.clear();
    readMaterialLibrary((models / "texture-options-issue-85.mtl").string(), list);
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list[0]->mapKa, "-clamp");
    EXPECT_EQ(list[0]->mapKd, "-o");
    EXPECT_TRUE(list[0]->mapBump.empty()) << "\"map_bump\" is not \"map_Bump\"";
}

}  // namespace
