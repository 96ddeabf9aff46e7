/*
 * Builds the strip in the constructor: it moves the parent's contents down, fills the menu and
 * adds the burger through addButton. An added button can raise m_height, which sizeHint pairs with
 * the parent's width; an event filter on the parent applies that size whenever the parent is
 * resized. Dialogs from elsewhere have to be set before the strip is built. The About box needs no
 * strip and can be opened on its own.
 */
#include "views/WWindowTitle.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "KActionList.h"
#include "KMain.h"
#include "KTranslator.h"
#include "config.h"
#include "utils/assert_log.h"
#include "views/WDialog.h"
#include "views/WError.h"
#include "views/plugged.h"

namespace {
constexpr int STRIP_MARGIN = 26;
} // namespace

void WWindowTitle::setDialogs(const Dialogs& dialogs)
{
    views::plugged<Dialogs>() = dialogs;
}

WWindowTitle::WWindowTitle(QWidget* parent)
    : QWidget(parent)
{
    ASSERT_LOG(parent);
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("burgerMenu"));
    if (parent) {
        QMargins margins = parent->contentsMargins();
        // The parent's contents move down by the height the strip has now, before its own layout
        // has run; buttons added later do not change this margin.
        margins.setTop(margins.top() + height());
        parent->setContentsMargins(margins);
        setMinimumWidth(parent->width());
        setMaximumHeight(parent->height());
        parent->installEventFilter(this);
    }
    // Both entries capture a copy of the struct, so a later setDialogs reaches strips built after
    // it but not this menu.
    const Dialogs& dialogs = views::plugged<Dialogs>();
    m_menu->addAction(tr("Options"), this, [this, dialogs] {
        if (dialogs.options)
            dialogs.options(this);
    });
    m_menu->addAction(tr("Reset"), this, [this, dialogs] {
        if (dialogs.reset)
            dialogs.reset(this);
    });
    m_menu->addSeparator();
    QAction* contact = m_menu->addAction(QIcon(QStringLiteral(":/largeactions/contactus")), tr("Contact us"), this,
        [this] { WError::openUrl(QUrl(KTranslator::url(QStringLiteral("help_contact"))), window()); });
    contact->setToolTip(tr("Ask for support from ${PRODUCTNAME}"));
    m_menu->addAction(tr("About ${PRODUCTNAME}"), this, [this] { about(this); });
    m_menu->addSeparator();
    if (aQuit)
        m_menu->addAction(aQuit);
    QPushButton* burger = addButton(
        QIcon(App && App->darkMode ? QStringLiteral(":/icons/burger_white") : QStringLiteral(":/icons/burger")), QString());
    burger->setObjectName(QStringLiteral("burger"));
    burger->setAccessibleName(tr("Menu"));
    connect(burger, &QPushButton::clicked, this, [this] { m_menu->popup(menuPosition()); });
}

QPushButton* WWindowTitle::addButton(const QIcon& icon, const QString& text)
{
    auto* button = new QPushButton(icon, text, this);
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout()->addWidget(button);
    m_buttons.prepend(button);
    // The tallest button sets the height: hints of 24 and then 20 pixels give 24 + 26 = 50, and
    // the lower one leaves it at 50.
    m_height = std::max(m_height, button->sizeHint().height() + STRIP_MARGIN);
    return button;
}

QSize WWindowTitle::sizeHint() const
{
    return {parentWidget() ? parentWidget()->width() : 0, m_height};
}

QPoint WWindowTitle::menuPosition() const
{
    const QPushButton* button = burgerButton();
    // The size hint stands in for the menu's width, which is not settled before its first showing.
    // A button 40 wide and a menu 160 wide give x = -120, which lines up their right edges.
    return button->mapToGlobal(QPoint(button->width() - m_menu->sizeHint().width(), button->height() + 2));
}

bool WWindowTitle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setFixedSize(sizeHint());
    return QWidget::eventFilter(watched, event);
}

QString WWindowTitle::versionText()
{
    // With version 2.1, build 7 and channel beta this gives 2.1.7-beta; an empty channel leaves
    // out the hyphen too.
    QString text = tr("Version %1.%2%3")
                       .arg(config::VERSION, config::PRIVATE_BUILD,
                           config::RELEASE_CHANNEL.isEmpty() ? QString() : u'-' + config::RELEASE_CHANNEL);
    if (App && !App->branding.isEmpty())
        text += QStringLiteral(" - ") + tr("%1 edition").arg(App->branding);
    return text;
}

WDialog* WWindowTitle::about(QWidget* parent)
{
    auto* dialog = new WDialog(QDialogButtonBox::Ok, parent, WDialog::DeleteOnClose | WDialog::Modal);
    dialog->setObjectName(QStringLiteral("about"));
    dialog->setTitle(tr("About ${PRODUCTNAME}"));
    dialog->setSubTitle(versionText());
    auto* notice = new QLabel(
        tr("Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.").arg(QDate::currentDate().year()), dialog);
    notice->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(notice);
    dialog->setDecoration(QPixmap(QStringLiteral(":/logos/about.png")));
    connect(dialog->buttonBox(), &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // show() returns while the box is open, so the caller gets a pointer that is valid only until
    // the box is closed.
    dialog->show();
    return dialog;
}
