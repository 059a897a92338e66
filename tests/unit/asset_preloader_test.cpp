#include "assets/asset_preloader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/model.h"
#include "gl/png_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSide = 16;  // the largest picture side the "GL" takes here

// A folder of pictures and models, listed as a catalogue in the loading order.
class AssetPreloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("emberwick-preloader-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void add(const std::string& name, AssetKind kind, const std::string& bytes) {
        if (!bytes.empty()) std::ofstream(root / name, std::ios::binary) << bytes;
        catalogue.names.push_back(name);
        catalogue.paths.push_back((root / name).string());
        catalogue.kinds.push_back(kind);
        catalogue.total = std::int32_t(catalogue.names.size());
    }

    // Every sort of outcome: pictures that decode, files the guard refuses
    // (not a picture, cut short, too large), models read and one missing.
    void addMixedEntries() {
        const std::string good = gltest::encodePng(gltest::gradient(5, 3));
        add("a.png", TextureAsset, good);
        add("b.png", TextureAsset, "not a picture");
        add("c.png", TextureAsset, good.substr(0, good.size() - 20));
        add("d.png", TextureAsset, gltest::encodePng(gltest::solid(kMaxSide + 1, 2, {9, 9, 9, 255})));
        add("e.png", TextureAsset, gltest::encodePng(gltest::solid(2, 4, {1, 2, 3, 4})));
        add("m.obj", ModelAsset, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
        add("gone.obj", ModelAsset, "");
        for (int i = 0; i < 6; ++i) add("more" + std::to_string(i) + ".png", TextureAsset, good);
    }

    TextureStore devil;  // initialises DevIL, as the program's stores do
    AssetCatalogue catalogue;
    fs::path root;
};

// Whatever the number of workers, each entry comes out as the same file
// decoded or read on the spot: the same failure, the same picture bytes, the
// same model.
TEST_F(AssetPreloaderTest, EveryEntryComesOutAsALoadOnTheSpotWouldMakeIt) {
    addMixedEntries();
    for (unsigned workers : {0u, 1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        AssetPreloader preloader(catalogue, kMaxSide, workers);
        EXPECT_EQ(preloader.workerCount(), std::min(workers, unsigned(AssetPreloader::kMaxAhead)));
        for (std::size_t i = 0; i < catalogue.names.size(); ++i) {
            SCOPED_TRACE(catalogue.names[i]);
            PreparedAsset asset = preloader.take(i);
            if (catalogue.kinds[i] == TextureAsset) {
                DecodedPicture expected;
                EXPECT_EQ(asset.failure, TextureStore::decodePicture(catalogue.paths[i].c_str(), kMaxSide, expected));
                EXPECT_EQ(asset.picture.check, expected.check);
                if (asset.failure != DecodeFailure::None) continue;
                ASSERT_EQ(asset.picture.width, expected.width);
                ASSERT_EQ(asset.picture.height, expected.height);
                EXPECT_EQ(std::memcmp(asset.picture.pixels.data(), expected.pixels.data(),
                                      std::size_t(expected.width * expected.height * 4)),
                          0);
            } else {
                Model expected;
                const bool read = readObjModel(catalogue.paths[i], expected);
                ASSERT_NE(asset.model, nullptr);
                EXPECT_EQ(asset.model->loaded, read);
                EXPECT_EQ(asset.model->emittedVertexCount, expected.emittedVertexCount);
                EXPECT_EQ(asset.model->vertexBuffer, 0u) << "nothing reaches the GL off the main thread";
            }
        }
    }
    // The outcomes themselves, so that the comparison above compares something.
    AssetPreloader preloader(catalogue, kMaxSide, 2);
    const DecodeFailure failures[] = {DecodeFailure::None, DecodeFailure::Load, DecodeFailure::Load,
                                      DecodeFailure::Load, DecodeFailure::None};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(preloader.take(i).failure, failures[i]) << i;
    EXPECT_TRUE(preloader.take(5).model->loaded);
    EXPECT_FALSE(preloader.take(6).model->loaded);
}

// Memory stays bounded: workers never run more than kMaxAhead entries ahead of
// the last one taken, and the ones not taken are dropped at the end.
TEST_F(AssetPreloaderTest, WorkersStayAFewEntriesAheadOfTheOneTaken) {
    addMixedEntries();
    ASSERT_GT(catalogue.names.size(), AssetPreloader::kMaxAhead + 3);
    AssetPreloader preloader(catalogue, kMaxSide, 8);

    // Waits (up to 10 s) until the workers have started `count` entries.
    auto startedReaches = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (preloader.startedEntries() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return preloader.startedEntries();
    };
    for (std::size_t taken = 0; taken < 3; ++taken) {
        SCOPED_TRACE(std::to_string(taken) + " taken");
        EXPECT_EQ(startedReaches(taken + AssetPreloader::kMaxAhead), taken + AssetPreloader::kMaxAhead);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(preloader.startedEntries(), taken + AssetPreloader::kMaxAhead) << "no worker went further";
        preloader.take(taken);
    }
    // Destroyed here with entries left: the workers stop, nothing hangs.
}

}  // namespace
