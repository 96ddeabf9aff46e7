#pragma once
// Checks of the dialog base's painted header and of focus stops, shared by the tests of every
// dialog, and the text size the widget tests render at.
#include <QApplication>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QImage;
class QWidget;
class WDialog;
class WError;
class WTabDialog;

namespace testsupport {
// Renders the dialog and checks that its header texts stay inside the header: something is drawn
// above the content band's top line, that line is whole, and nothing reaches into the band
// below it. Empty when all holds, else what went wrong. With a picture of the dialog (what the
// screen shows of it), that picture is checked instead.
QString headerProblem(WDialog* dialog, const QImage& shown);
QString headerProblem(WDialog* dialog);
// Checks that the header shows its whole subtitle: wrapped at the header's width, the text lies
// inside the place the header gives it (right of the decoration, left of the edge, above the
// band's line), and its last line is drawn. Empty when all holds, else what went wrong.
QString subTitleProblem(WDialog* dialog);
// Tabs once through the window from its focus widget and lists the focus stops that a screen
// reader could not name (class and object name of each).
QStringList unnamedFocusStops(QWidget* window);
// The error balloon on screen where the error display puts one for this field: its top just
// under the field (or lifted to end at its window's bottom edge when there is no room below),
// across the field's left part. Null when there is none.
WError* balloonUnder(QWidget* anchor);
// Whether a picture is mostly empty: a speck (an overlay meant for a corner of a larger picture)
// rather than a picture of its own.
bool isSpeck(const QImage& picture);
// The texts of the tabs whose picture, at the size the tab shows it, is a speck.
QStringList speckTabs(WTabDialog* dialog);
// Deletes every dialog of the program's dialog base that is a window of its own (one may take
// others with it).
void deleteDialogs();

// The window of that class on screen, or null.
template <class T>
T* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Sets the application's text size in pixels for its life, as the options do, then puts the
// previous font back; 0 keeps the size it has. Widgets take the application font, not their
// parent's (the application's style sheet keeps fonts from propagating).
class ApplicationFont {
public:
    explicit ApplicationFont(int pixels);
    ~ApplicationFont();
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont m_previous;
};

// The text sizes a window is laid out at in the tests of whole texts: a "pixels" column with the
// application's own size (0) and the largest size the tests use.
void addTextSizeRows();
} // namespace testsupport
