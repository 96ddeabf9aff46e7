/*
 * Builds a modal Yes/No dialog around one wrapped message and wires its buttons to accept and
 * reject. askQuestion shows it and returns immediately, so the answer arrives later through the
 * dialog's signals.
 */
#include "views/WQuestion.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "utils/resources.h"

namespace {
constexpr int MESSAGE_MINIMUM_WIDTH = 256;
constexpr int QUESTION_ICON_SIZE = 24;
} // namespace

WQuestion::WQuestion(const QIcon& icon, const QString& message, const QString& title, QWidget* parent)
    : WDialog(QDialogButtonBox::Yes | QDialogButtonBox::No, parent, DeleteOnClose | Modal)
{
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    // Without a minimum width a word-wrapped label may shrink to a narrow, tall column.
    text->setMinimumWidth(MESSAGE_MINIMUM_WIDTH);
    (new QVBoxLayout(this))->addWidget(text);

    setTitle(title.isEmpty() ? tr("Are you sure ?") : title);
    setSubTitle(tr("Please confirm"));
    utils::initResources();
    setDecoration(icon.isNull() ? QPixmap(QStringLiteral(":/wdialog/error"))
                                : icon.pixmap(QUESTION_ICON_SIZE, QUESTION_ICON_SIZE));

    // A confirmation is never given by a stray Enter.
    QPushButton* no = buttonBox()->button(QDialogButtonBox::No);
    // Enter presses the default button and Space the focused one, so both must be No.
    no->setDefault(true);
    no->setFocus();
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

WQuestion* WQuestion::askQuestion(const QIcon& icon, const QString& message, const QString& title, QWidget* parent)
{
    // The caller connects to the returned dialog and should not keep the pointer past its closing.
    auto* question = new WQuestion(icon, message, title, parent);
    question->show();
    return question;
}
