#pragma once

// The player reads "Data" below the current folder. Started from a file
// manager, a desktop launcher or a script in another folder, the current
// folder has none: when the program's own folder has one, that folder
// becomes the current one, so every relative name ("Data/...") leads there.
// A current folder with its own "Data" stays as it is. True when the current
// folder now holds a "Data" folder.
bool enterFolderWithShowData();
