#pragma once

// Where start-up reads the show's pictures and models, relative to the
// current directory; every path ends with a separator. A picture remembers
// the file it came from, so a reload reads the same file again.

// The loading screen's own pictures, directly in "Data/".
constexpr const char* kStartupPictureFolder = "Data/";

// The catalogue's folders, in the order they are listed: every picture and
// model of the show (layer pictures, models with their maps).
constexpr const char* kCatalogueFolders[] = {"Data/Textures/", "Data/Models/"};
