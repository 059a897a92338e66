// The Windows capture carries no cairo, so it cannot draw a profile's plot;
// a profile, which is the CSV and its plot together, is made on Linux.
#include "capture/profile_plot.h"

bool drawProfilePlot(const ProfilePlot&, std::vector<unsigned char>& png, std::string& error) {
    png.clear();
    error = "the Windows capture cannot draw a profile's plot: profile the show with the Linux capture";
    return false;
}
