#include "views/WWindowTitle.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QVBoxLayout>

#include "KMain.h"
#include "config.h"
#include "views/WDialog.h"

QString WWindowTitle::versionText()
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("WWindowTitle", text); };
    QString text = tr("Version %1.%2%3")
                       .arg(config::VERSION, config::PRIVATE_BUILD,
                           config::RELEASE_CHANNEL.isEmpty() ? QString() : u'-' + config::RELEASE_CHANNEL);
    if (App && !App->branding.isEmpty())
        text += QStringLiteral(" - ") + tr("%1 edition").arg(App->branding);
    return text;
}

WDialog* WWindowTitle::about(QWidget* parent)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("WWindowTitle", text); };
    auto* dialog = new WDialog(QDialogButtonBox::Ok, parent, WDialog::DeleteOnClose | WDialog::Modal);
    dialog->setObjectName(QStringLiteral("about"));
    dialog->setTitle(tr("About ${PRODUCTNAME}"));
    dialog->setSubTitle(versionText());
    auto* notice = new QLabel(tr("Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.")
                                  .arg(QDate::currentDate().year()),
        dialog);
    notice->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(notice);
    dialog->setDecoration(QPixmap(QStringLiteral(":/logos/about.png")));
    QObject::connect(dialog->buttonBox(), &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    dialog->show();
    return dialog;
}
