/*
 * Checks a typed name in two steps, first by a character pattern chosen from the object's type,
 * then by the rule of KUser or KGroup. The same rule supplies the text that explains a refusal.
 */
#include "KObjectValidator.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "KGroup.h"
#include "KUser.h"

namespace {
QRegularExpression patternFor(const KObject* object)
{
    // A surname may be empty and may contain "+"; a group name needs at least one character and no
    // "+". Without an object the group pattern applies.
    return QRegularExpression(object && object->type() == OBJECTTYPE_USER ? QStringLiteral("[^#/&\\\\]*")
                                                                          : QStringLiteral("[^#/+&\\\\]+"));
}
} // namespace

KObjectValidator::KObjectValidator(KObject* object, QObject* parent)
    : KValidator(patternFor(object), parent)
    , _object(object)
{
}

QString KObjectValidator::nameRefusal(const QString& name) const
{
    // The QPointer turns null if the object is deleted while the editor is open.
    if (!_object)
        return QString();
    switch (_object->type()) {
    case OBJECTTYPE_USER:
        return KUser::validateSurname(name, static_cast<KUser*>(_object.data()));
    case OBJECTTYPE_GROUP:
        return KGroup::validateName(name, static_cast<KGroup*>(_object.data()));
    default:
        return QString();
    }
}

QValidator::State KObjectValidator::validate(QString& input, int& pos) const
{
    const State state = KValidator::validate(input, pos);
    if (state != Acceptable)
        return state;
    // Intermediate lets the user go on typing, while a QLineEdit does not take it as a finished
    // entry.
    return nameRefusal(input).isEmpty() ? Acceptable : Intermediate;
}

QString KObjectValidator::errorString(State state) const
{
    // The parent given to the constructor must be the line edit, since the text is read from it.
    auto* edit = qobject_cast<QLineEdit*>(parent());
    if (!_object || !edit)
        return QString();
    if (state == Invalid) {
        if (_object->type() == OBJECTTYPE_GROUP)
            return tr("The name cannot contain these characters: %1").arg(QStringLiteral("#/+&\\"));
        if (_object->type() == OBJECTTYPE_USER)
            return tr("The surname cannot contain these characters: %1").arg(QStringLiteral("#/&\\"));
        return QString();
    }
    return nameRefusal(edit->text().trimmed());
}
