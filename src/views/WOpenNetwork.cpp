#include "views/WOpenNetwork.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDomElement>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "KActionList.h"
#include "KCmdGetAvatar.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KRememberedUsers.h"
#include "KUser.h"
#include "config.h"
#include "utils/resources.h"
#include "views/KDialogLayout.h"
#include "views/WChangeValidationEmail.h"
#include "views/WCreateUser.h"
#include "views/WError.h"
#include "views/WLabelMovie.h"
#include "views/WLinkButton.h"
#include "views/WNetworkWindow.h"
#include "views/WQuestion.h"
#include "views/WWindowTitle.h"

WOpenNetwork* WOpenNetwork::_dialog = nullptr;

namespace {
constexpr int FIELD_LENGTH = 16;
constexpr int AVATAR_SIZE = 81;
constexpr int FIRST_RETRY_MS = 2000;
constexpr int AVATAR_DELAY_MS = 1000;
constexpr int MIN_AVATAR_NAME = 6;
int s_closeDelay = 2000;
} // namespace

WOpenNetwork::WOpenNetwork(QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
{
    utils::initResources();
    m_windowTitle = new WWindowTitle(this);
    const QStringList names = KRememberedUsers::names();
    const QString defaultUser = KRememberedUsers::defaultUser();

    m_avatar = new WLabelMovie(THUMBNAILBORDER_AVATAR, this);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(AVATAR_SIZE, AVATAR_SIZE);
    m_userNames = new QComboBox(this);
    m_userNames->setObjectName(QStringLiteral("userNames"));
    m_userNames->setEditable(true);
    m_userNames->setInsertPolicy(QComboBox::NoInsert);
    m_userName = m_userNames->lineEdit();
    m_userName->setObjectName(QStringLiteral("userName"));
    m_userName->setMaxLength(FIELD_LENGTH);
    m_createUser = new WLinkButton(tr("Create new user..."), this);
    m_createUser->setObjectName(QStringLiteral("createUser"));
    m_passwordLabel = new QLabel(tr("<span style='font-weight:bold'>Password</span>"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(FIELD_LENGTH);
    m_password->setEchoMode(QLineEdit::Password);
    m_retrievePassword = new WLinkButton(tr("Retrieve password..."), this);
    m_retrievePassword->setObjectName(QStringLiteral("retrievePassword"));
    m_savePassword = new QCheckBox(tr("Save password"), this);
    m_savePassword->setObjectName(QStringLiteral("savePassword"));
    m_avatarCmd = new KCmdGetAvatar;
    m_avatarCmd->setParent(this);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(FIRST_RETRY_MS);

    auto* form = new KDialogLayout(nullptr);
    form->addField(tr("<span style='font-weight:bold'>Username</span>"), m_userNames);
    form->addField(m_createUser);
    form->addSpacing(8);
    form->addField(m_passwordLabel, m_password);
    form->addField(m_savePassword);
    form->addField(m_retrievePassword);
    form->addSpacing(8);
    auto* row = new QHBoxLayout(this);
    row->addSpacing(5);
    row->addLayout(form);
    setMinimumWidth(400);
    setMaximumHeight(500);
    setTitle(tr("Connection"));
    setSubTitle(tr("Enter your username and password"));
    setDecoration(m_avatar);

    connect(m_userNames, &QComboBox::editTextChanged, this, &WOpenNetwork::onUsernameEditTextChanged);
    connect(m_userNames, &QComboBox::currentIndexChanged, this, &WOpenNetwork::onUsernameCurrentIndexChanged);
    connect(m_createUser, &WLinkButton::clicked, this, &WOpenNetwork::onCreateUserClicked);
    connect(m_retrievePassword, &WLinkButton::clicked, this, &WOpenNetwork::onRetrievePasswordClicked);
    connect(m_savePassword, &QCheckBox::stateChanged, this, &WOpenNetwork::onSavePasswordStateChanged);
    // Queued: the click is over before the dialog acts on it (a sign-in may process events).
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WOpenNetwork::on_buttons_accepted, Qt::QueuedConnection);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WOpenNetwork::on_buttons_rejected, Qt::QueuedConnection);
    connect(m_avatarCmd, &KServerCommand::done, this, &WOpenNetwork::OnGetAvatarDone);
    connect(App->network, &KNetwork::stateChanged, this, &WOpenNetwork::on_network_stateChanged);
    connect(App->network, &KNetwork::commandStepChanged, this, &WOpenNetwork::changeStep);
    connect(m_retryTimer, &QTimer::timeout, this, &WOpenNetwork::on_buttons_accepted);
    connect(m_userName, &QLineEdit::textChanged, this, &WOpenNetwork::onLoginMdpChanged);
    connect(m_password, &QLineEdit::textChanged, this, &WOpenNetwork::onLoginMdpChanged);

    CallAvatar();
    {
        const QSignalBlocker blocker(m_userNames);
        m_userNames->addItems(names);
        m_userNames->setCurrentIndex(-1);
        m_userName->clear();
    }
    onLoginMdpChanged();
    if (!defaultUser.isEmpty()) {
        m_userName->setText(defaultUser);
        m_userName->selectAll();
        if (QCompleter* completer = m_userNames->completer())
            completer->setCurrentRow(int(names.indexOf(defaultUser)));
        // Return does what Ok does, and nothing while Ok is off (a name typed over the remembered
        // one has no password) or away (while signing in, the overlay shows other buttons).
        connect(m_userName, &QLineEdit::returnPressed, this, [this] {
            if (QPushButton* ok = buttonBox()->button(QDialogButtonBox::Ok))
                ok->click();
        });
    }
    if (KNetwork::state() == NETWORK_OPENING || KNetwork::state() == NETWORK_CLOSING)
        on_network_stateChanged();

    // The keyboard starts in the name, also when the dialog is first activated after a question
    // shown over it.
    m_userNames->setFocus();
    QPushButton* ok = buttonBox()->button(QDialogButtonBox::Ok);
    setTabOrder(m_userNames, m_createUser);
    setTabOrder(m_createUser, m_password);
    setTabOrder(m_password, m_savePassword);
    setTabOrder(m_savePassword, m_retrievePassword);
    setTabOrder(m_retrievePassword, ok);
    setTabOrder(ok, buttonBox()->button(QDialogButtonBox::Cancel));
}

WOpenNetwork::~WOpenNetwork()
{
    // The base class hides the dialog, and the name box, losing the keyboard, may still complete
    // its text: it must no longer reach this half-destroyed dialog.
    m_userNames->disconnect(this);
    m_userName->disconnect(this);
    KServerCommand::release(m_avatarCmd, this);
    _dialog = nullptr;
}

WOpenNetwork* WOpenNetwork::openNetwork(bool start, bool show, QWidget* parent)
{
    const bool created = !_dialog;
    if (created)
        _dialog = new WOpenNetwork(parent);
    if (start) {
        _dialog->startOpenNetwork();
        // A kept password still being read decides later whether the sign-in starts.
        if (!_dialog->m_startWhenRead && KNetwork::state() != NETWORK_OPENING)
            _dialog->showAndActivate();
        if (show)
            _dialog->showAndActivate();
    } else if (show) {
        _dialog->showAndActivate();
        // Asked once in a run: a later sign-in dialog (after Disconnect) knows the answer.
        if (created && std::exchange(App->firstRun, false))
            _dialog->askFirstRun();
    }
    return _dialog;
}

int WOpenNetwork::retryInterval() const
{
    return m_retryTimer->interval();
}

int WOpenNetwork::closeDelay()
{
    return s_closeDelay;
}

void WOpenNetwork::setCloseDelay(int milliseconds)
{
    s_closeDelay = milliseconds;
}

QString WOpenNetwork::userName() const
{
    return m_userName->text().trimmed();
}

void WOpenNetwork::showAndActivate()
{
    show();
    raise();
    activateWindow();
}

void WOpenNetwork::askFirstRun()
{
    WQuestion* question = WQuestion::askQuestion(QIcon(QStringLiteral(":/wdialog/createuser")),
        tr("If you use ${PRODUCTNAME} for the first time, you have to create a user.<br><br>Do you want to create a user ?"),
        tr("First run"), this);
    question->setObjectName(QStringLiteral("firstRun"));
    connect(question, &QDialog::accepted, this, &WOpenNetwork::onCreateUserClicked);
}

void WOpenNetwork::startOpenNetwork()
{
    if (!m_reading.isEmpty() && m_reading == userName()) {
        m_startWhenRead = true;
        return;
    }
    if (KNetwork::state() == NETWORK_CLOSED && !userName().isEmpty() && !m_password->text().isEmpty())
        on_buttons_accepted();
}

bool WOpenNetwork::hasBothTexts() const
{
    return !m_userName->text().isEmpty() && !m_password->text().isEmpty();
}

void WOpenNetwork::onLoginMdpChanged()
{
    // While signing in the fields still take keys, and a kept password may still arrive, but the
    // overlay has no Ok: the one made when it goes gets its state then.
    if (QPushButton* ok = buttonBox()->button(QDialogButtonBox::Ok))
        ok->setEnabled(hasBothTexts());
}

void WOpenNetwork::setPasswordEditable(bool editable)
{
    m_password->setEnabled(editable);
    m_passwordLabel->setEnabled(editable);
}

void WOpenNetwork::setTitleButtonsEnabled(bool enabled)
{
    for (QPushButton* button : m_windowTitle->buttons())
        button->setEnabled(enabled);
}

void WOpenNetwork::forgetFilledPassword()
{
    m_password->clear();
    m_fromMemory = false;
    const QSignalBlocker blocker(m_savePassword);
    m_savePassword->setChecked(false);
}

void WOpenNetwork::loadCurrentUser()
{
    const QString name = userName();
    QString clearPassword;
    const KRememberedUsers::Entry entry = KRememberedUsers::entry(name, &clearPassword);
    m_reading.clear();
    const auto fill = [this](const QString& password) {
        m_savePassword->setChecked(true);
        m_password->setText(password);
        m_fromMemory = true;
        setPasswordEditable(false);
    };
    if (entry == KRememberedUsers::None) {
        if (m_fromMemory)
            forgetFilledPassword();
        setPasswordEditable(true);
    } else if (entry == KRememberedUsers::SavePassword && !clearPassword.isEmpty()) {
        fill(clearPassword);
    } else if (entry == KRememberedUsers::SavePassword) {
        // Another name's remembered password does not wait in the field for this one's: Ok would
        // send it under this name.
        if (m_fromMemory)
            forgetFilledPassword();
        m_reading = name;
        KRememberedUsers::readPassword(name, this, [this, name, fill](const QString& password) {
            if (m_reading != name)
                return;
            m_reading.clear();
            if (!password.isEmpty()) {
                fill(password);
            } else {
                forgetFilledPassword();
                setPasswordEditable(true);
            }
            emit userLoaded();
            if (std::exchange(m_startWhenRead, false)) {
                startOpenNetwork();
                if (KNetwork::state() != NETWORK_OPENING)
                    showAndActivate();
            }
        });
        return;
    } else {
        forgetFilledPassword();
        setPasswordEditable(true);
    }
    if (std::exchange(m_startWhenRead, false) && KNetwork::state() != NETWORK_OPENING)
        showAndActivate();
    emit userLoaded();
}

void WOpenNetwork::saveCurrentUser()
{
    const QString name = userName();
    if (name.isEmpty())
        return;
    // A password filled in from the store is kept there already: nothing to ask the store.
    if (m_fromMemory && m_savePassword->isChecked() && KRememberedUsers::entry(name) == KRememberedUsers::SavePassword)
        return;
    // The store may answer after this dialog has gone (it waits for a locked keyring): the answer is
    // not bound to the dialog, so the user hears of a refusal all the same.
    KRememberedUsers::save(name, m_savePassword->isChecked(), m_password->text(), QCoreApplication::instance(),
                           [dialog = QPointer<WOpenNetwork>(this)](bool kept, const QString& reason) {
                               if (kept)
                                   return;
                               if (dialog)
                                   dialog->m_savePassword->setChecked(false);
                               passwordNotKept(reason);
                           });
}

// Told once, when the store refuses: the entry no longer asks for the password to be kept, so
// the next sign-in does not try again.
void WOpenNetwork::passwordNotKept(const QString& reason)
{
    const QString why = reason.isEmpty() ? tr("The desktop's credential store refused it.") : reason;
    auto* error = new WError(tr("Password not saved"),
                             tr("Your password could not be remembered. %1<br><br>You will have to type it again at "
                                "your next sign-in.")
                                 .arg(why.toHtmlEscaped()),
                             messageParent(), nullptr, false);
    error->dialog()->setObjectName(QStringLiteral("passwordNotSaved"));
}

// A message about the sign-in goes over the window the user is looking at: the main window once it
// is shown, else the sign-in dialog, which hands it on to the main window when it closes. A modal
// message left without a parent stays behind a window shown later and blocks it unseen.
QWidget* WOpenNetwork::messageParent()
{
    WNetworkWindow* window = App->network->networkWindow();
    if (window && window->isVisible())
        return window;
    return _dialog ? static_cast<QWidget*>(_dialog) : window;
}

void WOpenNetwork::handMessagesTo(QWidget* window)
{
    for (WDialog* message : findChildren<WDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!message->isVisible())
            continue;
        message->setParent(window, message->windowFlags());
        // Placed again, over its new parent, and shown after it so that it lies on top.
        message->setAttribute(Qt::WA_Moved, false);
        message->show();
        message->raise();
        message->activateWindow();
    }
}

void WOpenNetwork::onSavePasswordStateChanged(int state)
{
    if (state != Qt::Unchecked || m_password->isEnabled())
        return;
    m_password->clear();
    setPasswordEditable(true);
    m_fromMemory = false;
    const QString name = userName();
    if (KRememberedUsers::entry(name) != KRememberedUsers::None)
        KRememberedUsers::save(name, false, QString(), this, nullptr);
}

void WOpenNetwork::onUsernameEditTextChanged(const QString& text)
{
    loadCurrentUser();
    if (text.size() < MIN_AVATAR_NAME)
        return;
    if (std::exchange(m_firstPreview, false))
        CallAvatar();
    else
        QTimer::singleShot(AVATAR_DELAY_MS, this, &WOpenNetwork::CallAvatar);
}

void WOpenNetwork::onUsernameCurrentIndexChanged(int index)
{
    if (QCompleter* completer = m_userNames->completer())
        completer->setCurrentRow(index);
    // The box also takes a typed name found in the list as the keyboard leaves it for the next
    // field: selected then, the name would show a caret where no key goes.
    if (focusWidget() == m_userNames)
        m_userName->selectAll();
}

void WOpenNetwork::on_buttons_accepted()
{
    // Signing in needs both texts, as Ok does. Ok's call comes queued, after keys typed right
    // behind the click, which may have emptied a field.
    if (KNetwork::state() != NETWORK_CLOSED || !hasBothTexts())
        return;
    saveCurrentUser();
    KRememberedUsers::setDefaultUser(userName());
    App->network->SaveNetworkSettings();
    App->network->open(userName(), m_password->text());
}

void WOpenNetwork::on_buttons_rejected()
{
    if (KNetwork::state() == NETWORK_OPENING) {
        buttonBox()->button(QDialogButtonBox::Cancel)->setEnabled(false);
        if (progress())
            updateProgress(tr("Cancelling..."));
        App->network->cancelOpen();
    } else {
        close();
    }
}

void WOpenNetwork::changeStep(int step)
{
    if (step == 2 && progress())
        updateProgress(tr("Reading shared folders..."));
}

void WOpenNetwork::on_network_stateChanged()
{
    if (!m_listening)
        return;
    const auto busy = [this](const QString& text) {
        setTitleButtonsEnabled(false);
        if (progress())
            updateProgress(text);
        else
            startProgress(text, QDialogButtonBox::Cancel);
    };
    switch (KNetwork::state()) {
    case NETWORK_OPENING:
        busy(App->network->commandStep() == 2 ? tr("Reading shared folders...") : tr("Connecting..."));
        break;
    case NETWORK_CLOSING:
        busy(tr("Disconnecting..."));
        break;
    case NETWORK_OPENED:
        // Someone has signed in on this computer: there is no first run to ask about any more.
        App->firstRun = false;
        m_listening = false;
        disconnect(App->network, &KNetwork::stateChanged, this, &WOpenNetwork::on_network_stateChanged);
        if (!progress())
            startProgress(QString(), {});
        finishProgress(tr("Connected"), {});
        // A session that ended again meanwhile keeps the dialog: closing it then would quit.
        QTimer::singleShot(s_closeDelay, this, [this] {
            if (KNetwork::state() == NETWORK_OPENED)
                close();
        });
        break;
    default: {
        if (progress()) {
            deleteProgress();
            setTitleButtonsEnabled(true);
            onLoginMdpChanged();
        }
        buttonBox()->button(QDialogButtonBox::Cancel)->setEnabled(true);
        const EServerCommandError code = App->network->error();
        switch (code) {
        case SERVERERROR_OK:
        case SERVERERROR_ABORTED:
            m_userNames->setFocus();
            break;
        case SERVERERROR_DOESNOTRESPOND:
        case SERVERERROR_UNREACHABLE:
            if (isVisible()) {
                new WError(code, QString(), this, nullptr, false);
            } else {
                m_retryTimer->setInterval(std::min(m_retryTimer->interval() * 2, MAX_RETRY_MS));
                m_retryTimer->start();
            }
            break;
        case SERVERERROR_USERNOTFOUND:
        case SERVERERROR_USERSUSPENDED:
        case SERVERERROR_USERHASNOTEMAIL:
        case SERVERERROR_TOOMUCHEMAILS:
        case SERVERERROR_NAMEALREADYEXISTS:
        case SERVERERROR_INVALIDNAME:
            new WError(code, QString(), this, m_userName, true);
            break;
        case SERVERERROR_WRONGPASSWORD:
            // Unchecked first: a kept password that was refused is forgotten at once.
            m_savePassword->setChecked(false);
            setPasswordEditable(true);
            m_password->clear();
            m_fromMemory = false;
            new WError(code, QString(), this, m_password, true);
            break;
        case SERVERERROR_EMAILNOTVALIDATED: {
            auto* error = new WError(code, App->network->errorOption(), this, nullptr, false);
            connect(error, &WError::newEmailWanted, this, &WOpenNetwork::onNewEmailWanted);
            break;
        }
        case SERVERERROR_AUTOFORMATTED:
            DisplayServerError();
            break;
        default:
            new WError(code, QString(), this, nullptr, false);
            break;
        }
    }
    }
}

void WOpenNetwork::CallAvatar()
{
    const QString name = userName();
    if (name.size() < MIN_AVATAR_NAME)
        m_avatar->setMovie(KUser::defaultData(USERGENDER_UNKNOWN), "png");
    else if (!m_avatarCmd->running())
        m_avatarCmd->start(name);
}

void WOpenNetwork::OnGetAvatarDone()
{
    if (m_avatarCmd->error() == SERVERERROR_ABORTED)
        return;
    if (m_avatarCmd->userName().toLower() != userName().toLower()) {
        CallAvatar();
        return;
    }
    if (m_avatarCmd->data().isEmpty())
        m_avatar->setMovie(KUser::defaultData(EUserGender(m_avatarCmd->gender())), "png");
    else
        m_avatar->setMovie(m_avatarCmd->data(), m_avatarCmd->format());
}

void WOpenNetwork::onCreateUserClicked()
{
    auto* dialog = new WCreateUser(this);
    dialog->open();
}

void WOpenNetwork::onRetrievePasswordClicked()
{
    QDesktopServices::openUrl(QUrl(tr("https://%1/fr/recuperation-identifiant?nopw").arg(config::WEB_DOMAIN)));
}

void WOpenNetwork::onNewEmailWanted()
{
    WChangeValidationEmail::changeEmail(userName(), App->network->errorOption(), this);
}

// The service's own message at sign-in (a new version, an announcement). Its text comes from the
// service over the verified channel, and is shown as the rich text it is written in.
void WOpenNetwork::DisplayServerError()
{
    const QDomDocument answer = App->network->GetOpenNetworkAnswer();
    QDomElement message = answer.documentElement().firstChildElement();
    while (!message.isNull() && message.tagName() == QLatin1String("status"))
        message = message.nextSiblingElement();
    auto* window = new WDialog(App->network->networkWindow(), DeleteOnClose | Modal | NoButtons);
    window->setObjectName(QStringLiteral("serverMessage"));
    window->setTitle(message.attribute(QStringLiteral("title")));
    QString subTitle = tr("Version %1.%2%3")
                           .arg(config::VERSION, config::PRIVATE_BUILD,
                                config::RELEASE_CHANNEL.isEmpty() ? QString() : QLatin1Char('-') + config::RELEASE_CHANNEL);
    if (!App->branding.isEmpty())
        subTitle += QStringLiteral(" - ") + tr("%1 edition").arg(App->branding);
    window->setSubTitle(subTitle);
    auto* layout = new QVBoxLayout(window);
    auto* text = new QLabel(message.text(), window);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    window->show();
}

void WOpenNetwork::showEvent(QShowEvent* event)
{
    m_retryTimer->stop();
    WDialog::showEvent(event);
}

void WOpenNetwork::closeEvent(QCloseEvent* event)
{
    WNetworkWindow* window = App->network->networkWindow();
    if (!isVisible()) {
        // A sign-in started at login with the dialog hidden: the program stays in the tray, its
        // window comes when the user asks for it. A message shown meanwhile outlives the dialog.
        if (window)
            handMessagesTo(window);
    } else if (KNetwork::state() != NETWORK_OPENED) {
        // Without a session there is nothing left to show: closing the sign-in dialog ends the program.
        aQuit->trigger();
    } else if (window) {
        window->restoreAndActivate();
        handMessagesTo(window);
    }
    WDialog::closeEvent(event);
}
