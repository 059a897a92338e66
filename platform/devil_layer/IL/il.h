#ifndef EMBERWICK_DEVIL_LAYER_IL_H
#define EMBERWICK_DEVIL_LAYER_IL_H

// The part of DevIL 1.7.8's API (IL/il.h) that the player, the capture and
// their tools call, with DevIL's names, types and constant values, for builds
// without DevIL (Windows): the build puts platform/devil_layer on the include
// path in place of the system's DevIL, and il_shim.cpp answers the calls from
// devil_layer (PNG and JPEG only, decoded exactly as DevIL decodes them).
//
// Like DevIL it keeps one current image for the whole process; its calls must
// not overlap.

#include <limits.h>
#include <stddef.h>

typedef unsigned int ILenum;
typedef unsigned char ILboolean;
typedef unsigned int ILbitfield;
typedef signed char ILbyte;
typedef signed short ILshort;
typedef int ILint;
typedef size_t ILsizei;
typedef unsigned char ILubyte;
typedef unsigned short ILushort;
typedef unsigned int ILuint;
typedef float ILfloat;
typedef float ILclampf;
typedef double ILdouble;
typedef double ILclampd;

#define ILchar char
#define ILstring char*
#define ILconst_string char const*

#define IL_FALSE 0
#define IL_TRUE 1

// Formats.
#define IL_COLOUR_INDEX 0x1900
#define IL_COLOR_INDEX 0x1900
#define IL_RGB 0x1907
#define IL_RGBA 0x1908
#define IL_LUMINANCE 0x1909
#define IL_LUMINANCE_ALPHA 0x190A

// Types.
#define IL_UNSIGNED_BYTE 0x1401
#define IL_UNSIGNED_SHORT 0x1403

#define IL_VERSION 178

// Palette types.
#define IL_PAL_NONE 0x0400
#define IL_PAL_RGB24 0x0401
#define IL_PAL_RGBA32 0x0403

// File types: the ones ilTypeFromExt names. Only PNG and JPEG are decoded.
#define IL_TYPE_UNKNOWN 0x0000
#define IL_BMP 0x0420
#define IL_CUT 0x0421
#define IL_DOOM 0x0422
#define IL_DOOM_FLAT 0x0423
#define IL_ICO 0x0424
#define IL_JPG 0x0425
#define IL_JFIF 0x0425
#define IL_ILBM 0x0426
#define IL_PCD 0x0427
#define IL_PCX 0x0428
#define IL_PIC 0x0429
#define IL_PNG 0x042A
#define IL_PNM 0x042B
#define IL_SGI 0x042C
#define IL_TGA 0x042D
#define IL_TIF 0x042E
#define IL_CHEAD 0x042F
#define IL_RAW 0x0430
#define IL_MDL 0x0431
#define IL_WAL 0x0432
#define IL_LIF 0x0434
#define IL_MNG 0x0435
#define IL_JNG 0x0435
#define IL_GIF 0x0436
#define IL_DDS 0x0437
#define IL_DCX 0x0438
#define IL_PSD 0x0439
#define IL_EXIF 0x043A
#define IL_PSP 0x043B
#define IL_PIX 0x043C
#define IL_PXR 0x043D
#define IL_XPM 0x043E
#define IL_HDR 0x043F
#define IL_ICNS 0x0440
#define IL_JP2 0x0441
#define IL_EXR 0x0442
#define IL_WDP 0x0443
#define IL_VTF 0x0444
#define IL_WBMP 0x0445
#define IL_SUN 0x0446
#define IL_IFF 0x0447
#define IL_TPL 0x0448
#define IL_FITS 0x0449
#define IL_DICOM 0x044A
#define IL_IWI 0x044B
#define IL_BLP 0x044C
#define IL_FTX 0x044D
#define IL_ROT 0x044E
#define IL_TEXTURE 0x044F
#define IL_DPX 0x0450
#define IL_UTX 0x0451
#define IL_MP3 0x0452

// Errors.
#define IL_NO_ERROR 0x0000
#define IL_INVALID_ENUM 0x0501
#define IL_OUT_OF_MEMORY 0x0502
#define IL_FORMAT_NOT_SUPPORTED 0x0503
#define IL_INTERNAL_ERROR 0x0504
#define IL_INVALID_VALUE 0x0505
#define IL_ILLEGAL_OPERATION 0x0506
#define IL_ILLEGAL_FILE_VALUE 0x0507
#define IL_INVALID_FILE_HEADER 0x0508
#define IL_INVALID_PARAM 0x0509
#define IL_INVALID_CONVERSION 0x0510
#define IL_BAD_DIMENSIONS 0x0511
#define IL_FILE_READ_ERROR 0x0512
#define IL_FILE_WRITE_ERROR 0x0512
#define IL_LIB_JPEG_ERROR 0x05E2
#define IL_LIB_PNG_ERROR 0x05E3
#define IL_UNKNOWN_ERROR 0x05FF

// Origins.
#define IL_ORIGIN_LOWER_LEFT 0x0601
#define IL_ORIGIN_UPPER_LEFT 0x0602

// ilGetInteger's questions.
#define IL_VERSION_NUM 0x0DE2
#define IL_IMAGE_WIDTH 0x0DE4
#define IL_IMAGE_HEIGHT 0x0DE5
#define IL_IMAGE_DEPTH 0x0DE6
#define IL_IMAGE_SIZE_OF_DATA 0x0DE7
#define IL_IMAGE_BPP 0x0DE8
#define IL_IMAGE_BYTES_PER_PIXEL 0x0DE8
#define IL_IMAGE_BITS_PER_PIXEL 0x0DE9
#define IL_IMAGE_FORMAT 0x0DEA
#define IL_IMAGE_TYPE 0x0DEB
#define IL_PALETTE_TYPE 0x0DEC
#define IL_PALETTE_SIZE 0x0DED
#define IL_PALETTE_BPP 0x0DEE
#define IL_PALETTE_NUM_COLS 0x0DEF
#define IL_IMAGE_BPC 0x0DFA
#define IL_IMAGE_ORIGIN 0x0DFE
#define IL_IMAGE_CHANNELS 0x0DFF

#ifdef __cplusplus
extern "C" {
#endif

void ilInit(void);
void ilGenImages(ILsizei Num, ILuint* Images);
ILuint ilGenImage(void);
void ilBindImage(ILuint Image);
void ilDeleteImages(ILsizei Num, const ILuint* Images);
ILenum ilTypeFromExt(ILconst_string FileName);
ILboolean ilLoadL(ILenum Type, const void* Lump, ILuint Size);
ILint ilGetInteger(ILenum Mode);
ILubyte* ilGetData(void);
ILboolean ilConvertImage(ILenum DestFormat, ILenum DestType);
ILboolean ilTexImage(ILuint Width, ILuint Height, ILuint Depth, ILubyte NumChannels, ILenum Format, ILenum Type,
                     void* Data);
void ilRegisterOrigin(ILenum Origin);
ILuint ilSaveL(ILenum Type, void* Lump, ILuint Size);
ILenum ilGetError(void);

#ifdef __cplusplus
}
#endif

#endif
