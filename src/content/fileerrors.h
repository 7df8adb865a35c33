#pragma once

#include "store/apperror.h"

class QFileDevice;

namespace content {

// A failed file operation in the user's own words, naming the file: the operating
// system's texts are English and say nothing of which file was meant.
AppError readError(const QFileDevice &file);
AppError writeError(const QFileDevice &file);

}
