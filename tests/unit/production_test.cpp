// The production's Data tree as the build made it, read with the player's own
// readers: every sync track, the model with its materials and maps, the
// pictures and the soundtrack; and the choreography checked against what the
// timeline draws (the camera frames the model, every layer is shown, the break
// is covered where nothing clears the screen).
#include <gtest/gtest.h>

#include <IL/il.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/model.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(EMBERWICK_BINARY_DIR) + "/Data/";

// Rows of the show: 0 s to the end at 125 s (row = seconds x 50/3).
constexpr double kRowsPerSecond = 50.0 / 3.0;
constexpr int kLastRow = 2084;
double rowAt(double seconds) { return seconds * kRowsPerSecond; }

// The 32 picture layers: track prefix and the picture it moves.
struct Layer {
    std::string tracks, picture;
    bool underlay;
};
std::vector<Layer> layers() {
    std::vector<Layer> out;
    char number[8];
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(number, sizeof number, "%02d", i);
        out.push_back({std::string("underlay") + number, std::string("UL") + number + ".png", true});
    }
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(number, sizeof number, "%02d", i);
        out.push_back({std::string("overlay") + number, std::string(number) + ".png", false});
    }
    out.push_back({"ember", "Emberwick.png", false});
    out.push_back({"flint", "QV52.png", false});
    return out;
}

class ProductionTracks : public ::testing::Test {
protected:
    void SetUp() override {
        device = createSyncDevice((kData + "Rocket/sync").c_str());
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { destroySyncDevice(device); }
    SyncTrack* track(const std::string& name) { return getTrack(device, name.c_str()); }
    double value(const std::string& name, double row) { return trackValue(track(name), row); }

    SyncDevice* device = nullptr;
};

// A decoded picture, through DevIL as the texture store decodes it.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool load(const std::string& path) {
        static const bool ready = (ilInit(), true);
        (void)ready;
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        bool ok = ilLoadImage(path.c_str()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
        if (ok) {
            width = ilGetInteger(IL_IMAGE_WIDTH);
            height = ilGetInteger(IL_IMAGE_HEIGHT);
            const unsigned char* data = ilGetData();
            rgba.assign(data, data + std::size_t(width) * std::size_t(height) * 4);
        }
        ilDeleteImages(1, &image);
        return ok;
    }
    int alphaBelow(int level) const {
        int n = 0;
        for (std::size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] < level;
        return n;
    }
};

TEST_F(ProductionTracks, EveryTrackFileParsesWithKeysInRowOrder) {
    for (const char* name : kTrackNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(kData + "Rocket/sync_" + name + ".track"));
        SyncTrack* track = getTrack(device, name);
        ASSERT_GT(track->keyCount, 0);
        EXPECT_EQ(fs::file_size(kData + "Rocket/sync_" + name + ".track"), 4u + 9u * unsigned(track->keyCount));
        for (int k = 0; k < track->keyCount; ++k) {
            EXPECT_GE(track->keys[k].type, Hold);
            EXPECT_LE(track->keys[k].type, Quadratic);
            // Two keys on one row would make the segment between them infinite.
            if (k > 0) {
                EXPECT_LT(track->keys[k - 1].row, track->keys[k].row);
            }
        }
        for (double row = -1; row <= kLastRow; row += 0.5) ASSERT_TRUE(std::isfinite(trackValue(track, row))) << row;
    }
}

TEST_F(ProductionTracks, KeysLandOnBeats) {
    // 125 BPM is 8 rows a beat; the choreography moves on beats and half beats
    // (the blinks of the instrument frame and the pulses' falls on eighths).
    for (const char* name : kTrackNames) {
        SyncTrack* track = getTrack(device, name);
        int onBeats = 0;
        for (int k = 0; k < track->keyCount; ++k) onBeats += track->keys[k].row % 4 == 0 || track->keys[k].row % 8 == 7;
        EXPECT_EQ(onBeats, track->keyCount) << name;
    }
}

TEST_F(ProductionTracks, EveryLayerIsShownAndItsPictureExists) {
    for (const Layer& layer : layers()) {
        SCOPED_TRACE(layer.tracks);
        EXPECT_TRUE(fs::exists(kData + "Textures/" + layer.picture));
        SyncTrack* alpha = track(layer.tracks + ".alpha");
        int shown = 0;
        for (int row = 0; row <= kLastRow; ++row) shown += trackValue(alpha, row) > 0.05;
        // At least a beat and a half on screen.
        EXPECT_GE(shown, 12);
    }
}

TEST_F(ProductionTracks, LogosOpenAndCloseTheShow) {
    const struct {
        double seconds;
        const char* layer;
    } kCases[] = {{2.0, "ember"}, {10.0, "flint"}, {124.0, "ember"}, {124.0, "flint"}};
    for (const auto& c : kCases)
        EXPECT_GT(value(std::string(c.layer) + ".alpha", rowAt(c.seconds)), 0.9) << c.layer << " at " << c.seconds;
}

// From 100 s to 107 s nothing clears the screen: an opaque full-frame
// background must cover it in place at every row.
TEST_F(ProductionTracks, TheBreakIsCoveredByAnOpaqueBackground) {
    std::map<std::string, bool> opaque;  // by picture, decoded once
    for (int row = int(std::ceil(rowAt(100.0))); row < rowAt(107.0); ++row) {
        bool covered = false;
        for (const Layer& layer : layers()) {
            if (!layer.underlay || value(layer.tracks + ".alpha", row) < 1.0 || value(layer.tracks + ".x", row) != 0.0 ||
                value(layer.tracks + ".y", row) != 0.0)
                continue;
            if (!opaque.count(layer.picture)) {
                Picture picture;
                ASSERT_TRUE(picture.load(kData + "Textures/" + layer.picture));
                opaque[layer.picture] = picture.alphaBelow(255) == 0;
            }
            if ((covered = opaque[layer.picture])) break;
        }
        ASSERT_TRUE(covered) << "row " << row;
    }
}

// Where the timeline draws the model (0-29 s and 107-125 s) the eye stays
// outside the spikes and the ball fills a good part of the frame.
TEST_F(ProductionTracks, TheCameraFramesTheModel) {
    Model model;
    ASSERT_TRUE(readObjModel(kData + "Models/Spikeball.obj", model));
    double radius = 0;
    for (const auto& p : model.positions)
        radius = std::max(radius, std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]));
    ASSERT_GT(radius, 0.0);
    const double halfFieldOfView = 22.5 * 3.14159265358979 / 180;  // the 45 degree perspective
    SyncTrack *camdist = track("camdist"), *x = track("camview.x"), *y = track("camview.y"), *z = track("camview.z");
    for (double row = 0; row <= kLastRow; row += 0.5) {
        double seconds = row / kRowsPerSecond;
        if (seconds >= 29 && seconds < 107) continue;
        double distance = trackValue(camdist, row);
        ASSERT_GT(distance, radius * 1.5) << "row " << row;
        double angular = std::asin(radius / distance);
        EXPECT_LT(angular, halfFieldOfView) << "the ball overflows the frame at row " << row;
        EXPECT_GT(angular, halfFieldOfView * 0.35) << "the ball is a speck at row " << row;
        double offset = std::hypot(trackValue(x, row), trackValue(y, row), trackValue(z, row));
        EXPECT_LT(offset, radius * 0.3) << "row " << row;
    }
}

TEST(ProductionModel, SpikeballHasTexturedNormalMappedTriangles) {
    Model model;
    ASSERT_TRUE(readObjModel(kData + "Models/Spikeball.obj", model));
    ASSERT_TRUE(model.loaded);
    const std::size_t triangles = model.indices.size() / 3;
    EXPECT_GE(triangles, 10000u);
    EXPECT_LE(triangles, 100000u);
    for (const ModelGroup& group : model.groups)
        for (const ModelFace& face : group.faces) {
            ASSERT_EQ(face.cornerCount, 3);
            ASSERT_EQ(model.cornerTexCoords(face).size(), 3u);
            ASSERT_EQ(model.cornerNormals(face).size(), 3u);
        }
    ASSERT_FALSE(model.batches.empty());
    for (const DrawBatch& batch : model.batches) {
        ASSERT_NE(batch.material, &model.defaultMaterial);
        for (const std::string& map : {batch.material->mapKd, batch.material->mapBump}) {
            SCOPED_TRACE(batch.material->name + " " + map);
            ASSERT_FALSE(map.empty());
            // The loading screen only catalogues images in these two folders.
            std::string ext = fs::path(map).extension().string();
            EXPECT_TRUE(ext == ".jpg" || ext == ".png");
            EXPECT_TRUE(fs::exists(kData + "Models/" + map) || fs::exists(kData + "Textures/" + map));
        }
    }
}

TEST(ProductionPictures, DecodeFullFrameWithTransparencyWhereLayersNeedIt) {
    struct Case {
        std::string path;
        enum { Opaque, SeeThrough } kind;
    };
    std::vector<Case> cases = {{"Loading.jpg", Case::Opaque}, {"Font.jpg", Case::Opaque}};
    for (const Layer& layer : layers())
        cases.push_back({"Textures/" + layer.picture, layer.underlay ? Case::Opaque : Case::SeeThrough});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Picture picture;
        ASSERT_TRUE(picture.load(kData + c.path));
        EXPECT_EQ(picture.width * 9, picture.height * 16);
        EXPECT_GE(picture.width, 1920);
        const int pixels = picture.width * picture.height;
        if (c.kind == Case::Opaque) {
            EXPECT_EQ(picture.alphaBelow(255), 0);
        } else {
            // Something to see, and room to see through it.
            EXPECT_LT(picture.alphaBelow(1), pixels);
            EXPECT_GT(picture.alphaBelow(128), pixels / 10);
        }
    }
}

TEST(ProductionSoundtrack, LongStereoAndUnclipped) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    int error = 0;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> decoder(mpg123_new(nullptr, &error), mpg123_delete);
    ASSERT_TRUE(decoder);
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    ASSERT_EQ(mpg123_open(decoder.get(), (kData + "Sound/Skyloom.mp3").c_str()), MPG123_OK);
    long rate = 0;
    int channels = 0, encoding = 0;
    ASSERT_EQ(mpg123_getformat(decoder.get(), &rate, &channels, &encoding), MPG123_OK);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(encoding, MPG123_ENC_SIGNED_16);

    std::vector<short> buffer(16384);
    std::size_t frames = 0;
    int peak = 0;
    double energy = 0;
    for (;;) {
        std::size_t bytes = 0;
        int result = mpg123_read(decoder.get(), reinterpret_cast<unsigned char*>(buffer.data()),
                                 buffer.size() * sizeof(short), &bytes);
        for (std::size_t i = 0; i < bytes / sizeof(short); ++i) {
            peak = std::max(peak, std::abs(int(buffer[i])));
            energy += double(buffer[i]) * buffer[i];
        }
        frames += bytes / sizeof(short) / 2;
        if (result != MPG123_OK) break;
    }
    mpg123_close(decoder.get());
    const double seconds = double(frames) / 44100;
    EXPECT_GE(seconds, 130.0);  // the show ends at 125 s, before the music does
    EXPECT_LT(seconds, 140.0);
    EXPECT_LT(peak, 32700) << "clipped";
    // Loud enough to be music, not a test tone buried in silence: RMS over -20 dBFS.
    double rms = std::sqrt(energy / double(frames * 2)) / 32768.0;
    EXPECT_GT(20 * std::log10(rms), -20.0);
}

}  // namespace
