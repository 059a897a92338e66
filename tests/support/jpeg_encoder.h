#pragma once

// JPEG files as a real encoder writes them (libjpeg, in memory), so the
// picture guard is tested against the layouts encoders produce: progressive
// scripts, restart intervals, subsampling, grey, CMYK. Only what tests need.

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace jpegtest {

enum class Content {
    Solid,   // one flat colour: the fewest coded bits an encoder spends on a picture
    Detail,  // a pattern that changes in every pixel
};

struct JpegOptions {
    int components = 3;        // 1 grey, 3 colour (written as YCbCr), 4 CMYK
    bool ycck = false;         // with 4 components: YCCK instead of CMYK
    bool progressive = false;  // libjpeg's standard progressive script
    bool arithmetic = false;
    int restartMcus = 0;       // a restart marker every that many MCUs (0: none)
    int lumaSampling = 2;      // the first component's horizontal and vertical factor: 2 gives 4:2:0, 1 gives 4:4:4
    bool optimize = true;      // Huffman tables made for the picture (else the standard ones); not with arithmetic coding
    Content content = Content::Detail;
    int lumaVertical = 0;      // the first component's vertical factor when not 0 (4x1, 1x4...); else lumaSampling
    // With 3 components: stored as R, G, B (no YCbCr transform), marked by an
    // Adobe segment (transform 0), or by the component ids 'R', 'G', 'B' alone.
    enum class Rgb { No, Adobe, ComponentIds } rgb = Rgb::No;
    // The id of each component in the frame and the scans when not empty (some
    // encoders give every component the same id); else libjpeg's own.
    std::vector<int> componentIds = {};
    // Sequential scans of the given components (indices into the frame) in
    // place of one interleaved scan; not with `progressive`.
    std::vector<std::vector<int>> scans = {};
};

// Aborts the test binary with libjpeg's message: only broken options get here.
[[noreturn]] inline void encoderFailed(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "test JPEG encoder: %s\n", message);
    std::abort();
}

inline std::string encodeJpeg(int width, int height, const JpegOptions& options = {}) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    errors.error_exit = encoderFailed;
    jpeg_create_compress(&jpeg);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&jpeg, &out, &outSize);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = options.components;
    jpeg.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    if (options.components == 4 && options.ycck) jpeg_set_colorspace(&jpeg, JCS_YCCK);
    if (options.components == 3 && options.rgb != JpegOptions::Rgb::No) {
        jpeg_set_colorspace(&jpeg, JCS_RGB);
        jpeg.write_Adobe_marker = options.rgb == JpegOptions::Rgb::Adobe ? TRUE : FALSE;
    }
    jpeg_set_quality(&jpeg, 75, TRUE);
    jpeg.comp_info[0].h_samp_factor = options.lumaSampling;
    jpeg.comp_info[0].v_samp_factor = options.lumaVertical ? options.lumaVertical : options.lumaSampling;
    jpeg.optimize_coding = options.optimize && !options.arithmetic ? TRUE : FALSE;  // arithmetic coding adapts by itself
    jpeg.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg.restart_interval = unsigned(options.restartMcus);
    for (std::size_t c = 0; c < options.componentIds.size(); ++c) jpeg.comp_info[c].component_id = options.componentIds[c];
    std::vector<jpeg_scan_info> script;
    for (const std::vector<int>& components : options.scans) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = int(components.size());
        for (std::size_t i = 0; i < components.size(); ++i) scan.component_index[i] = components[i];
        scan.Se = 63;
        script.push_back(scan);
    }
    if (!script.empty()) {
        jpeg.scan_info = script.data();
        jpeg.num_scans = int(script.size());
    }
    if (options.progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);

    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(options.components));
    while (jpeg.next_scanline < jpeg.image_height) {
        const unsigned y = jpeg.next_scanline;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const unsigned x = unsigned(i) / unsigned(options.components), c = unsigned(i) % unsigned(options.components);
            row[i] = options.content == Content::Solid ? JSAMPLE(90 + 40 * c) : JSAMPLE((x * 7 + y * 13 + c * 50 + x * y) & 0xff);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    return bytes;
}

}  // namespace jpegtest
