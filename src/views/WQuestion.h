#pragma once
// A Yes/No confirmation on the dialog base. It does not block: the caller connects accepted()
// (Yes) and, where it cares, rejected() (No); the dialog deletes itself when closed.
#include "views/WDialog.h"

class WQuestion : public WDialog {
    Q_OBJECT
public:
    // An empty title asks "Are you sure ?"; a null icon shows the error picture.
    WQuestion(const QIcon& icon, const QString& message, const QString& title, QWidget* parent);

    // Creates the question, shows it and returns it.
    static WQuestion* askQuestion(const QIcon& icon, const QString& message, const QString& title, QWidget* parent);
};
