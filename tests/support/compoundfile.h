#pragma once

// Compound files as other programs write them, for fixtures. Through libgsf: this header
// and its source include no Qt header.

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// Writes a compound file whose root storage holds the given streams (name, bytes), in
// order. Throws std::runtime_error when it cannot.
void writeStorage(const std::string &compoundPath, const std::vector<std::pair<std::string, std::string>> &streams);

}
