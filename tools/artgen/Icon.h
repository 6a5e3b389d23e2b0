#pragma once
// The app's icon for the desktop's menus and task switchers: the dog's head and shoulders in front of his
// armchair's teal, on a rounded tile, at the sizes of the hicolor icon theme.
#include <filesystem>

// Writes FOLDER/<n>x<n>/apps/tavrin.png for every size; false (having said why) when one could not be written.
// The 48x48 icon, the one every desktop looks for, is written last and only after all the others.
bool writeIcons(const std::filesystem::path& folder);
