#pragma once

#include <string>

#include "assets/material.h"

// Reads the MTL library at `path` and appends its materials to `materials`, in
// file order, after those already there. A library that cannot be opened adds
// nothing and reports nothing; a line longer than 255 characters ends the
// reading, keeping the materials read before it. Statements before the first
// "newmtl" belong to no material and are ignored.
void readMaterialLibrary(const std::string& path, MaterialList& materials);
