#pragma once

#include <QtGlobal>

namespace tree {

class Workspace;

// Grants a new item to the user who made it, so that it is still in their tree at the
// next start. The administrator sees every item and needs no grant. Part of the step
// that writes the item, so that the two are stored together.
void grantToCreator(Workspace &ws, qint64 key);

}
