#include "views/WInputDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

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
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(label);
    caption->setBuddy(m_edit);
    m_edit->setMaxLength(maxLength);
    m_edit->selectAll();
    layout->addWidget(caption);
    layout->addWidget(m_edit);
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WInputDialog::validate);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void WInputDialog::validate()
{
    emit textValidated(m_edit->text().trimmed());
    accept();
}
