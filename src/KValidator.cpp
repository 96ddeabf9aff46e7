/*
 * Refuses keystrokes audibly and supplies the reason a line edit shows when Enter is pressed. An
 * entry that can still become valid passes silently; an invalid one beeps and emits invalid()
 * before the caller learns the result.
 */
#include "KValidator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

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
    // With no reason given here, refusalOnEnter lets Enter through; a subclass overrides this to
    // hold an entry back.
    return QString();
}

QString KValidator::refusalOnEnter(const QObject* editor, const QEvent* event)
{
    const auto* edit = qobject_cast<const QLineEdit*>(editor);
    if (!edit || event->type() != QEvent::KeyPress)
        return QString();
    const int key = static_cast<const QKeyEvent*>(event)->key();
    const auto* validator = qobject_cast<const KValidator*>(edit->validator());
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !validator)
        return QString();
    return validator->errorString(Acceptable);
}
