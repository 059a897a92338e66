#include "capture/frame_writer.h"

#include <IL/il.h>

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error) {
    static const bool ready = (ilInit(), true);
    (void)ready;
    ILuint image = ilGenImage();
    ilBindImage(image);
    bool ok = ilTexImage(ILuint(width), ILuint(height), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE,
                         const_cast<unsigned char*>(rgba.data())) == IL_TRUE;
    // The rows are as GL reads them: bottom first.
    if (ok) ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    ilEnable(IL_FILE_OVERWRITE);
    ok = ok && ilSave(IL_PNG, path.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    if (!ok) error = "cannot write " + path;
    return ok;
}
