/*
 * Tests AssetCatalogue on real folders under the temporary directory. Each addDirectory call
 * appends that folder's entries after those of earlier calls, keeping names, paths and kinds in
 * step and total equal to their count. The expected lists show .jpg pictures, then .png pictures,
 * then .obj models, with extensions matched in any case. Files with other extensions, .jpeg among
 * them, are left out, and subfolders are neither listed nor searched.
 */
#include "assets/asset_catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AssetCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("emberwick-catalogue-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Creates the folder with one-byte files and returns its path with a trailing slash, the form
    // addDirectory is given.
    std::string directory(const std::string& name, const std::vector<std::string>& files) {
        fs::create_directories(root / name);
        for (const std::string& file : files) std::ofstream(root / name / file) << "x";
        return (root / name).string() + "/";
    }

    fs::path root;
};

TEST_F(AssetCatalogueTest, ListsPicturesThenModelsOfEachDirectoryInTurn) {
    const std::string textures = directory("Textures", {"b.png", "Model.OBJ", "a.png", "z.jpg", "x.jpeg", "m.mtl", "c.JPG"});
    const std::string models = directory("Models", {"Spikeball.obj", "Spikeball.mtl", "skin.jpg"});
    // A folder with a picture's extension must not be taken for a picture, and deep.png inside it
    // must not appear either.
    fs::create_directories(root / "Textures" / "sub.png");  // a directory is no file
    std::ofstream(root / "Textures" / "sub.png" / "deep.png") << "x";  // and is not searched

    AssetCatalogue catalogue;
    catalogue.addDirectory(textures.c_str());
    catalogue.addDirectory(models.c_str());

    const std::vector<std::string> names = {"c.JPG", "z.jpg", "a.png", "b.png", "Model.OBJ", "skin.jpg", "Spikeball.obj"};
    EXPECT_EQ(catalogue.names, names);
    EXPECT_EQ(catalogue.kinds, (std::vector<std::int32_t>{TextureAsset, TextureAsset, TextureAsset, TextureAsset,
                                                          ModelAsset, TextureAsset, ModelAsset}));
    ASSERT_EQ(catalogue.paths.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(catalogue.paths[i], (i < 5 ? textures : models) + names[i]);
    EXPECT_EQ(catalogue.total, 7);
}

// A folder that does not exist and one holding only a .txt file both leave every list empty and
// the total at 0.
TEST_F(AssetCatalogueTest, MissingOrEmptyDirectoriesAddNothing) {
    AssetCatalogue catalogue;
    catalogue.addDirectory((root / "absent").string().append("/").c_str());
    catalogue.addDirectory(directory("Empty", {"readme.txt"}).c_str());
    EXPECT_TRUE(catalogue.names.empty());
    EXPECT_TRUE(catalogue.paths.empty());
    EXPECT_TRUE(catalogue.kinds.empty());
    EXPECT_EQ(catalogue.total, 0);
}

}  // namespace
