#pragma once

#include <QIcon>
#include <QString>

// A picture of the icon theme installed with the program ("category/name"), at the
// given size; a plain built-in picture when the theme is missing.
QIcon themeIcon(const QString &name, int size);

// The picture of a file's type (by its name and first bytes), from the same theme: its
// own, its family's ("x-office-document"), or a plain file's for a type unknown.
QIcon fileTypeIcon(const QString &path, int size);
