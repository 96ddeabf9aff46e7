/*
 * Builds the options page for the listening port and the connection mode, and hands the user's
 * choice back to App->network. The constructor creates the widgets first and then fills in the
 * port from the current server port, while the mode and the status text are read during creation.
 * chosenPort() reduces the two radio buttons and the manual field to one number, 0 meaning an
 * unusable entry, and both checkPort() and apply() build on it. Edits stay in the widgets until
 * apply() runs, which the accepted() signal of the object given to setApplySender() triggers.
 */
#include "views/WNetworkOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "KIntValidator.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAddress.h"
#include "KUserMe.h"
#include "views/WError.h"
#include "views/WGroupBox.h"

namespace {
// Ids in m_portChoice are positive because QButtonGroup::checkedId() answers -1 when no button is
// checked.
constexpr int DEFAULT_ID = 1;
constexpr int MANUAL_ID = 2;
constexpr int CHECK_SPACING = 10;

// Wide enough for a text in the field's own font, whatever the text size: a line edit keeps its
// text two pixels clear of each side, and the cursor takes room after the last character.
int lineEditWidthFor(const QLineEdit* field, const QString& text)
{
    constexpr int lineEditSideMargin = 2;
    QStyleOptionFrame option;
    option.initFrom(field);
    const QStyle* style = field->style();
    // A frameless field must count no frame width, or sizeFromContents() below would add room for
    // a border that is not drawn.
    option.lineWidth = field->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QMargins margins = field->textMargins() + field->contentsMargins();
    const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &option, field);
    const QFontMetrics metrics = field->fontMetrics();
    const int width = metrics.horizontalAdvance(text) + 2 * lineEditSideMargin + cursor + margins.left() + margins.right();
    return style->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), field).width();
}
} // namespace

// The order matters: initFromSettings() uses the button group and the manual field that
// createConfigurationConnexion() creates.
WNetworkOptions::WNetworkOptions(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    createConfigurationConnexion();
    initFromSettings();
}

QString WNetworkOptions::title() const
{
    return tr("Network");
}

QString WNetworkOptions::description() const
{
    return tr("Modify your network configuration");
}

QIcon WNetworkOptions::icon() const
{
    return QIcon(QStringLiteral(":/icons/network_16x16.png"));
}

void WNetworkOptions::setApplySender(QObject* sender)
{
    // The string-based form lets the sender be a plain QObject, but the signal name is looked up
    // at run time: a sender without accepted() compiles and never applies the page.
    connect(sender, SIGNAL(accepted()), this, SLOT(apply()));
}

QString WNetworkOptions::statusText()
{
    // Without a user or an address there is nothing to report, and the status is an empty string.
    const KUserMe* me = KUserMe::me();
    const KUserAddress* address = me ? me->address() : nullptr;
    if (!address)
        return QString();
    // Without a listening socket no contact reaches this computer directly, whatever the service
    // recorded: the port the user chose is closed.
    const bool listening = App->network->DirectToMeIsPossible();
    // A port counts as opened only when both hold: this computer listens and the address is not
    // relayed. A relayed address with a listening socket falls through to the closed text.
    if (listening && !address->isRelayed()) {
        return tr("The port %1 is opened.").arg(address->_port) + QStringLiteral("<br>")
               + tr("Most of the connections will be in direct.");
    }
    QString text;
    if (address->isRelayed())
        text = tr("You are actually connected on the VPN server #%1.").arg(address->_relayId) + QStringLiteral("<br>")
               + QStringLiteral("<br>");
    // While listening, the port shown is the one recorded in the address; otherwise it is the
    // configured server port, since no socket backs the recorded one.
    const quint16 port = listening ? address->_port : App->network->getServerPort();
    return text + tr("The port %1 is closed.").arg(port) + QStringLiteral("<br>")
           + tr("Most of the connections will have to be relayed through the VPN.");
}

void WNetworkOptions::createConfigurationConnexion()
{
    auto* group = new WGroupBox(tr("Configure the way you want Quillmesh to connect"), this);

    m_checkPort = new QCheckBox(tr("Always check that the port is opened"), group);
    m_checkPort->setObjectName(QStringLiteral("checkPort"));
    // Any mode other than CNXMODE_DIRECT shows as unchecked, and apply() then stores
    // CNXMODE_AUTOMATIC for it.
    m_checkPort->setChecked(App->network->networkMode() == KNetwork::CNXMODE_DIRECT);
    auto* hint = new QLabel(QStringLiteral("      ") + tr("Direct connection is available through open port"), group);
    hint->setStyleSheet(QStringLiteral("QLabel { color : %1; }").arg(App->colors.txtGray().name()));

    m_portChoice = new QButtonGroup(this);
    m_portChoice->setExclusive(true);
    auto* defaultPort = new QRadioButton(tr("Default port: "), group);
    defaultPort->setObjectName(QStringLiteral("defaultPort"));
    auto* manualPort = new QRadioButton(tr("Manual port: "), group);
    manualPort->setObjectName(QStringLiteral("manualPort"));
    m_portChoice->addButton(defaultPort, DEFAULT_ID);
    m_portChoice->addButton(manualPort, MANUAL_ID);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(defaultPort);
    row1->addWidget(new QLabel(QString::number(KNetwork::DEFAULT_PORT), group));
    row1->addStretch();

    m_manualPort = new QLineEdit(group);
    m_manualPort->setObjectName(QStringLiteral("manualPortField"));
    m_manualPort->setAccessibleName(tr("Manual port"));
    // The largest port, 65535, has five digits like the widest entry the range allows, so its text
    // sets the width limit.
    m_manualPort->setMaximumWidth(lineEditWidthFor(m_manualPort, QString::number(MAX_PORT)));
    auto* validator = new KIntValidator(MIN_PORT, MAX_PORT, m_manualPort);
    m_manualPort->setValidator(validator);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(manualPort);
    row2->addWidget(m_manualPort);
    row2->addStretch();
    // The field can be edited only while the manual button is checked; initFromSettings() sets the
    // starting state itself.
    connect(manualPort, &QRadioButton::toggled, m_manualPort, &QLineEdit::setEnabled);
    connect(validator, &KIntValidator::invalid, this, &WNetworkOptions::on_validator_invalid);

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addSpacing(CHECK_SPACING);
    layout->addWidget(m_checkPort);
    layout->addWidget(hint);
    // The status row is decided and filled once, when the page is built; a connection opened or
    // lost later does not change it.
    if (App->network->isOpened()) {
        layout->addSpacing(fontMetrics().lineSpacing());
        auto* statusRow = new QHBoxLayout;
        auto* picture = new QLabel(group);
        picture->setPixmap(QPixmap(QStringLiteral(":/icons/info")));
        picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        statusRow->addWidget(picture, 0, Qt::AlignTop);
        auto* status = new QLabel(statusText(), group);
        status->setObjectName(QStringLiteral("status"));
        status->setTextFormat(Qt::RichText);
        status->setWordWrap(true);
        statusRow->addWidget(status, 1);
        layout->addLayout(statusRow);
    }
    m_layout->addWidget(group);
}

void WNetworkOptions::initFromSettings()
{
    // A port equal to DEFAULT_PORT shows as the default choice, even if it was once typed by hand.
    const quint16 port = App->network->getServerPort();
    if (port == KNetwork::DEFAULT_PORT) {
        m_portChoice->button(DEFAULT_ID)->setChecked(true);
        m_manualPort->clear();
        // Set explicitly because the manual button starts unchecked: checking the default one does
        // not toggle it, so the toggled connection would leave the field enabled.
        m_manualPort->setEnabled(false);
    } else {
        m_portChoice->button(MANUAL_ID)->setChecked(true);
        m_manualPort->setText(QString::number(port));
        m_manualPort->setEnabled(true);
    }
}

quint16 WNetworkOptions::chosenPort() const
{
    // The text of the manual field is ignored unless the manual button is checked, so a leftover
    // bad entry cannot block the default port.
    if (m_portChoice->checkedId() != MANUAL_ID)
        return KNetwork::DEFAULT_PORT;
    bool ok = false;
    const uint port = m_manualPort->text().toUInt(&ok);
    // The range is tested before narrowing to 16 bits: 66561 would otherwise wrap round to 1025
    // and pass. Empty or non-numeric text leaves ok false and gives 0, as does 80, which lies
    // under MIN_PORT.
    return ok && port >= uint(MIN_PORT) && port <= uint(MAX_PORT) ? quint16(port) : 0;
}

bool WNetworkOptions::checkPort()
{
    if (chosenPort() != 0)
        return true;
    on_validator_invalid();
    return false;
}

// The dialog applies only a port of the range (checkPort); a page applied without that check
// keeps the port this computer listens on.
void WNetworkOptions::apply()
{
    // A result of 0 skips the port, but the mode below is still set and saved.
    if (const quint16 port = chosenPort())
        App->network->SetServerPort(port);
    App->network->setNetworkMode(m_checkPort->isChecked() ? KNetwork::CNXMODE_DIRECT : KNetwork::CNXMODE_AUTOMATIC);
    // Stored now: a user who quits before signing in again through the sign-in dialog keeps them.
    App->network->SaveNetworkSettings();
}

void WNetworkOptions::on_validator_invalid()
{
    if (!m_manualPort)
        return;
    new WError(tr("Invalid port number"),
               tr("The port number must be between %1 and %2").arg(MIN_PORT).arg(MAX_PORT), this, m_manualPort, true);
}
