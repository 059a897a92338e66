// The soundtrack's decoding: libmpg123, the whole file at once, at the output's format.
#include "platform/common/audio_decode.h"

#include <mpg123.h>

#include "platform/audio.h"
#include "platform/regular_file.h"

bool decodeMp3File(const std::string& path, std::vector<std::uint8_t>& pcm, std::string& error,
                   const std::atomic<bool>* cancelled) {
    // The library is initialised once per process through this static; if that fails, no decoder
    // is ever made and every call reports that the decoder cannot be started.
    static const bool libraryReady = mpg123_init() == MPG123_OK;
    error.clear();
    RegularFile file = openRegularFile(path.c_str());
    if (file.fd < 0) {
        error = "cannot open " + path + ": " + file.reason;
        return false;
    }
    mpg123_handle* decoder = nullptr;
    int status = 0;
    if (libraryReady) decoder = mpg123_new(nullptr, &status);
    if (!decoder) {
        closeRegularFile(file);
        error = "cannot decode " + path + ": the MP3 decoder cannot be started";
        return false;
    }
    // Every file comes out at the output's format, whatever it was encoded with.
    mpg123_param(decoder, MPG123_FORCE_RATE, audio::kSampleRate, 0);
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    // All accepted output formats are cleared first, then only 44100 Hz stereo signed 16-bit is
    // allowed, so every read yields the 4-byte frames the audio module counts in.
    mpg123_format_none(decoder);
    mpg123_format(decoder, audio::kSampleRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The decoder reads the descriptor that was checked; closing it stays ours.
    bool ok = mpg123_open_fd(decoder, file.fd) == MPG123_OK;
    bool stopped = false;
    if (ok) {
        unsigned char block[65536];
        for (;;) {
            // Cancellation is seen once per 64 KiB block, so a given-up decode ends after at most
            // one more read.
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                ok = false;
                stopped = true;
                break;
            }
            size_t done = 0;
            int result = mpg123_read(decoder, block, sizeof block, &done);
            // Bytes are kept even from the read that ends or fails.
            pcm.insert(pcm.end(), block, block + done);
            if (result == MPG123_DONE) break;
            // A format change is not an error, since only one format can come out.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                ok = false;
                break;
            }
        }
        mpg123_close(decoder);
    }
    mpg123_delete(decoder);
    closeRegularFile(file);
    // A trailing partial frame is dropped (10 bytes become 8); output under one frame leaves
    // nothing and fails.
    pcm.resize(pcm.size() / audio::kBytesPerSample * audio::kBytesPerSample);
    ok = ok && !pcm.empty();
    if (!ok) error = stopped ? "decoding of " + path + " given up" : "cannot decode " + path + " as MP3 audio";
    return ok;
}
