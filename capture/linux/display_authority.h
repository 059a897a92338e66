#pragma once

#include <string>

// An X authority file that only the capture and its X server read: whoever
// cannot read it cannot connect to the capture's display.
//
// The file is made in $TMPDIR (else /tmp) as "emberwick-capture-auth.XXXXXX",
// mode 0600, and holds one MIT-MAGIC-COOKIE-1 entry with a random 16-byte
// cookie for any host and any display number, so it is complete before the
// server has chosen its display. Returns true with the file's path in `path`;
// false with a message in `error` and no file left. The caller removes it.
bool makeDisplayAuthority(std::string& path, std::string& error);
