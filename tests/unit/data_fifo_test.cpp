// Every reader of Data given a FIFO (with no writer) or a directory where its
// file should be: each answers at once as for a missing file. A reader that
// opened the path the ordinary way would wait for a writer for ever, so the
// test answering at all is part of what it checks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/material.h"
#include "assets/model.h"
#include "assets/mtl_reader.h"
#include "assets/picture_guard.h"
#include "assets/shader_program.h"
#include "sync/sync_track.h"

namespace {

namespace fs = std::filesystem;

class DataFifoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("emberwick-data-fifo-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(DataFifoTest, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    struct Reader {
        const char* name;
        const char* file;
        std::function<bool(const std::string&)> reads;  // true when the reader took the file
    };
    const Reader readers[] = {
        {"picture guard", "02.png",
         [](const std::string& path) {
             std::vector<unsigned char> bytes;
             return readPictureFile(path.c_str(), 2048, bytes) != PictureCheck::Unreadable || !bytes.empty();
         }},
        {"OBJ reader", "Spikeball.obj",
         [](const std::string& path) {
             Model model;
             return readObjModel(path, model);
         }},
        {"MTL reader", "Spikeball.mtl",
         [](const std::string& path) {
             MaterialList materials;
             readMaterialLibrary(path, materials);
             return !materials.empty();
         }},
        {"shader source", "Filters.frag",
         [](const std::string& path) { return ShaderProgram::readTextFile(path.c_str()) != nullptr; }},
        {"sync track", "sync_camview.x.track",
         [this](const std::string&) {
             SyncDevice* device = createSyncDevice((dir / "sync").c_str());
             SyncTrack* track = getTrack(device, "camview.x");
             const bool read = loadTrack(device, track) == 0;
             destroySyncDevice(device);
             return read;
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const fs::path path = dir / reader.file;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(reader.reads(path.string())) << "a FIFO";
        fs::remove(path);
        fs::create_directory(path);
        EXPECT_FALSE(reader.reads(path.string())) << "a directory";
        fs::remove(path);
    }
}

}  // namespace
