#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

// A zip file of named parts, as Office writes its documents.
QByteArray zipOf(const std::vector<std::pair<const char *, QByteArray>> &parts);
