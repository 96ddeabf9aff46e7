/*
 * Asks for one line of text and routes the OK button. By default OK runs emit_textValidated, which
 * hands the text on and accepts; modifyAcceptMember swaps that route for another member.
 */
#include "views/WInputDialog.h"

#include <QLineEdit>
#include <QMetaObject>

#include "views/KDialogLayout.h"

namespace {
constexpr int MINIMUM_WIDTH = 300;
}

WInputDialog::WInputDialog(const QPixmap& decoration, const QString& title, const QString& subtitle,
    const QString& label, int maxLength, const QString& text, QWidget* parent)
    : WDialog(parent, DeleteOnClose | Modal)
    , m_edit(new QLineEdit(text))
{
    setTitle(title);
    setSubTitle(subtitle);
    if (!decoration.isNull())
        setDecoration(decoration);
    setMinimumWidth(MINIMUM_WIDTH);
    m_edit->setObjectName(QStringLiteral("text"));
    // Cuts a longer starting text to the limit, which would drop a selection, so selectAll comes
    // after it.
    m_edit->setMaxLength(maxLength);
    m_edit->selectAll();
    (new KDialogLayout(this))->addField(label, m_edit);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WInputDialog::emit_textValidated);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// metaObject() is virtual, so a subclass's slots are found, but not before that subclass's
// constructor body runs.
void WInputDialog::modifyAcceptMember(const char* member)
{
    // SLOT() and SIGNAL() strings start with a code character before the signature.
    if (!member || !*member || metaObject()->indexOfMethod(QMetaObject::normalizedSignature(member + 1)) < 0) {
        qWarning("WInputDialog::modifyAcceptMember: no member %s", member ? member : "(null)");
        return;
    }
    // OK goes to one member only, also when this is called again.
    disconnect(buttonBox(), SIGNAL(accepted()), this, nullptr);
    connect(buttonBox(), SIGNAL(accepted()), this, member);
}

void WInputDialog::emit_textValidated()
{
    // Emitted first, so directly connected receivers run before the dialog closes.
    emit textValidated(m_edit->text().trimmed());
    accept();
}
