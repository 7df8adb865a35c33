#pragma once

#include <QIcon>
#include <QString>

// A picture of the icon theme installed with the program ("category/name"), at the
// given size; a plain built-in picture when the theme is missing.
QIcon themeIcon(const QString &name, int size);
