/*
 * Checks a typed name in two stages, first the character pattern through the base class, then, for
 * my own shared folders, the folder-name rule, whose message also serves as the error text.
 */
#include "KSharedItemValidator.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "KSharedFolderMe.h"

namespace {
// Gives null for any other kind of item and for one already destroyed, since the guarded pointer
// is then null; callers then skip the folder-name rule.
const KSharedFolderMe* ownFolder(const KSharedItem* item)
{
    return qobject_cast<const KSharedFolderMe*>(item);
}
} // namespace

KSharedItemValidator::KSharedItemValidator(KSharedItem* item, QObject* parent)
    : KValidator(QRegularExpression(QStringLiteral(R"([^\\\/\:\*\?\"\<\>\|]+)"),
                                    QRegularExpression::CaseInsensitiveOption),
                 parent)
    , _item(item)
{
}

QValidator::State KSharedItemValidator::validate(QString& input, int& pos) const
{
    const State state = KValidator::validate(input, pos);
    if (state != Acceptable)
        return state;
    const KSharedFolderMe* folder = ownFolder(_item);
    // A name the folder rule rejects is Intermediate, not Invalid, because a line edit refuses
    // keystrokes that lead to Invalid, and the user must be able to type on through a rejected
    // name to a valid one.
    return folder && !KSharedFolderMe::validateName(input, folder).isEmpty() ? Intermediate : Acceptable;
}

QString KSharedItemValidator::errorString(State state) const
{
    if (state == Invalid)
        return tr("The name cannot contain these characters: ") + QStringLiteral(R"(/\:*?"<>|)");
    const KSharedFolderMe* folder = ownFolder(_item);
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    if (!folder || !edit)
        return QString();
    return KSharedFolderMe::validateName(edit->text().trimmed(), folder);
}
