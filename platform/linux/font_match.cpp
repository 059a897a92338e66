/*
 * Asks fontconfig for the font file that best matches a pattern, after applying the configured and
 * default substitutions that fill in properties the pattern leaves unspecified.
 */
#include "platform/linux/font_match.h"

#include <fontconfig/fontconfig.h>

bool findFontFile(const char* pattern, std::string& file, int& index) {
    if (!FcInit()) return false;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!wanted) return false;
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    if (!match) return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        // A match that carries no index is taken as the file's first face, 0.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return found;
}
