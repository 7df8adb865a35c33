#pragma once

#include <QStringList>

class Prompts;

// Asks whether names the database cannot store (their paths) are imported with those
// characters made "_"; a long list shows its first twenty and how many there are.
bool confirmReplacingUnstorable(Prompts &prompts, const QStringList &paths);

// Tells which names on disk could not be read and what they were imported as.
void tellRenamed(Prompts &prompts, const QStringList &renamed);
