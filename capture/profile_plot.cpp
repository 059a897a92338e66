#include "capture/profile_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The picture and the plot area inside it, in pixels.
constexpr int kWidth = 1600, kHeight = 900;
constexpr double kLeft = 80, kRight = kWidth - 360, kTop = 60, kBottom = kHeight - 70;

struct Colour {
    double r, g, b;
};

// One colour per pass in Pass order, then "other".
constexpr Colour kPassColours[kPassCount + 1] = {
    {0.26, 0.52, 0.88},  // scene
    {0.95, 0.60, 0.15},  // glow
    {0.55, 0.35, 0.80},  // crossfade
    {0.30, 0.70, 0.35},  // layers
    {0.90, 0.30, 0.55},  // particles
    {0.20, 0.75, 0.80},  // hud
    {0.62, 0.62, 0.62},  // other
};
constexpr Colour kBudget = {0.85, 0.10, 0.10};
constexpr Colour kInk = {0.10, 0.10, 0.10};
constexpr Colour kGrid = {0.88, 0.88, 0.88};
constexpr Colour kBoundary = {0.35, 0.35, 0.35};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts`.
double niceStep(double span, int parts) {
    const double rough = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) return factor * power;
    return 10.0 * power;
}

// The value at `share` (0..1) of the sorted `values`.
double quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(share * double(values.size() - 1))];
}

class Canvas {
public:
    explicit Canvas(cairo_t* context) : cr(context) {}

    void colour(const Colour& c, double alpha = 1.0) const { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

    void line(double x0, double y0, double x1, double y1, double width) const {
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }

    // How far `text` advances at `size` points.
    double width(const std::string& text, double size, bool bold = false) const {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text.c_str(), &extents);
        return extents.x_advance;
    }

    // `text` with its left end (align 0), middle (0.5) or right end (1) at x,
    // its baseline at y.
    void text(const std::string& text, double x, double y, double size, double align = 0.0, bool bold = false) const {
        const double advance = width(text, size, bold);  // also selects the font
        cairo_move_to(cr, x - align * advance, y);
        cairo_show_text(cr, text.c_str());
    }

    cairo_t* cr;
};

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* png = static_cast<std::vector<unsigned char>*>(closure);
    png->insert(png->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool drawProfilePlot(const ProfilePlot& plot, std::vector<unsigned char>& png, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const Canvas canvas(cr);
    canvas.colour({1, 1, 1});
    cairo_paint(cr);

    // The y axis reaches a little above nearly every frame and above the
    // budget; the few frames beyond are cut at the top.
    std::vector<double> totals;
    double highest = 0.0;
    for (const ProfileFrame& frame : plot.frames)
        if (frame.timed) {
            totals.push_back(frame.times.frameMs);
            highest = std::max(highest, frame.times.frameMs);
        }
    const double reach = std::max(kFrameBudgetMs * 1.25, quantile(totals, 0.99) * 1.15);
    const double yStep = niceStep(reach, 8);
    const double yMax = std::ceil(reach / yStep) * yStep;
    const double span = plot.to > plot.from ? plot.to - plot.from : 1.0;
    auto px = [&](double seconds) { return kLeft + (seconds - plot.from) / span * (kRight - kLeft); };
    auto py = [&](double ms) { return kBottom - std::min(ms, yMax) / yMax * (kBottom - kTop); };

    // Grid and tick labels.
    canvas.colour(kInk);
    canvas.text(plot.title, kLeft, 32, 18, 0.0, true);
    for (double ms = 0.0; ms <= yMax + yStep / 2; ms += yStep) {
        canvas.colour(kGrid);
        canvas.line(kLeft, py(ms), kRight, py(ms), 1);
        canvas.colour(kInk);
        canvas.text(printed(yStep < 1.0 ? "%.1f" : "%.0f", ms), kLeft - 8, py(ms) + 4, 12, 1.0);
    }
    const double xStep = niceStep(span, 12);
    for (double s = std::ceil(plot.from / xStep) * xStep; s <= plot.to + xStep * 1e-6; s += xStep) {
        canvas.colour(kGrid);
        canvas.line(px(s), kTop, px(s), kBottom, 1);
        canvas.colour(kInk);
        canvas.text(printed(xStep < 0.1 ? "%.2f" : xStep < 1.0 ? "%.1f" : "%.0f", s), px(s), kBottom + 18, 12, 0.5);
    }
    canvas.text("music time (s)", (kLeft + kRight) / 2, kHeight - 22, 14, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 26, (kTop + kBottom) / 2);
    cairo_rotate(cr, -M_PI / 2);
    canvas.text("GL time per frame (ms)", 0, 0, 14, 0.5);
    cairo_restore(cr);

    // The stack: each layer from the sum of the ones below to that sum plus
    // its own time, frame by frame; "other" on top, so the top is the frame.
    cairo_save(cr);
    cairo_rectangle(cr, kLeft, kTop, kRight - kLeft, kBottom - kTop);
    cairo_clip(cr);
    bool drawn[kPassCount] = {};
    if (plot.timed && !plot.frames.empty()) {
        const std::size_t count = plot.frames.size();
        std::vector<double> below(count, 0.0), above(count, 0.0);
        // A frame shows as a step as wide as its period, so a short range is no thinner than a long one.
        const double period = count > 1 ? (plot.frames.back().seconds - plot.frames.front().seconds) / double(count - 1)
                                        : span;
        for (int layer = 0; layer <= kPassCount; ++layer) {
            for (std::size_t i = 0; i < count; ++i) {
                const ProfileFrame& frame = plot.frames[i];
                const double ms = !frame.timed             ? 0.0
                                  : layer < kPassCount ? frame.times.passMs[layer]
                                                       : frame.times.otherMs();
                if (layer < kPassCount && ms > 0.0) drawn[layer] = true;
                above[i] = below[i] + ms;
            }
            cairo_new_path(cr);
            for (std::size_t i = 0; i < count; ++i) {
                const double x = px(plot.frames[i].seconds);
                cairo_line_to(cr, x, py(above[i]));
                cairo_line_to(cr, px(plot.frames[i].seconds + period), py(above[i]));
            }
            for (std::size_t i = count; i-- > 0;) {
                cairo_line_to(cr, px(plot.frames[i].seconds + period), py(below[i]));
                cairo_line_to(cr, px(plot.frames[i].seconds), py(below[i]));
            }
            cairo_close_path(cr);
            canvas.colour(kPassColours[layer], 0.9);
            cairo_fill(cr);
            below = above;
        }
    }
    cairo_restore(cr);

    // Segment boundaries, each with the segment it begins; a name that would
    // run into the one before it goes a line lower.
    const double dashes[] = {5.0, 4.0};
    const char* firstName = timelineSegmentName(timelineSegment(float(plot.from)));
    canvas.colour(kBoundary);
    canvas.text(firstName, kLeft + 4, kTop + 14, 11);
    double nameEnd = kLeft + 4 + canvas.width(firstName, 11);
    int nameLine = 0;
    for (const SegmentBoundary& boundary : plot.boundaries) {
        const double x = px(boundary.seconds);
        canvas.colour(kBoundary);
        cairo_set_dash(cr, dashes, 2, 0);
        canvas.line(x, kTop, x, kBottom, 1.2);
        cairo_set_dash(cr, nullptr, 0, 0);
        const char* name = timelineSegmentName(boundary.next);
        nameLine = x + 4 < nameEnd + 6 ? (nameLine + 1) % 3 : 0;
        canvas.text(name, x + 4, kTop + 14 + 14 * nameLine, 11);
        nameEnd = x + 4 + canvas.width(name, 11);
    }

    // The budget, its label on a white ground so that the stack cannot hide it.
    const std::string budget = printed("%.1f ms: 60 Hz budget", kFrameBudgetMs);
    canvas.colour(kBudget);
    canvas.line(kLeft, py(kFrameBudgetMs), kRight, py(kFrameBudgetMs), 2);
    canvas.colour({1, 1, 1}, 0.85);
    cairo_rectangle(cr, kLeft + 4, py(kFrameBudgetMs) - 18, canvas.width(budget, 12) + 8, 15);
    cairo_fill(cr);
    canvas.colour(kBudget);
    canvas.text(budget, kLeft + 8, py(kFrameBudgetMs) - 6, 12);

    // The worst frames: numbered marks on the stack's top.
    for (std::size_t rank = 0; rank < plot.worst.size(); ++rank) {
        const ProfileFrame& frame = plot.frames[plot.worst[rank]];
        const double x = px(frame.seconds), y = std::max(py(frame.times.frameMs), kTop + 2);
        canvas.colour(kInk);
        cairo_arc(cr, x, y, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        canvas.text(std::to_string(rank + 1), x, y - 6, 11, 0.5, true);
    }

    // Axes.
    canvas.colour(kInk);
    cairo_rectangle(cr, kLeft, kTop, kRight - kLeft, kBottom - kTop);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);

    if (!plot.timed) {
        canvas.colour(kBudget);
        canvas.text("no GL timer queries: pass times unavailable", (kLeft + kRight) / 2, (kTop + kBottom) / 2, 22, 0.5,
                    true);
    }

    // The legend and the list of worst frames, right of the plot.
    const double side = kRight + 24;
    double y = kTop + 4;
    canvas.colour(kInk);
    canvas.text("time per pass (stacked)", side, y + 10, 14, 0.0, true);
    y += 28;
    for (int layer = kPassCount; layer >= 0; --layer) {  // top of the stack first, as drawn
        canvas.colour(kPassColours[layer]);
        cairo_rectangle(cr, side, y - 11, 22, 13);
        cairo_fill(cr);
        canvas.colour(kInk);
        std::string name = layer < kPassCount ? passName(Pass(layer)) : "other (between passes)";
        if (plot.timed && layer < kPassCount && !drawn[layer]) name += " (not drawn)";
        canvas.text(name, side + 30, y, 13);
        y += 20;
    }
    canvas.colour(kBudget);
    canvas.line(side, y - 4, side + 22, y - 4, 2);
    canvas.colour(kInk);
    canvas.text("60 Hz frame budget", side + 30, y, 13);
    y += 20;
    y += 16;
    if (plot.timed) canvas.text(std::to_string(plot.worst.size()) + " worst frames", side, y, 14, 0.0, true);
    y += 22;
    for (std::size_t rank = 0; rank < plot.worst.size(); ++rank) {
        canvas.text(worstFrameLine(plot.frames[plot.worst[rank]], rank + 1), side, y, 11.5);
        y += 18;
    }
    if (highest > yMax) {
        y += 8;
        canvas.colour(kBudget);
        canvas.text(printed("frames above %.0f ms are cut at the top", yMax), side, y, 11.5);
    }

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    png.clear();
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the profile's plot: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}
