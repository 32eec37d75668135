#pragma once

#include <QString>

// Style sheets embedded in the program.
namespace StyleSheetResource {

// The whole resource up to its first NUL byte, as 8-bit text; empty when it cannot be opened.
QString read(const QString &path);

} // namespace StyleSheetResource
