#pragma once

// The choreography text: the readable source of the show's sync tracks, from
// which the build writes the track files and into which the studio saves its
// edits. This is the one reader and writer of that text.
//
// Syntax, one statement per line; '#' starts a comment that runs to the end
// of the line, and words are separated by white space:
//   track <name>                       the keys that follow belong to this track
//   <when> <value> <interpolation>     one key
//   pulse <from> <to> <every> <peak> <rest> <fall> [<interpolation>]
//       a key of value <peak> (linear unless given) at <from>, <from> +
//       <every>, ... while before <to>, each falling to <rest> (a hold key)
//       <fall> beats later; <fall> is less than <every>
//   wave <from> <to> <every> <a> <b> <interpolation>
//       keys alternating <a> and <b> at <from>, <from> + <every>, ... up to
//       and including <to>
// <when> is a beat (kRowsPerBeat rows each; fractions allowed where they land
// on a row) or "r<row>"; <every> and <fall> are at least one row. The
// interpolations are hold, linear, smooth and ramp (the quadratic ease-in:
// SyncKeyType Hold, Linear, Smooth, Quadratic). A track's keys may be written
// in any order; two keys on one row are an error, since the segment between
// them would not be finite. A track name appears once; a track with no key
// statements is a track without keys.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "sync/sync_track.h"

// One track of the text.
struct ChoreographyTrack {
    std::string name;
    // Every key the track's statements make, pulse and wave expanded, sorted
    // by row; keys of equal rows cannot occur.
    std::vector<SyncKey> keys;
    // The track's block of lines, as indices into Choreography::lines (from
    // 0): the `track` line, and everything after it up to the next `track`
    // line or the end of the text, comments and blank lines included.
    std::size_t firstLine = 0;
    std::size_t endLine = 0;  // one past the block's last line
};

// A parsed choreography text. Only parseChoreography makes one; the
// rewriting below relies on the lines and the tracks agreeing.
struct Choreography {
    // The text split after each '\n': every line byte for byte with its line
    // ending ("\n", or "\r\n" whose '\r' reads as white space); the last line
    // has none when the text does not end with one. Joined they are the text.
    std::vector<std::string> lines;
    std::vector<ChoreographyTrack> tracks;  // in the order of the text
};

// Parses `text`. True with `out` filled; false with `error` saying
// "<fileName>:<line>: <what>" for the first fault (lines counted from 1), and
// `out` then unspecified.
bool parseChoreography(const std::string& text, const std::string& fileName, Choreography& out,
                       std::string& error);

// Reads and parses the text file at `path` (errors name the file by `path`).
// False with `error` when it cannot be read ("cannot open <path>: <why>") or
// does not parse.
bool loadChoreography(const std::string& path, Choreography& out, std::string& error);

// The track of that name; null when the text has none.
const ChoreographyTrack* findChoreographyTrack(const Choreography& choreography, const std::string& name);

// The text with the keys of some tracks replaced, by track name.
//
// A replaced track's block becomes: its `track` line as it was, then its keys
// as plain key lines in row order (pulse and wave written out key by key),
// then the blank and comment-only lines that ended the block, as they were
// (they introduce what follows). Inside the block:
// - A key line that gives exactly a new key (same row, value and
//   interpolation) stays as it was, comment and spacing included.
// - A key line whose row has a new key of another value or interpolation
//   gives way to a new line that keeps the old line's comment.
// - Keys on other rows are new lines "  <beat>  <value>  <interpolation>" in
//   the columns of the hand-written ones: the beat as an exact decimal
//   (12, 12.5, 12.125), the value as the shortest decimal that reads back as
//   the same float.
// - Blank and comment-only lines between statements stay before the first
//   key at or after the row where the statement after them began; a pulse or
//   wave statement's own comment becomes a comment-only line there too.
//   Those whose row no key reaches follow the last key.
// New lines end as the block's `track` line ends ("\n" or "\r\n"). Every line
// outside the replaced blocks stays byte for byte, so with nothing replaced
// the result is the text itself, and replacing a track of plain sorted key
// lines by its own keys changes nothing.
//
// A name the text has no track of gets a block of its own at the end of the
// text (in the order of the names): after a blank line, its `track` line and
// its keys as new lines. A track with no keys is a block of its `track` line
// alone (and the comment lines it keeps).
//
// The keys of a track may come in any order (they are written sorted by row,
// and parsing the result gives exactly them, sorted). False with `error`, and
// `text` unchanged, for two keys on one row, a value that is not finite, an
// interpolation type outside 0..3, or a new track whose name is no single
// word of the text (empty, or holding white space or '#').
bool rewriteChoreography(const Choreography& choreography,
                         const std::map<std::string, std::vector<SyncKey>>& replacedKeys, std::string& text,
                         std::string& error);

// The bytes of a track file holding `keys` in the order given: the key count,
// then per key its row, value and type, little-endian, 9 bytes a key
// (sync/sync_track.h has the format).
std::vector<unsigned char> encodeTrackFile(const std::vector<SyncKey>& keys);

// The track files the build writes from a text, for the tracks named in
// `names` (the show's): per name, in that order, encodeTrackFile of its keys.
// Every name needs a block in the text; a block without keys is a track
// without keys (the player evaluates it as 0 everywhere), and its file holds
// a key count of 0. False with one line per fault in `faults`: a block of a
// name not among `names` ("<name> is not a track of the show") and a name
// without a block ("the text has no track <name>").
bool choreographyTrackFiles(const Choreography& choreography, const std::vector<std::string>& names,
                            std::vector<std::vector<unsigned char>>& files, std::vector<std::string>& faults);

// The text's word for an interpolation type: "hold", "linear", "smooth" or
// "ramp"; "unknown" for any other value.
const char* interpolationName(int type);

// Which choreography text the build's tracks were written from: a one-line
// text file of this name in the folder of the track files (Data/Rocket),
// holding the text's absolute path. The build writes it and does not install
// it; the studio reads it to find the text to save its edits into.
constexpr const char* kChoreographyRecordName = "choreography.source";

// Writes the record for the text at `textPath` (made absolute) into
// `trackFolder`, atomically. False with `error` naming the file and why.
bool writeChoreographyRecord(const std::string& trackFolder, const std::string& textPath, std::string& error);

// Reads the record in `trackFolder` (the folder part of the track base path,
// "Data/Rocket"). True with the absolute path in `textPath`; false with
// `error` naming the record and why: missing or unreadable, or not one
// absolute path on one line.
bool readChoreographyRecord(const std::string& trackFolder, std::string& textPath, std::string& error);
