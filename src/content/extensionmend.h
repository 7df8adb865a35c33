#pragma once

namespace tree {
class Workspace;
}

namespace content {

// Older workstations took an item's extension from the first '.' of a name holding
// several ("会议纪要2024.03.15.docx" gave "03.1"): such a file was never previewed,
// indexed or found. Every loaded item whose file name or title proves it (the older rule
// gives exactly the stored extension, the last '.' another) gets the extension of its
// last '.', its kept text is forgotten so that the index reads it again, and all is
// committed at once. An item another workstation holds is left for the next start. Returns how
// many items were mended. Looks at the rows of the item data set from first on, count of
// them (-1: to the end), as they come in.
int mendExtensions(tree::Workspace &ws, int first = 0, int count = -1);

}
