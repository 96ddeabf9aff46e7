#pragma once
// Checks of the dialog base's painted header, shared by the tests of every dialog.
#include <QString>

class WDialog;

namespace testsupport {
// Renders the dialog and checks that its header texts stay inside the header: something is drawn
// above the content band's top line, that line is whole, and nothing reaches into the band
// below it. Empty when all holds, else what went wrong.
QString headerProblem(WDialog* dialog);
// A font of the given pixel size, from the application's.
QFont fontOfPixelSize(int pixels);
} // namespace testsupport
