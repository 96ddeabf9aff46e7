/*
 * Tells the user about an error, either in a red balloon under the widget concerned or in a modal
 * dialog. Both constructors end in present(), which builds the balloon when it has an anchor and
 * the dialog when it has none; a server error code is first turned into a title and a text. The
 * balloon is this widget itself, while in the dialog form this widget stays hidden as the dialog's
 * child and answers its buttons. Both forms delete themselves on closing, so a WError is created
 * with new.
 */
#include "views/WError.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "KMain.h"
#include "KServerCommand.h"
#include "KTranslator.h"
#include "utils/resources.h"
#include "views/WDialog.h"

namespace {
// A marker at the start of a text chooses the dialog's buttons, and buildDialog() removes it
// before display. It stays outside tr() so that a translation cannot lose it.
const QString UPDATE_MARKER = QStringLiteral("[UPDATE]");
const QString EMAIL_MARKER = QStringLiteral("[EMAIL]");
// How far the balloon starts to the left of the point it hangs from. paintEvent() draws the
// pointer's tip at x = 22, so the tip lands 22 - 16 = 6 px right of that point.
constexpr int POINTER_OFFSET = 16;
constexpr int RIGHT_GAP = 8;
constexpr int DIALOG_MINIMUM_WIDTH = 340;
constexpr int DIALOG_MAXIMUM_WIDTH = 560;
} // namespace

WError::WError(EServerCommandError code, const QString& email, QWidget* parent, QWidget* anchor, bool selectAll)
    : QWidget(parent)
    , m_code(code)
{
    const QString title = statusTitle(code);
    const QString text = statusText(code, email);
    if (code == SERVERERROR_DOESNOTRESPOND)
        qWarning("SERVERERROR_DOESNOTRESPOND");
    // The codes of alwaysDialog() drop the anchor even when the caller gave one.
    present(title, text, alwaysDialog(code) ? nullptr : anchor, selectAll);
}

WError::WError(const QString& title, const QString& text, QWidget* parent, QWidget* anchor, bool selectAll)
    : QWidget(parent)
{
    present(title, text, anchor, selectAll);
}

bool WError::openUrl(const QUrl& url, QWidget* parent)
{
    if (QDesktopServices::openUrl(url))
        return true;
    const QString address = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    // Without an anchor the dialog form is certain, so dialog() can be used below. The address is
    // escaped because the bold tags make the text rich.
    auto* error = new WError(tr("Cannot open"),
                             tr("No program of this desktop can open %1.")
                                 .arg(QStringLiteral("<b>") + address.toHtmlEscaped() + QStringLiteral("</b>")),
                             parent, nullptr, false);
    error->dialog()->setObjectName(QStringLiteral("cannotOpen"));
    return false;
}

// Codes without a case here are titled "Error" and told apart by statusText():
// SERVERERROR_TOOMUCHZARVES gives "Error" with "You cannot create more zarves".
QString WError::statusTitle(EServerCommandError code)
{
    switch (code) {
    case SERVERERROR_USERNOTFOUND:
    case SERVERERROR_USERSUSPENDED:
    case SERVERERROR_USERHASNOTEMAIL:
        return tr("Invalid user");
    case SERVERERROR_WRONGPASSWORD:
        return tr("Invalid password");
    case SERVERERROR_TOOMUCHEMAILS:
        return tr("Invalid emails");
    case SERVERERROR_NAMEALREADYEXISTS:
    case SERVERERROR_INVALIDNAME:
        return tr("Invalid name");
    case SERVERERROR_ZARVENOTFOUND:
        return tr("Invalid zarve");
    case SERVERERROR_SEARCHEMPTY:
        return tr("No results");
    default:
        return tr("Error");
    }
}

// The email is used for SERVERERROR_EMAILNOTVALIDATED alone. A code without a case gives an empty
// text, so its message has just the title "Error".
QString WError::statusText(EServerCommandError code, const QString& email)
{
    switch (code) {
    case SERVERERROR_CANNOTLISTEN:
        return tr("The TCP port is already used by another application");
    case SERVERERROR_DOESNOTRESPOND:
        return tr("The servers did not respond");
    case SERVERERROR_NEEDLATESTVERSION:
        return UPDATE_MARKER + tr("You need last version");
    case SERVERERROR_UNREACHABLE:
        return tr("<p style='font-weight:bold'>The port is closed!</p><p>A router, or your firewall is bloking direct "
                  "connections. To fix this problem, you have two solutions : </p><ul><li>Use the automatic "
                  "mode.</li><li>Configure your internet connection, or add a rule into your firewall.</li></ul><p>Use "
                  "the help button for more informations.</p>");
    case SERVERERROR_USERNOTFOUND:
        return tr("This username doesn't exist");
    case SERVERERROR_USERSUSPENDED:
        return tr("User suspended");
    case SERVERERROR_WRONGPASSWORD:
        return tr("The password is wrong");
    case SERVERERROR_EMAILNOTVALIDATED:
        // The address is the user's own entry: shown as text, never as markup.
        return EMAIL_MARKER
               + tr("The address %1 has not been validated.<br><br>Do you want to change this email address ?")
                     .arg(QStringLiteral("<b>") + email.toHtmlEscaped() + QStringLiteral("</b>"));
    case SERVERERROR_USERHASNOTEMAIL:
        return tr("User has not email. You must contact us for retrieving password");
    case SERVERERROR_TOOMUCHZARVES:
        return tr("You cannot create more zarves");
    case SERVERERROR_TOOMUCHUSERS:
        return tr("You cannot have more users");
    case SERVERERROR_TOOMUCHEMAILS:
        return tr("Too much emails");
    case SERVERERROR_AVATARTOOLARGE:
        return tr("Avatar is too large");
    case SERVERERROR_NAMEALREADYEXISTS:
        return tr("This name is already used");
    case SERVERERROR_INVALIDNAME:
        return tr("Invalid name");
    case SERVERERROR_ZARVENOTFOUND:
        return tr("This zarve doesn't exist");
    case SERVERERROR_SEARCHEMPTY:
        return tr("No user matches the specified request");
    default:
        return QString();
    }
}

// Codes whose text starts with a marker must be listed here, since only buildDialog() strips it
// and offers the matching buttons; a balloon would show the marker as text.
bool WError::alwaysDialog(EServerCommandError code)
{
    switch (code) {
    case SERVERERROR_CANNOTLISTEN:
    case SERVERERROR_DOESNOTRESPOND:
    case SERVERERROR_NEEDLATESTVERSION:
    case SERVERERROR_UNREACHABLE:
    case SERVERERROR_EMAILNOTVALIDATED:
    case SERVERERROR_TOOMUCHZARVES:
    case SERVERERROR_TOOMUCHUSERS:
    case SERVERERROR_AVATARTOOLARGE:
        return true;
    default:
        return false;
    }
}

void WError::present(const QString& title, const QString& text, QWidget* anchor, bool selectAll)
{
    qInfo().noquote() << title << text;
    utils::initResources();
    if (anchor)
        buildBalloon(title, text, anchor, selectAll);
    else
        buildDialog(title, text);
}

// In the dialog form this does nothing, so a caller may call show() on either form without
// bringing up an empty balloon over the dialog.
void WError::setVisible(bool visible)
{
    if (!m_dialog)
        QWidget::setVisible(visible);
}

void WError::buildBalloon(const QString& title, const QString& text, QWidget* anchor, bool selectAll)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // placeUnderAnchor() measures against the parent, so there must be one.
    if (!parentWidget())
        setParent(anchor->window());
    m_anchor = anchor;

    anchor->installEventFilter(this);
    // A click in the text of an editable combo box goes to its line edit, not to the combo box, so
    // the line edit is watched too.
    if (auto* combo = qobject_cast<QComboBox*>(anchor); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    // The parent may outlive the anchor; without this the balloon would stay, tied to a widget
    // that is gone.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);

    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Window, App->colors.red);
    colours.setColor(QPalette::All, QPalette::WindowText, App->colors.white);
    colours.setColor(QPalette::All, QPalette::Text, App->colors.white);
    setPalette(colours);

    fillBalloon(this, title, text);
    // Under the application's style sheet a palette does not reach a widget's children: the
    // labels would keep the application's black on the red body.
    for (QLabel* label : findChildren<QLabel*>())
        label->setPalette(colours);
    setAccessibleName(title);
    setAccessibleDescription(text);

    // Shown here rather than left to every caller: a balloon nobody shows tells the user nothing.
    // Under an anchor not on screen yet (a dialog that signs in before it is shown), it waits for
    // the anchor to show, and is placed under it then.
    if (anchor->isVisible())
        placeUnderAnchor();
    else
        hide();

    QApplication::beep();
    // Queued, so that the focus moves after the code that raised the error has run. The selection
    // is posted second and so follows the focus; it applies to plain line edits, not to combo
    // boxes.
    QMetaObject::invokeMethod(anchor, "setFocus", Qt::QueuedConnection);
    if (auto* edit = qobject_cast<QLineEdit*>(anchor); edit && selectAll)
        QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
}

// Shared by the real balloon and the throwaway one in balloonHeight(), so that room reserved in
// advance matches what is shown. The picture stays outside the layout and the left margin clears
// it: a picture 16 px wide ends at x = 25 and the text starts at 29.
void WError::fillBalloon(QWidget* balloon, const QString& title, const QString& text)
{
    auto* picture = new QLabel(balloon);
    picture->setPixmap(QPixmap(QStringLiteral(":/werror/warning")));
    picture->adjustSize();
    picture->move(9, 12);

    auto* layout = new QVBoxLayout(balloon);
    layout->setSpacing(1);
    layout->setContentsMargins(picture->width() + 13, 12, 9, 9);
    if (!title.isEmpty()) {
        auto* caption = new QLabel(title);
        caption->setObjectName(QStringLiteral("title"));
        // The title is shown literally, while the message below keeps QLabel's automatic detection
        // of rich text, which texts with tags rely on.
        caption->setTextFormat(Qt::PlainText);
        QFont bold = balloon->font();
        bold.setWeight(QFont::Bold);
        caption->setFont(bold);
        layout->addWidget(caption);
    }
    auto* message = new QLabel(text);
    message->setObjectName(QStringLiteral("text"));
    message->setWordWrap(true);
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(message);
}

// Gives the balloon's top left corner in the parent's coordinates. In an item view with a current
// item it hangs from that item, otherwise from the anchor's lower edge. Going through global
// coordinates lets the anchor sit at any depth inside the parent.
QPoint WError::balloonPosition(const QWidget* anchor, const QWidget* parent)
{
    QPoint position(-POINTER_OFFSET, anchor->height() - 3);
    if (auto* view = qobject_cast<const QAbstractItemView*>(anchor)) {
        const QModelIndex current = view->currentIndex();
        if (current.row() >= 0 && current.column() >= 0 && current.model()) {
            const QRect item = view->visualRect(current);
            position = view->viewport()->mapToParent(QPoint(item.center().x() - POINTER_OFFSET, item.bottom() - 3));
        }
    }
    position = parent->mapFromGlobal(anchor->mapToGlobal(position));
    position.setX(std::max(0, position.x()));
    return position;
}

// In a parent 400 px wide, a balloon starting at x = 24 may be 400 - 24 - 8 = 368 px wide.
int WError::balloonMaximumWidth(const QWidget* anchor, const QWidget* parent)
{
    return parent->width() - balloonPosition(anchor, parent).x() - RIGHT_GAP;
}

// Measures a balloon that is never shown, by the same rule as placeUnderAnchor(): its natural
// height while it fits the width, otherwise the height its wrapped text needs at that width.
int WError::balloonHeight(const QString& title, const QString& text, int width, const QFont& font)
{
    QWidget balloon;
    balloon.setFont(font);
    fillBalloon(&balloon, title, text);
    balloon.setMaximumWidth(width);
    const QSize size = balloon.sizeHint();
    return size.width() > width ? balloon.heightForWidth(width) : size.height();
}

// Runs at construction for a visible anchor, and again when the anchor is shown. In a parent 300
// px high, a balloon 80 px high due at y = 260 moves up to 220; one taller than the parent keeps
// its place.
void WError::placeUnderAnchor()
{
    QWidget* anchor = m_anchor;
    QWidget* parent = parentWidget();
    QPoint position = balloonPosition(anchor, parent);
    setMaximumWidth(balloonMaximumWidth(anchor, parent));
    QSize size = sizeHint();
    if (size.width() > maximumWidth())
        size = QSize(maximumWidth(), heightForWidth(maximumWidth()));
    // Read whole: with no room below the anchor (a field at the bottom of its window), the
    // balloon is lifted over the anchor's lower part rather than cut by the window's edge.
    if (position.y() + size.height() > parent->height() && size.height() <= parent->height())
        position.setY(parent->height() - size.height());
    move(position);
    resize(size);
    show();
    raise();
}

void WError::buildDialog(const QString& title, QString text)
{
    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok | QDialogButtonBox::Help;
    const bool update = text.startsWith(UPDATE_MARKER);
    const bool email = text.startsWith(EMAIL_MARKER);
    if (update) {
        text.remove(0, UPDATE_MARKER.size());
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No;
    } else if (email) {
        text.remove(0, EMAIL_MARKER.size());
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Help;
    }

    m_dialog = new WDialog(buttons, parentWidget(), WDialog::DeleteOnClose | WDialog::Modal);
    // The message lives as long as its dialog, hidden: shown, its balloon painting would cover the
    // dialog's title and buttons. setVisible() is the base's, since this class's own ignores the
    // dialog form.
    setParent(m_dialog);
    QWidget::setVisible(false);
    auto* message = new QLabel(text);
    message->setObjectName(QStringLiteral("text"));
    message->setWordWrap(true);
    (new QVBoxLayout(m_dialog))->addWidget(message);
    m_dialog->setTitle(title);
    m_dialog->setSubTitle(tr("${FULLPRODUCTNAME}"));
    m_dialog->setDecoration(QPixmap(QStringLiteral(":/wdialog/error")));

    QDialogButtonBox* box = m_dialog->buttonBox();
    // On a visible WDialog, accept() starts the short closing delay rather than closing at once,
    // so this message still exists when its own slots, connected below, run after it.
    connect(box, &QDialogButtonBox::accepted, m_dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, m_dialog, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this, &WError::callHelp);
    if (update)
        connect(box, &QDialogButtonBox::accepted, this, &WError::callUpdate);
    if (email) {
        connect(box, &QDialogButtonBox::accepted, this, &WError::newEmailWanted);
        // Return then declines, so changing the address has to be chosen on purpose.
        box->button(QDialogButtonBox::No)->setDefault(true);
    }
    m_dialog->setMinimumWidth(DIALOG_MINIMUM_WIDTH);
    m_dialog->setMaximumWidth(DIALOG_MAXIMUM_WIDTH);
    m_dialog->show();
}

void WError::callHelp()
{
    const QString status = KServerCommand::errorName(EServerCommandError(m_code));
    QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("help_error!") + status)));
}

void WError::callUpdate()
{
    QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("update"))));
}

// A click or key closes the balloon but still reaches the watched widget, so typing goes on
// undisturbed. Escape alone is swallowed, so that it does not also dismiss a dialog around the
// anchor.
bool WError::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_anchor)
            placeUnderAnchor();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::FocusOut:
        close();
        return false;
    case QEvent::KeyPress:
        close();
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    default:
        return false;
    }
}

void WError::mousePressEvent(QMouseEvent*)
{
    close();
}

void WError::paintEvent(QPaintEvent*)
{
    const double W = width();
    // Leaves room for the pointer above and the shadow below. At a height of 60, H is 50: the body
    // runs from 7.5 to 56.5 and the lowest shadow ends at 59.5.
    const double H = height() - 10;
    const QColor body = palette().color(QPalette::Window);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(App->colors.palette.color(QPalette::Shadow));
    const double shadows[] = {0.32, 0.24, 0.16, 0.08};
    for (int n = 0; n < 4; ++n) {
        painter.setOpacity(shadows[n]);
        painter.drawRoundedRect(QRectF(0.5, 7.5 + n, W - 1, H - 1), 4.5, 4.5);
    }
    painter.setOpacity(1);
    painter.setPen(body);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(0.5, 7.5, W - 1, H - 1), 4.5, 4.5);
    painter.setPen(Qt::NoPen);
    // Angles are in sixteenths of a degree. The slice's tip is the circle's centre, (22, 0), and
    // it opens downwards to y = 10, past the body's top edge at 7.5, so that no gap shows between
    // them.
    painter.drawPie(QRectF(12, -10, 20, 20), 240 * 16, 60 * 16);
}
