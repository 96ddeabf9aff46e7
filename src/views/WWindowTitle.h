#pragma once
// The program's About box.
#include <QString>

class QWidget;
class WDialog;

class WWindowTitle {
public:
    // The version line of the About box.
    static QString versionText();
    // Shows the About box (modal, deletes itself when closed) and returns it.
    static WDialog* about(QWidget* parent);
};
