// Reading OBJ files into a Model's lists, faces, vertex array and draw batches
// (no GL: readObjModel is load without the upload).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "assets/model.h"

namespace {

class ObjReaderTest : public ::testing::Test {
protected:
    // Each test writes into its own mkdtemp directory, and TearDown removes it with everything in
    // it.
    void SetUp() override {
        char pattern[] = "/tmp/obj_reader_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + name, std::ios::binary) << text;
    }

    std::unique_ptr<Model> read(const std::string& text, const std::string& name = "m.obj") {
        write(name, text);
        auto model = std::make_unique<Model>();
        EXPECT_TRUE(readObjModel(dir + name, *model));
        return model;
    }

    std::string dir;
};

// Every face in emission order, its corners written p/t/n with 1-based indices
// and '-' for an index the corner does not carry; faces separated by ", ".
std::string corners(const Model& m) {
    std::ostringstream out;
    const char* faceSeparator = "";
    for (const ModelGroup& group : m.groups) {
        for (const ModelFace& face : group.faces) {
            out << faceSeparator;
            faceSeparator = ", ";
            for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c) {
                auto index = [](std::int32_t i) { return i == Model::kNoIndex ? std::string("-") : std::to_string(i + 1); };
                out << (c == face.firstCorner ? "" : " ") << index(m.corners.position(c)) << "/"
                    << index(m.corners.texCoord(c)) << "/" << index(m.corners.normal(c));
            }
        }
    }
    return out.str();
}

// The batches as "<T|Q|F><count>@<first>:<material>", the default material as "*".
std::string batches(const Model& m) {
    std::ostringstream out;
    for (const DrawBatch& b : m.batches) {
        const char kind = b.primitive == kPrimitiveTriangles ? 'T'
                        : b.primitive == kPrimitiveQuads     ? 'Q'
                        : b.primitive == kPrimitiveTriangleFan ? 'F' : '?';
        out << (&b == &m.batches.front() ? "" : " ") << kind << b.indexCount << "@" << b.firstIndex << ":"
            << (b.material == &m.defaultMaterial ? std::string("*") : b.material ? b.material->name : "null");
    }
    return out.str();
}

// What must hold after every read, whatever the input: corner indices inside
// their lists, 8 floats and one identity index per corner, batches covering the
// indices in order.
void expectConsistent(const Model& m) {
    std::size_t corners = 0;
    for (const ModelGroup& group : m.groups) {
        for (const ModelFace& face : group.faces) {
            for (std::size_t c = face.firstCorner; c < std::size_t(face.firstCorner) + face.cornerCount; ++c) {
                ASSERT_LT(c, m.corners.size());
                ASSERT_GE(m.corners.position(c), 0);
                ASSERT_LT(static_cast<std::size_t>(m.corners.position(c)), m.positions.size());
                ASSERT_LT(m.corners.texCoord(c), static_cast<std::int32_t>(m.texCoords.size()));
                ASSERT_GE(m.corners.texCoord(c), Model::kNoIndex);
                ASSERT_LT(m.corners.normal(c), static_cast<std::int32_t>(m.normals.size()));
                ASSERT_GE(m.corners.normal(c), Model::kNoIndex);
            }
            corners += face.cornerCount;
        }
    }
    ASSERT_EQ(m.emittedVertexCount, static_cast<std::int32_t>(corners));
    ASSERT_EQ(m.vertexData.size(), 8 * corners);
    ASSERT_EQ(m.indices.size(), corners);
    for (std::size_t i = 0; i < corners; ++i) ASSERT_EQ(m.indices[i], i);
    // Batches cover the indices in order, each drawable as it stands: whole
    // triangles, whole quads, and exactly one polygon per fan.
    std::size_t fanFaces = 0, fanBatches = 0;
    for (const ModelGroup& group : m.groups)
        for (const ModelFace& face : group.faces) {
            ASSERT_GE(face.cornerCount, 3u);
            fanFaces += face.primitive == kPrimitiveTriangleFan;
        }
    std::uint32_t next = 0;
    for (const DrawBatch& b : m.batches) {
        ASSERT_EQ(b.firstIndex, next);
        ASSERT_NE(b.material, nullptr);
        if (b.primitive == kPrimitiveTriangles) {
            ASSERT_EQ(b.indexCount % 3, 0);
        }
        if (b.primitive == kPrimitiveQuads) {
            ASSERT_EQ(b.indexCount % 4, 0);
        }
        fanBatches += b.primitive == kPrimitiveTriangleFan;
        next += static_cast<std::uint32_t>(b.indexCount);
    }
    ASSERT_EQ(next, corners);
    ASSERT_EQ(fanBatches, fanFaces);
}

const char* kSquare =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";

// Which lists exist when a face is read decides its corner form, not the slashes alone: with
// positions and texture coordinates defined, "f 1 2 2 1 1 1" pairs its numbers as 1/2, 2/1 and
// 1/1, giving a triangle. A face read before any "vt" has no texture index even after one appears,
// and a face read while the position list is empty is dropped.
TEST_F(ObjReaderTest, CornerSyntaxFollowsTheListsDefinedBeforeTheFace) {
    struct Case {
        const char* name;
        const char* text;
        const char* corners;
    };
    const Case cases[] = {
        {"p", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", "1/-/- 2/-/- 3/-/-"},
        {"p/t", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/3 2/2 3/1\n", "1/3/- 2/2/- 3/1/-"},
        {"p//n", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nvn 0 1 0\nf 1//2 2//1 3//2\n", "1/-/2 2/-/1 3/-/2"},
        {"p/t/n", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\nf 1/2/1 2/1/1 3/2/1\n",
         "1/2/1 2/1/1 3/2/1"},
        {"p//n with texture coordinates defined", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
         "1/-/1 2/-/1 3/-/1"},
        {"faces before the first vt", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nvt 0 0\nf 1/1/1 2/1/1 3/1/1\n",
         "1/-/1 2/-/1 3/-/1, 1/1/1 2/1/1 3/1/1"},
        {"plain indices take the next kinds when the lists exist", "v 0 0 0\nv 1 0 0\nvt 0 0\nvt 1 1\nf 1 2 2 1 1 1\n",
         "1/2/- 2/1/- 1/1/-"},
        {"blanks after the last corner", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3 \t \n", "1/-/- 2/-/- 3/-/-"},
        {"leading blanks and a sign", "v 0 0 0\nv 1 0 0\nv 1 1 0\n  f +1   2 3\n", "1/-/- 2/-/- 3/-/-"},
        {"a face with only lists empty is ignored", "f 1 2 3\nv 0 0 0\nf 1 1 1\n", "1/-/- 1/-/- 1/-/-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = read(c.text);
        EXPECT_EQ(corners(*m), c.corners);
        expectConsistent(*m);
    }
}

TEST_F(ObjReaderTest, AFaceListsOneReferencePerIndexItsCornersCarry) {
    // Of "1/2/3 2//1 3/4/2", cornerTexCoords lists only the two texture indices the corners carry,
    // vt 2 and vt 4 as 1 and 3, while positions and normals have one per corner.
    auto m = read(std::string(kSquare) + "f 1/2/3 2//1 3/4/2\n");
    ASSERT_EQ(m->groups[0].faces.size(), 1u);
    const ModelFace& face = m->groups[0].faces[0];
    EXPECT_EQ(m->cornerPositions(face), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(m->cornerTexCoords(face), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(m->cornerNormals(face), (std::vector<std::int32_t>{2, 0, 1}));
    // The p//n corner's vertex has no texture coordinate: zeros in its place.
    EXPECT_EQ(m->vertexData[8], 0.0f);
    EXPECT_EQ(m->vertexData[9], 0.0f);
    // Floats 16 and 17 are the third corner's texture coordinate, vt 4 = (0, 1).
    EXPECT_EQ(m->vertexData[16], 0.0f);
    EXPECT_EQ(m->vertexData[17], 1.0f) << "the third corner keeps its own texture coordinate";
}

TEST_F(ObjReaderTest, EveryCornerIsAVertexOfItsOwnInTexCoordNormalPositionOrder) {
    // Each vertex is 8 floats, texture coordinate (2), normal (3), position (3); the first corner
    // 1/2/3 gives vt 2 = (1, 0), vn 3 = (1, 0, 0) and v 1 = (0, 0, 0).
    auto m = read(std::string(kSquare) + "f 1/2/3 3/4/1 2/2/2\nf 5 5 5\n");
    ASSERT_EQ(m->vertexData.size(), 3u * 8u);
    const float expected[] = {
        1, 0, 1, 0, 0, 0, 0, 0,  // t2 n3 p1
        0, 1, 0, 0, 1, 1, 1, 0,  // t4 n1 p3
        1, 0, 0, 1, 0, 1, 0, 0,  // t2 n2 p2
        // "f 5 5 5" reads p5/t5?/..: vt 5 does not exist, so this face is dropped
    };
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(m->vertexData[i], expected[i]) << "float " << i;
    expectConsistent(*m);
}

TEST_F(ObjReaderTest, MissingAttributesAreWrittenAsZeros) {
    auto m = read("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n");
    ASSERT_EQ(m->vertexData.size(), 24u);
    const float expected[] = {0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0, 7, 8, 9};
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(m->vertexData[i], expected[i]) << "float " << i;
}

TEST_F(ObjReaderTest, BatchesAreRunsOfOneMaterialAndOnePrimitiveWithinAGroup) {
    // ab.mtl is written once and read by every case through its "mtllib" line, since read rewrites
    // only m.obj.
    write("ab.mtl", "newmtl A\nKd 1 0 0\nnewmtl B\nKd 0 1 0\n");
    struct Case {
        const char* name;
        std::string body;
        const char* batches;
        const char* corners;
    };
    // A batch ends where the material, the primitive or the group changes: two triangles of A join
    // as T6, the same material in two groups stays split, and each fan is one polygon. "usemtl C"
    // names no loaded material and changes nothing. In the "default" case the initial group is
    // emitted first, so its second face follows at index 3, before group one's face. Faces of one
    // or two corners are dropped.
    const Case cases[] = {
        {"triangle, quad, pentagon", "usemtl A\nf 1 2 3\nf 1 2 3 4\nf 1 2 3 4 5\n", "T3@0:A Q4@3:A F5@7:A", nullptr},
        {"materials A A B B", "usemtl A\nf 1 2 3\nf 2 3 4\nusemtl B\nf 1 2 3\nf 2 3 4\n", "T6@0:A T6@6:B", nullptr},
        {"two groups, one material", "usemtl A\ng one\nf 1 2 3\ng two\nf 1 2 3\n", "T3@0:A T3@3:A", nullptr},
        {"faces before any material use the default", "f 1 2 3\nusemtl A\nf 1 2 3\n", "T3@0:* T3@3:A", nullptr},
        {"unknown usemtl keeps the current material", "usemtl A\nf 1 2 3\nusemtl C\nf 1 2 3\n", "T6@0:A", nullptr},
        {"\"default\" rejoins the initial group, emitted first",
         "f 1 2 3\ng one\nf 2 2 2\ng default\nf 3 3 3\ng two\nf 4 4 4\n", "T6@0:* T3@6:* T3@9:*",
         "1/-/- 2/-/- 3/-/-, 3/-/- 3/-/- 3/-/-, 2/-/- 2/-/- 2/-/-, 4/-/- 4/-/- 4/-/-"},
        {"a group without faces gives no batch", "g empty\ng full\nusemtl B\nf 1 2 3 4\nf 4 3 2 1\n", "Q8@0:B", nullptr},
        {"every fan is a batch of its own", "usemtl A\nf 1 2 3 4 5\nf 5 4 3 2 1\nf 1 2 3\nf 1 2 3 4 5\n",
         "F5@0:A F5@5:A T3@10:A F5@13:A", nullptr},
        {"points and edges are left out", "usemtl A\nf 1 2 3\nf 4\nf 4 5\nf 3 4 5\nf 1 2\nf 1 2 3 4\n",
         "T6@0:A Q4@6:A", "1/-/- 2/-/- 3/-/-, 3/-/- 4/-/- 5/-/-, 1/-/- 2/-/- 3/-/- 4/-/-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions only here, so plain indices are whole corners.
        const std::string text = "mtllib ab.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n" + c.body;
        auto m = read(text);
        EXPECT_EQ(batches(*m), c.batches);
        if (c.corners) {
            EXPECT_EQ(corners(*m), c.corners);
        }
        expectConsistent(*m);
    }
}

TEST_F(ObjReaderTest, GroupsAreMadeByEveryGLineExceptDefault) {
    // Every "g" line opens a new group, even one repeating a name, and "g" alone gives an empty
    // name; "g default" returns to the initial group instead, so the initial group's one face is
    // the one after it, and "g b c" keeps only "b".
    auto m = read("v 0 0 0\ng a\nf 1 1 1\ng a\nf 1 1 1\ng\nf 1 1 1\ng default\nf 1 1 1\ng b c\n");
    ASSERT_EQ(m->groups.size(), 5u);
    const char* names[] = {"", "a", "a", "", "b"};
    const std::size_t faces[] = {1, 1, 1, 1, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m->groups[i].name, names[i]) << "group " << i;
        EXPECT_EQ(m->groups[i].faces.size(), faces[i]) << "group " << i;
    }
}

TEST_F(ObjReaderTest, MtllibReadsTheLastWordOfEachLineFromTheModelsDirectory) {
    write("one.mtl", "newmtl first\n");
    write("two.mtl", "newmtl second\nnewmtl third\n");
    struct Case {
        const char* text;
        std::vector<std::string> materials;
    };
    // Only the last word of an "mtllib" line is read, so one.mtl in the first case is skipped;
    // each line appends its library, the same file twice gives its materials twice, and a bare or
    // missing library adds none.
    const Case cases[] = {
        {"mtllib one.mtl two.mtl\n", {"second", "third"}},
        {"mtllib two.mtl\nmtllib one.mtl\n", {"second", "third", "first"}},
        {"mtllib one.mtl\nmtllib one.mtl\n", {"first", "first"}},
        {"mtllib\nmtllib missing.mtl\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = read(c.text);
        std::vector<std::string> names;
        for (const auto& material : m->materials) names.push_back(material->name);
        EXPECT_EQ(names, c.materials);
    }
}

// Of the two materials named "same", usemtl picks the first, whose Kd is red.
TEST_F(ObjReaderTest, UsemtlFindsTheFirstMaterialOfThatName) {
    write("twice.mtl", "newmtl same\nKd 1 0 0\nnewmtl same\nKd 0 0 1\n");
    auto m = read("mtllib twice.mtl\nv 0 0 0\nusemtl same\nf 1 1 1\n");
    ASSERT_EQ(m->materials.size(), 2u);
    ASSERT_EQ(m->batches.size(), 1u);
    EXPECT_EQ(m->batches[0].material, m->materials[0].get());
}

TEST_F(ObjReaderTest, CoordinatesStopAtTheFirstMissingOrBadNumber) {
    struct Case {
        const char* line;
        std::array<float, 3> value;
    };
    // "v 1.5.25 7" reads 1.5, then ".25" from where that number stopped, then 7, and a fourth
    // number is ignored. Reading stops at the first word that is not a whole finite number, such
    // as "x", "2e" or "1e999", and the coordinates after it stay 0.
    const Case cases[] = {
        {"v 1 2", {1, 2, 0}},
        {"v", {0, 0, 0}},
        {"v 1 x 3", {1, 0, 0}},
        {"v 1 2e 3", {1, 0, 0}},
        {"v 1 1e999 3", {1, 0, 0}},
        {"v .5 -2.5e-1 +3.", {0.5f, -0.25f, 3}},
        {"v 1.5.25 7", {1.5f, 0.25f, 7}},
        {"v 1 2 3 4", {1, 2, 3}},
        {"v\t1\t2\t3", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // c.line + 1 skips the "v", so the same operands follow "vn" and "vt"; the texture
        // coordinate keeps the first two.
        auto m = read(std::string(c.line) + "\nvn" + (c.line + 1) + "\nvt" + (c.line + 1) + "\n");
        ASSERT_EQ(m->positions.size(), 1u);
        EXPECT_EQ(m->positions[0], c.value);
        ASSERT_EQ(m->normals.size(), 1u);
        EXPECT_EQ(m->normals[0], c.value) << "normals are read the same way, not normalised";
        ASSERT_EQ(m->texCoords.size(), 1u);
        EXPECT_EQ(m->texCoords[0][0], c.value[0]);
        EXPECT_EQ(m->texCoords[0][1], c.value[1]);
    }
}

TEST_F(ObjReaderTest, OnlyExactKeywordsCount) {
    auto m = read("#\n# v 9 9 9\n#v 9 9 9\nV 9 9 9\nvv 9 9 9\no thing\ns 1\n\n   \nv 1 2 3\n");
    ASSERT_EQ(m->positions.size(), 1u);
    EXPECT_EQ(m->positions[0], (std::array<float, 3>{1, 2, 3}));
}

TEST_F(ObjReaderTest, CrLfFilesReadLikeLfFiles) {
    write("ab.mtl", "newmtl A\r\nmap_Kd a.png\r\n");
    // The LF and CRLF files must give the same corners and vertex data; groups[1] is "part"
    // because groups[0] is the initial group.
    const std::string lf = std::string("mtllib ab.mtl\ng part\nusemtl A\n") + kSquare + "f 1/1/1 2/2/2 3/3/3 4/4/3\n";
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    auto a = read(lf, "lf.obj");
    auto b = read(crlf, "crlf.obj");
    EXPECT_EQ(b->groups[1].name, "part");
    EXPECT_EQ(batches(*b), "Q4@0:A");
    ASSERT_EQ(b->materials.size(), 1u);
    EXPECT_EQ(b->materials[0]->mapKd, "a.png");
    EXPECT_EQ(corners(*a), corners(*b));
    EXPECT_EQ(a->vertexData, b->vertexData);
}

TEST_F(ObjReaderTest, ALineLongerThan4095CharactersEndsTheReading) {
    struct Case {
        std::size_t length;  // of the padded "v" line, without its line end
        const char* lineEnd;
        std::size_t positions;
    };
    // The limit counts characters before the line end, so "\r" is not counted. A 4096-character
    // line ends the reading there: only "v 1 1 1" is kept, the face is not read, and the model
    // still counts as loaded.
    const Case cases[] = {
        {4095, "\n", 3}, {4095, "\r\n", 3}, {4096, "\n", 1}, {4096, "\r\n", 1}, {100000, "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.lineEnd[0] == '\r' ? " CRLF" : " LF"));
        std::string line = "v 2 2 2";
        line.resize(c.length, ' ');
        auto m = read(std::string("v 1 1 1") + c.lineEnd + line + c.lineEnd + "v 3 3 3" + c.lineEnd + "f 1 1 1" + c.lineEnd);
        EXPECT_EQ(m->positions.size(), c.positions);
        EXPECT_TRUE(m->loaded);
        expectConsistent(*m);
    }
}

TEST_F(ObjReaderTest, AFaceWithAnIndexOutsideItsListIsDropped) {
    // One bad corner drops the whole face: index 0, a negative index, an index past its list (6 of
    // 5 positions, vt 5, vn 4), a word, an index too large to hold, a corner form unlike the
    // first, or a trailing "3/". The faces around it survive and join into one T6 batch.
    const char* faces[] = {
        "f 0 1 2", "f -1 1 2", "f 1 2 6", "f 1 2 x", "f 1 2 99999999999", "f 1/5/1 2/1/1 3/1/1",
        "f 1/1/4 2/1/1 3/1/1", "f 1//0 2//1 3//1", "f 1/1 2/1/1 3/1/1", "f 1/1/1 2/1/1 3/",
        "f 1/x/1 2/1/1 3/1/1",
    };
    for (const char* face : faces) {
        SCOPED_TRACE(face);
        auto m = read(std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\nvt 0 0\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n") +
                      "f 1/1/1 2/1/1 3/1/1\n" + face + "\nf 3/1/3 4/1/3 5/1/3\n");
        EXPECT_EQ(corners(*m), "1/1/1 2/1/1 3/1/1, 3/1/3 4/1/3 5/1/3");
        EXPECT_EQ(batches(*m), "T6@0:*");
        expectConsistent(*m);
    }
}

// Corner indices are stored packed while they are small; an index past that
// range must come back unchanged, for the corners before it as well.
TEST_F(ObjReaderTest, LargeIndicesSurviveTheCompactCornerStorage) {
    // count is 2^21 + 2, so the last face's indices count and count + 1 lie past 2^21 while the
    // first face uses only index 1. Float 5 of a corner is its position x: corner 3 reads v 1,
    // giving 1, and corner 5 reads v count + 1 = (7, 8, 9).
    const std::size_t count = (std::size_t(1) << 21) + 2;  // "v" alone is the position (0, 0, 0)
    std::string text;
    text.reserve(count * 2 + 200);
    text += "v 1 2 3\nvn 0 0 1\nf 1//1 1//1 1//1\n";
    for (std::size_t i = 1; i < count; ++i) text += "v\n";
    text += "v 7 8 9\nf 1//1 " + std::to_string(count) + "//1 " + std::to_string(count + 1) + "//1\n";
    auto m = read(text);
    ASSERT_EQ(m->positions.size(), count + 1);
    EXPECT_EQ(corners(*m), "1/-/1 1/-/1 1/-/1, 1/-/1 " + std::to_string(count) + "/-/1 " +
                               std::to_string(count + 1) + "/-/1");
    ASSERT_EQ(m->vertexData.size(), 48u);
    EXPECT_EQ(m->vertexData[5 + 8 * 3], 1.0f);
    EXPECT_EQ(m->vertexData[5 + 8 * 5], 7.0f);
    EXPECT_EQ(m->vertexData[7 + 8 * 5], 9.0f);
    expectConsistent(*m);
}

TEST_F(ObjReaderTest, AFileThatCannotBeOpenedLeavesTheModelEmpty) {
    // A file that cannot be opened, or a directory, makes readObjModel return false; the path is
    // still recorded, and loaded stays false with no groups.
    Model m;
    EXPECT_FALSE(readObjModel(dir + "absent.obj", m));
    EXPECT_EQ(m.path, dir + "absent.obj");
    EXPECT_FALSE(m.loaded);
    EXPECT_TRUE(m.groups.empty());
    EXPECT_FALSE(readObjModel(dir, m)) << "a directory is not a model file";
    EXPECT_FALSE(m.loaded);
}

TEST_F(ObjReaderTest, AnEmptyFileGivesALoadedModelWithoutVertices) {
    auto m = read("");
    EXPECT_TRUE(m->loaded);
    ASSERT_EQ(m->groups.size(), 1u);
    EXPECT_TRUE(m->batches.empty());
    expectConsistent(*m);
}

// The test files of another OBJ reader: odd but real input. Whatever they hold,
// reading stays inside the lists and the arrays stay consistent.
TEST_F(ObjReaderTest, RealFilesReadConsistently) {
    const std::filesystem::path models = std::filesystem::path(EMBERWICK_TESTDATA) / "obj-tinyobjloader" / "models";
    if (!std::filesystem::is_directory(models)) GTEST_SKIP() << "no shared test data at " << models;
    // Every .obj file must read and stay consistent, and more than 30 must be found, so a nearly
    // empty directory does not pass.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(models)) {
        if (entry.path().extension() != ".obj") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Model m;
        ASSERT_TRUE(readObjModel(entry.path().string(), m));
        expectConsistent(m);
        ++files;
    }
    EXPECT_GT(files, 30);

    Model cube;
    ASSERT_TRUE(readObjModel((models / "cube.obj").string(), cube));
    EXPECT_EQ(cube.positions.size(), 8u);
    ASSERT_EQ(cube.groups.size(), 7u);
    EXPECT_EQ(cube.groups[2].name, "back") << "a group name is one word";
    // The two white batches at 0 and 4 stay apart although their material and primitive match, so
    // they belong to different groups.
    EXPECT_EQ(batches(cube), "Q4@0:white Q4@4:white Q4@8:red Q4@12:white Q4@16:green Q4@20:white");

    // Zero indices everywhere: both faces are dropped.
    Model zero;
    // Faces using index 0 are dropped, leaving no vertex emitted while the read still succeeds.
    ASSERT_TRUE(readObjModel((models / "issue-140-zero-face-idx.obj").string(), zero));
    EXPECT_EQ(zero.emittedVertexCount, 0);
}

}  // namespace
