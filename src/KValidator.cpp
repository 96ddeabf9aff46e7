#include "KValidator.h"

#include <QApplication>

KValidator::KValidator(const QRegularExpression& re, QObject* parent)
    : QRegularExpressionValidator(re, parent)
{
}

QValidator::State KValidator::validate(QString& input, int& pos) const
{
    const State state = QRegularExpressionValidator::validate(input, pos);
    if (state == Invalid) {
        QApplication::beep();
        emit invalid();
    }
    return state;
}

QString KValidator::errorString(State) const
{
    return QString();
}
