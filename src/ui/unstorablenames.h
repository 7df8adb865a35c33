#pragma once

#include <QStringList>

class Prompts;

// Asks whether names the database cannot store (their paths) are imported with those
// characters made "_"; a long list shows its first twenty and how many there are.
bool confirmReplacingUnstorable(Prompts &prompts, const QStringList &paths);
