/*
 * Passes on the base class's verdict unchanged; Intermediate text, such as an empty field, stays
 * silent, and only Invalid text beeps and emits invalid().
 */
#include "KIntValidator.h"

#include <QApplication>

KIntValidator::KIntValidator(QObject* parent)
    : QIntValidator(parent)
{
}

KIntValidator::KIntValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State KIntValidator::validate(QString& input, int& pos) const
{
    const State state = QIntValidator::validate(input, pos);
    if (state == Invalid) {
        QApplication::beep();
        emit invalid();
    }
    return state;
}
