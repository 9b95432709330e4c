#pragma once

#include <QString>

class QMainWindow;

namespace pemora {

// "Pemora01 Update App ver.1.2.00": the program's name and version, as the window names them.
QString windowTitle();

// The look shared by every window of the program: Qt's Fusion style and a font that has the
// Japanese glyphs. Start-up gives the program its icon.
void applyApplicationLook();

// Asks for the window's title and geometry, looks up the temporary directory and stores it in
// tempDirPath, and only then puts the application frame into the window and shows it. When no
// temporary directory can be had, the window is shown empty and the error is reported. The
// program's icon follows the window's first paint.
void startUp(QMainWindow &window);

// The platform's temporary directory as Qt returns it. Qt always answers with a path, so a path
// that names no existing directory counts as no answer.
QString lookupTemporaryDirectory();

} // namespace pemora
