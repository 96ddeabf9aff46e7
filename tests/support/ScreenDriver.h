#pragma once
// Driving windows on a real display (the X server of run_xvfb.sh) as a user does, with xdotool:
// finding windows by title, typing into them, clicking a point of the screen and asking which
// window is on top there, and reading a word off the screen. Works for the test's own windows and
// for those of programs it starts.
#include <QString>
#include <QStringList>

class QFont;
class QPoint;
class QProcess;
class QRect;

namespace testsupport {
// How long a window or a tool is waited for.
constexpr int SCREEN_WAIT_MS = 90000;

// Runs xdotool; false when it failed (no such window, ...). Its output, trimmed, in `output`.
bool xdotool(const QStringList& arguments, QString* output = nullptr);
// The first window on screen whose title matches the pattern; empty when there is none.
QString windowTitled(const QString& pattern);
// Waits for a window whose title matches; empty when none came.
QString waitForWindow(const QString& pattern);
// Where a window is on the screen.
QRect geometryOf(const QString& window);
// Gives a window the keyboard and types into it: plain text, or key names in braces ("{Tab}").
bool typeInto(const QString& window, const QStringList& input);
// Moves the pointer to a point of the screen and clicks the left button there.
bool clickAt(const QPoint& point);
// The window on top at a point of the screen (the one a click there reaches), as xdotool names it
// (the X window id in decimal); empty when the pointer cannot be moved there.
QString windowAt(const QPoint& point);
// Whether a word written in dark letters on a light ground shows in an area of the screen, drawn
// in the font given (the program's, as the test process has it too): its letters are matched
// pixel by pixel, so another program's windows can be read as well as the test's own. A "&" marks
// the letter of a shortcut, underlined as a button shows it ("&Yes").
bool screenShowsWord(const QRect& area, const QString& word, const QFont& font);
// Starts the real client (QUILLMESH_CLIENT_BIN) on the display, in the test's home and language,
// its errors on the test's own; false when it did not start.
bool startClient(QProcess& client);
} // namespace testsupport
