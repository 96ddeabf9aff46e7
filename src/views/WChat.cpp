#include "views/WChat.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "utils/links.h"
#include "utils/log.h"
#include "views/KChatViews.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"
#include "views/WCheckBoxAction.h"
#include "views/WDialog.h"
#include "views/WError.h"
#include "views/WInviteUser.h"
#include "views/WToolBar.h"
#include "views/WWarning.h"

namespace {
const QString ZOOM_KEY = QStringLiteral("WChatZoomLevel");
const QString SPLITTER_KEY = QStringLiteral("WChatQSplitter");
const QString READ_ALL_COMMAND = QStringLiteral("readcompletehistory");
constexpr int FRAME_MARGIN = 3;
constexpr int BORDER_DARKER = 120;


} // namespace

WChat::WChat(QWidget* parent)
    : WPageTab(parent)
    , _sendToOffline(new WCheckBoxAction(tr("Force the messages to be sent to offline users"), this))
    , _bell(new QAction(QIcon(QStringLiteral(":/actions/bell.png")), tr("Bell"), this))
    , _deleteHistory(new QAction(QIcon(QStringLiteral(":/actions/removehistory.png")), tr("Delete history"), this))
    , _zoomIn(new QAction(QIcon::fromTheme(QStringLiteral("zoom-in"), QIcon(QStringLiteral(":/actions/zoomin"))), QString(), this))
    , _zoomOut(new QAction(QIcon::fromTheme(QStringLiteral("zoom-out"), QIcon(QStringLiteral(":/actions/zoomout"))), QString(), this))
    , _toolBar(new WToolBar(Qt::ToolButtonTextBesideIcon, this))
    , _makeMeTurn(new QAction(QIcon(QStringLiteral(":/actions/makemeturn")), tr("Make me turn"), this))
    , _report(new QAction(tr("Report a bug with this chat"), this))
    , _warning(new WWarning(this))
    , _history(new WChatTextEdit(true, this))
    , _splitter(new QSplitter(Qt::Vertical, this))
    , _input(new WChatTextInput(this))
{
    _typingTimer.setInterval(TYPING_INTERVAL);
    // Single-shot, because writingTimerTimeout() decides after each tick whether another one is
    // needed.
    _typingTimer.setSingleShot(true);
    auto* layout = new QVBoxLayout(this);
    const QMargins margins = layout->contentsMargins();
    // The default margins are taken off the page and given to the splitter below, so the tool bar
    // reaches the edges while the chat keeps its distance from them.
    layout->setContentsMargins(0, 0, 0, 0);

    _warning->setObjectName(QStringLiteral("warning"));
    // The warning is shown as plain text, so markup within it appears literally.
    _warning->setTextFormat(Qt::PlainText);
    _warning->hide();
    _history->setObjectName(QStringLiteral("history"));
    _history->setAccessibleName(tr("Chat history"));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bordered"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);
    frameLayout->setSpacing(FRAME_MARGIN);
    frameLayout->addWidget(_warning);
    frameLayout->addWidget(_history);

    _bell->setObjectName(QStringLiteral("bell"));
    _input->addToolAction(_bell);
    _input->setObjectName(QStringLiteral("bordered"));

    _splitter->setChildrenCollapsible(false);
    _splitter->addWidget(frame);
    _splitter->addWidget(_input);
    _splitter->setContentsMargins(margins);
    _splitter->setStretchFactor(0, 1);
    _splitter->setSizes({0, INPUT_LINES * fontMetrics().lineSpacing()});

    // App can be null, in which case the widget's own palette supplies the border colour. The
    // style rule selects by object name: the history frame and the input are both named "bordered"
    // for that purpose, and lose their border if renamed.
    const QColor border = (App ? App->colors.palette : palette()).color(QPalette::AlternateBase).darker(BORDER_DARKER);
    setStyleSheet(QStringLiteral("#bordered { border: 1px solid %1; }").arg(border.name()));

    _deleteHistory->setToolTip(tr("Delete history"));
    _zoomIn->setToolTip(tr("Zoom in"));
    _zoomOut->setToolTip(tr("Zoom out"));
    _toolBar->addAction(_zoomIn);
    _toolBar->addAction(_zoomOut);
    _toolBar->addSpacing();
    _toolBar->addAction(_deleteHistory);
    _toolBar->addAction(_makeMeTurn);
    _toolBar->addSpacing();
    _toolBar->addAction(_sendToOffline);
    _toolBar->addAction(_report);
    layout->addWidget(_toolBar);
    layout->addWidget(_splitter);
    // Called after both panes are in the splitter and the default sizes are set, so that a stored
    // state replaces the defaults.
    restoreState();

    connect(&_typingTimer, &QTimer::timeout, this, &WChat::writingTimerTimeout);
    connect(_history, &QTextBrowser::anchorClicked, this, &WChat::linkClicked);
    connect(_bell, &QAction::triggered, this, &WChat::sendBell);
    connect(_input, qOverload<const QString&>(&WChatTextInput::textChanged), this, &WChat::notifyWritingMessage);
    connect(_input, &WChatTextInput::accepted, this, &WChat::sendMessage);
    connect(_splitter, &QSplitter::splitterMoved, this, &WChat::saveSplitter);
    connect(_zoomIn, &QAction::triggered, this, &WChat::zoomIn);
    connect(_zoomOut, &QAction::triggered, this, &WChat::zoomOut);
    connect(_deleteHistory, &QAction::triggered, this, &WChat::deleteHistory);
    connect(_makeMeTurn, &QAction::triggered, this, &WChat::makeMeTurn);
    connect(_report, &QAction::triggered, this, &WChat::reportBug);

    const QSettings* settings = KChatViews::settings();
    const int stored = settings ? settings->value(ZOOM_KEY, DEFAULT_ZOOM).toInt() : DEFAULT_ZOOM;
    // The stored level is replayed through zoomIn(), which keeps _zoomLevel, both text views and
    // the actions in step. A stored 2 makes two calls and a negative number none. The bound on i
    // stops an absurd value such as 1000000 from looping that often; zoomIn() itself does not go
    // past MAX_ZOOM.
    for (int i = 0; i < stored && i <= MAX_ZOOM; ++i)
        zoomIn();
    // With a stored level of 0 the loop never runs, so zoomIn() had no chance to set the state of
    // this action.
    if (_zoomLevel == 0)
        _zoomOut->setEnabled(false);

    setFocusProxy(_input);
    // The filter lets eventFilter() notice when the input is shown, hidden or in a window that
    // becomes active.
    _input->installEventFilter(this);
}

WChat::~WChat()
{
    // The zoom level is stored just once, here, unlike the splitter, whose state is written each
    // time it is moved.
    if (QSettings* settings = KChatViews::settings())
        settings->setValue(ZOOM_KEY, _zoomLevel);
}

KChat* WChat::chat() const
{
    return _chat.data();
}

QAction* WChat::sendToOfflineAction() const
{
    return _sendToOffline;
}

QCheckBox* WChat::sendToOfflineBox() const
{
    // The tool bar supplies the widget for this action. The cast gives null when there is none or
    // it is not a check box, so callers test the result.
    return qobject_cast<QCheckBox*>(_toolBar->widgetForAction(_sendToOffline));
}

void WChat::restoreState()
{
    if (const QSettings* settings = KChatViews::settings())
        _splitter->restoreState(settings->value(SPLITTER_KEY).toByteArray());
}

void WChat::saveSplitter()
{
    if (QSettings* settings = KChatViews::settings())
        settings->setValue(SPLITTER_KEY, _splitter->saveState());
}

void WChat::disconnectChat()
{
    // Must run while _chat still points to the old chat. Without it, a view that has moved on
    // would keep reacting to the old chat's signals.
    if (_chat)
        _chat->disconnect(this);
    // setPath() connects this box anew for each shared chat; a connection left behind would make
    // one click call sendToOffline() twice.
    if (QCheckBox* box = sendToOfflineBox())
        disconnect(box, &QCheckBox::toggled, this, &WChat::sendToOffline);
}

void WChat::setPath(const QString& path, const QVariant&)
{
    // Paths of other kinds are ignored, and so are those that lead to no object or no chat: the
    // view then stays on the chat it has.
    if (!path.startsWith(QLatin1String("chat://")))
        return;
    KObject* object = KNetwork::objectFromPath(path, nullptr);
    if (!object)
        return;
    KChat* chat = nullptr;
    QString tip;
    QString subtitle;
    if (object->type() == OBJECTTYPE_USER) {
        auto* user = static_cast<KUser*>(object);
        // Only an accepted contact has a chat of its own. The check also makes the static_cast
        // below it valid.
        if (user->userType() == USERTYPE_ACCEPTED) {
            chat = static_cast<KUserAccepted*>(user)->userChat();
            tip = tr("Making me turn sends a message to %1 asking him/her to tell their contacts to invite you").arg(user->displayName());
        }
    } else if (object->type() == OBJECTTYPE_USERSET) {
        const KNetworkChat* hub = KChatViews::hub();
        chat = hub ? hub->chatById(KNetworkChat::pubChatId()) : nullptr;
        tip = tr("Making me turn sends a message to all the connected contacts asking them to tell their contacts to invite you");
    } else if (object->type() == OBJECTTYPE_GROUP) {
        if (auto* group = qobject_cast<KGroup*>(object)) {
            chat = group->chat();
            tip = tr("Making me turn sends a message to all the contacts of the group \"%1\" asking them to tell their contacts to invite you")
                      .arg(group->displayName());
            subtitle = tr("for %1").arg(group->displayName());
        }
    }
    // Asking for the chat already on display changes nothing, which spares reloading the history
    // and doubling the connections.
    if (!chat || chat == _chat)
        return;
    // The order matters: the old chat is disconnected first, then _chat is replaced, and only then
    // do readHistory(), updateBell() and updateChat() run, since all of them read _chat.
    disconnectChat();
    _chat = chat;
    connect(chat, &KChat::historyDeleted, this, &WChat::deleteHistory);
    connect(chat, &KChat::messageReceived, this, &WChat::addMessage);
    connect(chat, &KChat::appMessageReceived, this,
            [this](KChat* from, KChatMessage* message, ECHATSTEP, int) { addMessage(from, message); });
    connect(chat, &KChat::canBellChanged, this, &WChat::updateBell);
    connect(chat, &KChat::writingMessage, this, &WChat::updateChat);
    connect(chat, &KChat::userModified, this, &WChat::updateChat);
    connect(chat, &KChat::userAboutToBeDeleted, this, &WChat::managerDeleted);
    connect(chat, &KChat::newUserAdded, this, &WChat::onUserConnection);
    connect(chat, &QObject::destroyed, this, &WChat::managerDeleted);
    _history->setSubtitle(subtitle);
    readHistory();
    _input->setText(chat->unsentText());
    // A draft left in this chat earlier counts as typing in progress, so the timer starts without
    // waiting for a key press.
    if (!_input->toPlainText().isEmpty() && !_typingTimer.isActive())
        _typingTimer.start();
    const bool shared = chat->type() != CHATTYPE_PRIVATE;
    _sendToOffline->setVisible(shared);
    if (QCheckBox* box = sendToOfflineBox()) {
        if (shared) {
            // Setting the box to the chat's stored value is not a choice of the user, so its
            // signals are held back while it is done.
            const QSignalBlocker blocker(box);
            box->setChecked(chat->sendToOfflineUsers());
            connect(box, &QCheckBox::toggled, this, &WChat::sendToOffline);
        }
    }
    _makeMeTurn->setToolTip(tip);
    updateBell();
    updateChat();
    chat->setHasUnreadMessages(false);
}

void WChat::readHistory()
{
    bool older = false;
    const QList<KChatMessage*> messages = _chat->readHistory(&older);
    // The view is emptied before the link goes in, because the link is placed at the start of the
    // document and the messages follow it. The link appears only when the chat reports messages
    // older than those it returned.
    _history->clearAll();
    if (older)
        insertReadAllLink();
    _history->addMessagesAndStartProgressiveDisplay(messages);
    _deleteHistory->setEnabled(!messages.isEmpty());
    // The messages returned by the chat belong to this method, which deletes them once the view
    // has received them.
    qDeleteAll(messages);
}

void WChat::readCompleteHistory()
{
    if (!_chat)
        return;
    const QList<KChatMessage*> messages = _chat->readCompleteHistory();
    _history->clearAll();
    // The whole history is loaded this time, so no link is inserted above it.
    _history->addMessages(messages, true);
    qDeleteAll(messages);
}

void WChat::insertReadAllLink()
{
    QTextCursor cursor(_history->document());
    cursor.movePosition(QTextCursor::Start);
    // A click on this link comes back through linkClicked(): the scheme "chat" leads to
    // chatCommand(), where the first path segment, readcompletehistory, is compared with the same
    // constant.
    cursor.insertHtml(QStringLiteral("<p align=\"right\" style=\"margin-top:0px;margin-bottom:0px;margin-left:0px;margin-right:0px; "
                                     "-qt-block-indent:0; text-indent:0px;\"><a href=\"chat://localhost/%1\">")
                          .arg(READ_ALL_COMMAND)
                      + tr("Load full history") + QStringLiteral("</a></p><hr /><p align=\"left\"></p>"));
}

QList<KUser*> WChat::users() const
{
    QList<KUser*> list;
    if (_chat) {
        // Copied one by one because a list of KUserAccepted pointers does not convert to a list of
        // KUser pointers.
        for (KUserAccepted* user : _chat->usersList())
            list.append(user);
    }
    return list;
}

void WChat::writeHistory(KChatMessage* message)
{
    if (_chat)
        _chat->writeHistory(message);
}

void WChat::sendMessage()
{
    // Typing ends before anything else is decided, so the peers are told so even when the input
    // turns out to be empty and nothing is sent.
    _typingTimer.stop();
    _typing = false;
    KNetworkChat* hub = KChatViews::hub();
    if (!_chat || !hub)
        return;
    _chat->sendWritingMessage(false);
    const QString text = _input->toHtml();
    if (text.isEmpty())
        return;
    const bool isPublic = _chat->type() == CHATTYPE_PUBLIC;
    const short type = isPublic ? CHATMSG_PUBLICMESSAGE : CHATMSG_PRIVATEMESSAGE;
    KChatMessage* message = KChatMessage::createFromMe(users(), text, isPublic);
    // Nothing carries a message in pieces: one too long for a link would be lost while it shows
    // as sent. It stays in the input, to be shortened.
    if (!KNetworkChat::fitsPeerMessages(*message, type)) {
        // The message was created here and has been handed to nobody yet, so it is deleted here.
        // The size test has to precede writeHistory(): afterwards the history would hold a message
        // that never left.
        delete message;
        auto* error = new WError(tr("Message too long"),
                                 tr("This message is too long to be sent. Shorten it, or send it in several parts."),
                                 this, nullptr, false);
        error->dialog()->setObjectName(QStringLiteral("messageTooLong"));
        return;
    }
    writeHistory(message);
    _history->addMessage(message);
    _history->addMessage(nullptr);
    _deleteHistory->setEnabled(true);
    hub->sendMessage(message, type);
    // The input is cleared last; each earlier return leaves the typed text where it is.
    _input->clearText();
}

void WChat::sendBell()
{
    // The action is disabled when the chat cannot ring, but that state may be out of date by the
    // time of the click, so it is asked again.
    if (!_chat || !_chat->canBell())
        return;
    _chat->sendBell();
    KChatMessage* notice = KChatMessage::createFromMe(users(), QString(), _chat->type() == CHATTYPE_PUBLIC);
    notice->setOldProtocolText(tr("Bell sent"));
    notice->setHeader(tr("Bell sent"));
    // The notice is given to the chat as if it had been received, rather than to the hub: it
    // records the bell on this side and is not sent as a message.
    _chat->addMessageReceived(notice);
}

void WChat::updateBell()
{
    _bell->setEnabled(_chat && _chat->canBell());
}

void WChat::notifyWritingMessage(const QString& text)
{
    _typing = !text.isEmpty();
    if (!_chat)
        return;
    const QString html = _input->toHtml();
    // The draft is kept in the chat as HTML, so setPath() can bring it back with its formatting.
    // Text equal to the stored draft, such as one just restored, is not stored again.
    if (html != _chat->unsentText()) {
        _chat->setUnsentText(html);
        // A running timer is left alone. Restarting it at each key would postpone the notice for
        // as long as the user types quickly.
        if (!_typingTimer.isActive())
            _typingTimer.start();
    }
}

void WChat::writingTimerTimeout()
{
    if (_chat)
        _chat->sendWritingMessage(_typing);
    // The timer renews itself while the input holds text. Typing "a" sets _typing and starts it;
    // each tick then reports true. Once the text is erased, the next tick reports false and the
    // timer rests.
    if (!_input->toPlainText().isEmpty())
        _typingTimer.start();
}

void WChat::onUserConnection(KUserAccepted*)
{
    // A contact who has just connected missed the earlier notices, so the present state is sent
    // again without waiting for a tick.
    if (_chat)
        _chat->sendWritingMessage(_typing);
}

void WChat::managerDeleted()
{
    disconnectChat();
    // The timer is stopped along with the chat, as a later tick would have nobody to report to.
    // The history and the typed text stay on display.
    _typingTimer.stop();
    _typing = false;
    _chat = nullptr;
}

void WChat::addMessage(KChat* chat, KChatMessage* message)
{
    // A message counts only if it comes from the chat on display.
    if (!chat || chat != _chat)
        return;
    _history->addMessage(message);
    _deleteHistory->setEnabled(true);
    // The chat is marked as read only when the view is visible and the focus is in the input, its
    // editor or the history. Otherwise the unread mark stays until eventFilter() or setPath()
    // clears it.
    if (isVisible() && (_input->hasFocus() || _input->edit()->hasFocus() || _history->hasFocus()))
        chat->setHasUnreadMessages(false);
}

void WChat::updateAll()
{
    const QString text = _chat ? _chat->warningText() : QString();
    _warning->setText(text);
    _warning->setVisible(!text.isEmpty());
}

void WChat::updateChat()
{
    updateAll();
    if (_chat)
        _input->updateLabel(_chat->writingMessageText(), _chat->isWritingMessage());
}

void WChat::sendToOffline(bool checked)
{
    if (!_chat)
        return;
    _chat->setSendToOfflineUsers(checked);
    // The warning and the label are read from the chat again, in case its new setting changes
    // them.
    updateChat();
}

void WChat::deleteHistory()
{
    if (_chat)
        _chat->deleteHistory();
    _history->clearAll();
    _deleteHistory->setEnabled(false);
}

void WChat::makeMeTurn()
{
    if (_chat)
        _chat->makeMeTurnStep(CHATSTEP_REQUEST, KUserMe::me(), nullptr);
}

void WChat::zoomIn()
{
    // Both text views move by one step together with _zoomLevel, so the stored level always
    // describes both. At MAX_ZOOM the sizes stay as they are and the action is disabled; zoomOut()
    // enables it again.
    if (_zoomLevel < MAX_ZOOM) {
        ++_zoomLevel;
        _history->zoomIn(1);
        _history->scrollToMaximum();
        _input->zoomIn(1);
    } else {
        _zoomIn->setEnabled(false);
    }
    _zoomOut->setEnabled(_zoomLevel > 0);
}

void WChat::zoomOut()
{
    if (_zoomLevel > 0) {
        --_zoomLevel;
        _history->zoomOut(1);
        _history->scrollToMaximum();
        _input->zoomOut(1);
    } else {
        _zoomOut->setEnabled(false);
    }
    _zoomIn->setEnabled(_zoomLevel < MAX_ZOOM);
}

void WChat::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        // A delta of 0, as from a purely horizontal wheel, zooms neither way, yet the event is
        // still accepted and does not scroll.
        if (delta < 0)
            zoomOut();
        else if (delta > 0)
            zoomIn();
        event->accept();
        return;
    }
    WPageTab::wheelEvent(event);
    updateMicroFocus();
}

bool WChat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _input) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
            if (_chat) {
                _chat->setHasUnreadMessages(false);
                // Hiding the input stops the timer but leaves _typing as it was, so an unfinished
                // text resumes its notices when the input is shown again.
                if (_typing && !_typingTimer.isActive())
                    _typingTimer.start();
            }
        } else if (event->type() == QEvent::Hide) {
            clearFocus();
            _typingTimer.stop();
        }
    }
    // The filter only observes: the event goes on to the base class, whose answer decides whether
    // the input receives it.
    return WPageTab::eventFilter(watched, event);
}

void WChat::reportBug()
{
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setWindowTitle(tr("Report a bug with this chat"));
    // The messages never leave this computer: only the text typed here and where the history
    // files lie and how large they are.
    dialog->setLabelText(tr("Explain the error. Your explanation is sent to the developers with the size of this "
                            "chat's history; the messages themselves stay on this computer."));
    // The dialog does not block, so the chat may be deleted while it is open. The guarded pointer
    // turns null in that case, and it keeps to this chat even if the view has switched to another.
    QPointer<KChat> chat = _chat;
    connect(dialog, &QInputDialog::textValueSelected, this, [chat](const QString& text) {
        qWarning().noquote() << "DEBUG_CHAT: User_say" << text;
        if (chat)
            chat->sendDebugData();
    });
    dialog->open();
}

void WChat::linkClicked(const QUrl& url)
{
    QUrl link = url;
    QString text = QUrl::fromPercentEncoding(url.toString().toUtf8());
    if (text.startsWith(QLatin1String("\\\\"))) {
        text.replace(u'\\', u'/');
        link = QUrl(QStringLiteral("quillmesh:") + text);
    }
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("chat"))
        chatCommand(link);
    else if (scheme == QLatin1String("quillmesh"))
        contactLink(link);
    else
        utils::openAllowedLink(link);
}

void WChat::inviteUser(const QString& name, const QString& message)
{
    (new WInviteUser(nullptr, name, message, this))->show();
}

void WChat::chatCommand(const QUrl& url)
{
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return;
    KUser* sender = nullptr;
    if (segments.size() >= 2) {
        bool ok = false;
        // The id follows the last underscore, so names may contain underscores themselves:
        // "bob_smith_42" gives 42. If no number stands there, or no user has that id, sender stays
        // null.
        const int id = segments.at(1).section(u'_', -1).toInt(&ok);
        if (ok && KChatViews::users())
            sender = KChatViews::users()->userFromId(id);
    }
    KUserMe* me = KUserMe::me();
    const QString command = segments.first();
    // A recommendation step needs a request of the sender that waits in this chat: a link that a
    // peer forged, or an old one, does nothing.
    const bool pending = sender && _chat && _chat->hasPendingRequest(sender);
    if (command == READ_ALL_COMMAND) {
        readCompleteHistory();
    } else if (command == QLatin1String("makemeturn_inviterequest")) {
        // The third segment is the name to invite. An unknown sender does not prevent the
        // invitation; it just goes without the sentence about who recommended it.
        if (segments.size() >= 3)
            inviteUser(segments.at(2), sender ? tr("%1 recommends that I invite you").arg(sender->name()) : QString());
    } else if (command == QLatin1String("makemeturn_cancelrequest")) {
        if (pending)
            _chat->makeMeTurnStep(CHATSTEP_CANCEL, me, sender);
    } else if (command == QLatin1String("makemeturn_acceptrequest")) {
        if (!sender || (!sender->isMe() && sender->userType() != USERTYPE_ACCEPTED)) {
            new WError(tr("Invalid user"), tr("You can't recommend a user that is not in your network anymore"), this, nullptr, false);
            return;
        }
        // One's own request is passed over silently, while a contact's link with no waiting
        // request is logged. Neither opens the confirmation.
        if (sender->isMe() || !pending) {
            if (!sender->isMe())
                qCInfo(utils::log::action) << "recommendation link without a waiting request refused";
            return;
        }
        auto* confirm = new WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this, WDialog::DeleteOnClose | WDialog::Modal);
        confirm->setObjectName(QStringLiteral("recommendationConfirmation"));
        confirm->setTitle(tr("Recommendation confirmation"));
        confirm->setSubTitle(tr("Are you sure you want to recommend %1 to your contacts ?").arg(sender->displayName()));
        auto* body = new QLabel(tr("You are about to send a message to all your connected users to suggest them to invite %1. "
                                   "Once the message is sent, there is no way for you to cancel this operation.")
                                    .arg(sender->displayName()),
                                confirm);
        // The text contains a display name, so it is set to plain text: markup in the name is
        // shown as typed.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        (new QVBoxLayout(confirm))->addWidget(body);
        connect(confirm->buttonBox(), &QDialogButtonBox::accepted, confirm, &QDialog::accept);
        connect(confirm->buttonBox(), &QDialogButtonBox::rejected, confirm, &QDialog::reject);
        QPointer<KChat> chat = _chat;
        QPointer<KUser> target = sender;
        connect(confirm, &QDialog::accepted, this, [chat, target] {
            // The confirmation can stay open for a long time. By then the chat or the user may be
            // gone, or the request answered in another way, so everything is tested again before
            // the step is taken. The captured chat stays the right one even if the view shows
            // another.
            if (chat && target && chat->hasPendingRequest(target))
                chat->makeMeTurnStep(CHATSTEP_ACCEPT, KUserMe::me(), target);
        });
        confirm->open();
    } else if (command == QLatin1String("makemeturn_refuserequest")) {
        if (pending)
            _chat->makeMeTurnStep(CHATSTEP_REFUSE, me, sender);
    }
}

void WChat::contactLink(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    KUserList* users = KChatViews::users();
    // The host part of the link is the user name, looked up in lower case.
    KUser* user = users ? users->userFromName(host.toLower()) : nullptr;
    if (!user) {
        // The question is rich text because of its line breaks, so the name from the link is
        // escaped. No is the default button, so pressing Enter by habit invites nobody.
        auto* question = new QMessageBox(QMessageBox::Question, tr("Invalid user"),
                                         tr("'%1' isn't in your network.<br><br>Do you want to invite him ?").arg(host.toHtmlEscaped()),
                                         QMessageBox::Yes | QMessageBox::No, this);
        question->setObjectName(QStringLiteral("inviteQuestion"));
        question->setDefaultButton(QMessageBox::No);
        question->setAttribute(Qt::WA_DeleteOnClose);
        connect(question, &QMessageBox::finished, this, [this, host](int result) {
            if (result == QMessageBox::Yes)
                inviteUser(host, QString());
        });
        question->open();
        return;
    }
    QString path;
    if (user->isMe()) {
        path = QStringLiteral("folders://?/?/");
    } else {
        const KObject* everyone = KNetwork::objectFromPath(QStringLiteral("folders://-1"), nullptr);
        path = QStringLiteral("folders://-1:%1/").arg(everyone ? everyone->displayName() : QString());
        // A contact in no group is reached without one.
        const KGroup* group = user->groups().value(0);
        path += group ? QStringLiteral("%1:%2/").arg(group->id()).arg(group->displayName()) : QStringLiteral("?/");
    }
    path += QStringLiteral("%1:%2").arg(user->id()).arg(user->displayName());
    const QString rest = url.path(QUrl::FullyDecoded);
    // A link that names just the contact gets a slash, so it is handled below as a folder.
    path += rest.isEmpty() ? QStringLiteral("/") : rest;
    QString data;
    // A final slash means a folder to open; anything else means an item to select in its folder.
    // After "42:Bob", "/docs/" opens docs and leaves data empty, whereas "/docs/a.txt" also opens
    // docs but sets data to "selectitem:a.txt".
    if (path.endsWith(u'/')) {
        path.chop(1);
    } else {
        const qsizetype slash = path.lastIndexOf(u'/');
        data = QStringLiteral("selectitem:") + path.mid(slash + 1);
        path.truncate(slash);
    }
    emit pathRequested(path, QVariant(data));
}
