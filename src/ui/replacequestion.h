#pragma once

#include <QString>

class Prompts;

// Before a file is written where one exists: whether the user lets it be replaced.
// True at once when nothing is there.
bool replaceAllowed(Prompts &prompts, const QString &path);
