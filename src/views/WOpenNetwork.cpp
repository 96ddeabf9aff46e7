#include "views/WOpenNetwork.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "views/WNetworkWindow.h"

WOpenNetwork* WOpenNetwork::_dialog = nullptr;

namespace {
constexpr int FIELD_LENGTH = 16;
const QString DEFAULT_USER_KEY = QStringLiteral("WOpenNetwork/defaultUser");
} // namespace

WOpenNetwork::WOpenNetwork(QWidget* parent)
    : WDialog(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
{
    setTitle(tr("Connection"));
    setSubTitle(tr("Enter your username and password"));
    setMinimumWidth(400);
    setMaximumHeight(500);

    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("userName"));
    m_userName->setMaxLength(FIELD_LENGTH);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(FIELD_LENGTH);
    m_password->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    for (const auto& [caption, field] : {std::pair{tr("<span style='font-weight:bold'>Username</span>"), m_userName},
                                         std::pair{tr("<span style='font-weight:bold'>Password</span>"), m_password}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
    }

    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WOpenNetwork::on_buttons_accepted, Qt::QueuedConnection);
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WOpenNetwork::on_buttons_rejected, Qt::QueuedConnection);
    connect(m_userName, &QLineEdit::textChanged, this, &WOpenNetwork::onLoginMdpChanged);
    connect(m_password, &QLineEdit::textChanged, this, &WOpenNetwork::onLoginMdpChanged);
    // Queued: the session makes its main window only after announcing that it is opened.
    connect(App->network, &KNetwork::opened, this, &QWidget::close, Qt::QueuedConnection);
    m_userName->setText(App->GetSettings()->value(DEFAULT_USER_KEY).toString());
    m_userName->selectAll();
    onLoginMdpChanged();
}

WOpenNetwork::~WOpenNetwork()
{
    _dialog = nullptr;
}

WOpenNetwork* WOpenNetwork::openNetwork(bool connect, bool show, QWidget* parent)
{
    if (!_dialog)
        _dialog = new WOpenNetwork(parent);
    if (connect) {
        _dialog->startOpenNetwork();
        if (KNetwork::state() != NETWORK_OPENING)
            _dialog->showAndActivate();
    }
    if (show)
        _dialog->showAndActivate();
    return _dialog;
}

void WOpenNetwork::showAndActivate()
{
    show();
    raise();
    activateWindow();
}

void WOpenNetwork::startOpenNetwork()
{
    if (KNetwork::state() == NETWORK_CLOSED && !m_userName->text().trimmed().isEmpty() && !m_password->text().isEmpty())
        on_buttons_accepted();
}

void WOpenNetwork::onLoginMdpChanged()
{
    buttonBox()->button(QDialogButtonBox::Ok)->setEnabled(!m_userName->text().isEmpty() && !m_password->text().isEmpty());
}

void WOpenNetwork::on_buttons_accepted()
{
    const QString userName = m_userName->text().trimmed();
    App->GetSettings()->setValue(DEFAULT_USER_KEY, userName);
    App->network->SaveNetworkSettings();
    App->network->open(userName, m_password->text());
}

// Cancel during a sign-in stops it and leaves the dialog open for another try.
void WOpenNetwork::on_buttons_rejected()
{
    if (KNetwork::state() == NETWORK_OPENING)
        App->network->cancelOpen();
    else
        close();
}

void WOpenNetwork::closeEvent(QCloseEvent* event)
{
    // Without a session there is nothing left to show: closing the sign-in dialog ends the program.
    if (isVisible() && KNetwork::state() != NETWORK_OPENED)
        aQuit->trigger();
    else if (WNetworkWindow* window = App->network->networkWindow())
        window->restoreAndActivate();
    WDialog::closeEvent(event);
}
