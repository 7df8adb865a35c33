#pragma once

#include <QString>

namespace tree {

// A title as one line of text: a line break (CR LF one) or a tab is a blank, and other
// control characters, which no window shows and no search finds, are taken out.
QString oneLineTitle(QString text);

}
