/*
 * Builds an options page from check boxes and buttons and writes the choices back together when
 * apply() runs. The constructor reads the current settings from the open network's chat, or starts
 * with everything off when there is none, and passes them to the builders of the three boxes. The
 * public and private boxes share one builder and one set of helpers, picked by a flag. A picked
 * sound file is only noted at first, and can be played; apply() copies it over the alert file
 * before it stores the settings. The clear buttons act at once, without waiting for apply().
 */
#include "views/WChatOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/ECHATEMOTICONUSE.h"
#include "chat/KNetworkChat.h"
#include "utils/saveFile.h"
#include "views/WGroupBox.h"

namespace {
constexpr int PLAY_ICON = 20;
constexpr int CHOOSER_WIDTH = 22;
constexpr int MIN_PLAY_SIDE = 12;
// Holds the folder of the last picked sound; the public and the private chooser share it.
const QString SOUNDS_PATH_KEY = QStringLiteral("WChatOptions/soundsPath");
} // namespace

WChatOptions::WChatOptions(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // These values stay in use when no network is open: the page still shows, with its boxes
    // unchecked, and apply() then returns without storing anything.
    _TNetworkChatSettings settings {CHATEMOTICON_NONE, false, false, false, false, false, false};
    if (App->network && App->network->isOpened())
        m_chat = App->network->networkChat();
    if (m_chat)
        settings = m_chat->chatSettings();
    createAllSettings(settings);
    createPublicSettings(settings);
    createPrivateSettings(settings);
    // The end handler sets the clear button both ways, while showEventCustomPrivate() can only
    // disable it. With the page as context object, Qt drops the lambda's connection when the page
    // is destroyed.
    if (m_chat) {
        connect(m_chat, &KNetworkChat::checkOfPrivateHistoriesStart, this, &WChatOptions::startPrivateUpdatingIcon);
        connect(m_chat, &KNetworkChat::checkOfPrivateHistoriesEnd, this, [this](bool allEmpty) {
            endPrivateUpdatingIcon();
            m_private.clear->setDisabled(allEmpty);
        });
    }
}

QString WChatOptions::title() const
{
    return tr("Chat");
}

QString WChatOptions::description() const
{
    return tr("Modify your chat settings");
}

QIcon WChatOptions::icon() const
{
    return QIcon(QStringLiteral(":/actions/sendmessage.png"));
}

// The string form of connect lets the sender be a plain QObject: its accepted() signal is looked
// up by name at run time, so a sender without one compiles but never triggers apply().
void WChatOptions::setApplySender(QObject* sender)
{
    connect(sender, SIGNAL(accepted()), this, SLOT(apply()));
}

void WChatOptions::createAllSettings(const _TNetworkChatSettings& settings)
{
    auto* box = new WGroupBox(tr("All Chats"), this);
    m_smileys = new QCheckBox(tr("Display smileys"), box);
    m_smileys->setObjectName(QStringLiteral("smileys"));
    // One emoticon mode is spread over two boxes: CHATEMOTICON_NONE leaves both unchecked,
    // CHATEMOTICON_ALL checks both, and CHATEMOTICON_BUILTIN checks only the first. apply() folds
    // them back the same way.
    m_smileys->setChecked(settings.emoticons != CHATEMOTICON_NONE);
    m_customSmileys = new QCheckBox(tr("Display custom smileys"), box);
    m_customSmileys->setObjectName(QStringLiteral("customSmileys"));
    m_customSmileys->setChecked(settings.emoticons == CHATEMOTICON_ALL);
    m_customSmileys->setEnabled(m_smileys->isChecked());
    // Disabling the second box does not uncheck it, so its choice returns when smileys are
    // switched on again.
    connect(m_smileys, &QCheckBox::toggled, m_customSmileys, &QCheckBox::setEnabled);
    auto* row = new QHBoxLayout(box);
    row->addWidget(m_smileys);
    row->addWidget(m_customSmileys);
    row->addStretch();
    m_layout->addWidget(box);
}

// Fills the given group with its widgets, so it must run before anything that reaches them through
// group(). The kind prefixes the object names, as in "publicSound" and "privateSound", which keeps
// the two sets apart.
void WChatOptions::createChatGroup(Group& group, bool isPublic, bool sound, bool blink, bool notification)
{
    const QString kind = isPublic ? QStringLiteral("public") : QStringLiteral("private");
    auto* box = new WGroupBox(isPublic ? tr("Public Chat") : tr("User Private Chat"), this);
    auto* layout = new QVBoxLayout(box);

    group.sound = new QCheckBox(tr("Play sound when a new message incomes"), box);
    group.sound->setObjectName(kind + QStringLiteral("Sound"));
    group.sound->setChecked(sound);
    group.play = new QPushButton(QIcon(QStringLiteral(":/actions/play.png")), QString(), box);
    group.play->setObjectName(kind + QStringLiteral("Play"));
    group.play->setIconSize(QSize(PLAY_ICON, PLAY_ICON));
    group.play->setToolTip(tr("Play the file"));
    group.play->setAccessibleName(tr("Play the file"));
    // Inside a dialog a push button is auto-default, so Enter could press it instead of accepting
    // the dialog.
    group.play->setAutoDefault(false);
    group.choose = new QPushButton(QStringLiteral("..."), box);
    group.choose->setObjectName(kind + QStringLiteral("Choose"));
    group.choose->setAccessibleName(tr("Choose the alert sound"));
    group.choose->setMaximumWidth(CHOOSER_WIDTH);
    group.choose->setAutoDefault(false);
    // Both buttons follow the sound box: set once here for the starting state, because toggled
    // fires only on a later change.
    for (QPushButton* button : {group.play, group.choose}) {
        button->setEnabled(sound);
        connect(group.sound, &QCheckBox::toggled, button, &QPushButton::setEnabled);
    }
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(group.sound);
    soundRow->addWidget(group.play);
    soundRow->addWidget(group.choose);
    soundRow->addStretch();
    layout->addLayout(soundRow);

    group.blink = new QCheckBox(tr("Blink the window when a new message incomes"), box);
    group.blink->setObjectName(kind + QStringLiteral("Blink"));
    group.blink->setChecked(blink);
    layout->addWidget(group.blink);
    group.notification = new QCheckBox(tr("Show a notification when a new message comes"), box);
    group.notification->setObjectName(kind + QStringLiteral("Notification"));
    group.notification->setChecked(notification);
    layout->addWidget(group.notification);

    group.clear = new QPushButton(isPublic ? tr("Clear public history") : tr("Clear all user histories"), box);
    group.clear->setObjectName(kind + QStringLiteral("Clear"));
    group.clear->setAutoDefault(false);
    group.clearRow = new QHBoxLayout;
    group.clearRow->addWidget(group.clear);
    group.clearRow->addStretch();
    layout->addLayout(group.clearRow);
    m_layout->addWidget(box);

    if (isPublic) {
        connect(group.play, &QPushButton::released, this, &WChatOptions::playPublicSoundAlert);
        connect(group.choose, &QPushButton::released, this, &WChatOptions::choosePublicSoundAlertPath);
    } else {
        connect(group.play, &QPushButton::released, this, &WChatOptions::playPrivateSoundAlert);
        connect(group.choose, &QPushButton::released, this, &WChatOptions::choosePrivateSoundAlertPath);
    }
}

void WChatOptions::createPublicSettings(const _TNetworkChatSettings& settings)
{
    createChatGroup(m_public, true, settings.publicSoundAlert, settings.publicVisualAlert, settings.publicOsNotifications);
    // A null chat is tested first, so the history is asked about only when there is one.
    m_public.clear->setDisabled(!m_chat || m_chat->isPublicHistoryEmpty());
    if (m_chat)
        connect(m_public.clear, &QPushButton::clicked, m_chat, &KNetworkChat::clearPublicHistory);
}

void WChatOptions::createPrivateSettings(const _TNetworkChatSettings& settings)
{
    createChatGroup(m_private, false, settings.privateSoundAlert, settings.privateVisualAlert,
                    settings.privateOsNotifications);
    // The starting state of this button is left to showEventCustomPrivate(), which runs each time
    // the page is shown.
    if (m_chat)
        connect(m_private.clear, &QPushButton::clicked, m_chat, &KNetworkChat::clearAllPrivateHistories);
}

void WChatOptions::startPrivateUpdatingIcon()
{
    if (m_updating || !m_private.clearRow)
        return;
    m_updating = new QLabel(this);
    m_updating->setObjectName(QStringLiteral("updating"));
    // The row holds the button at index 0 and the stretch at index 1; inserting at 1 puts the
    // label between them, right beside the button.
    m_private.clearRow->insertWidget(1, m_updating);
    m_updating->setMovie(App->updatingMovie);
    m_updating->show();
}

void WChatOptions::endPrivateUpdatingIcon()
{
    if (!m_updating)
        return;
    m_private.clearRow->removeWidget(m_updating);
    m_updating->hide();
}

void WChatOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showEventCustomPrivate();
    showEventCustomPublic();
}

void WChatOptions::showEventCustom(bool isPublic)
{
    Group& shown = group(isPublic);
    const bool sound = shown.sound->isChecked();
    shown.play->setEnabled(sound);
    shown.choose->setEnabled(sound);
    // Caps the play button to a square as high as the chooser beside it, but no smaller than the
    // minimum: a chooser 24 high gives 24 by 24, one 8 high gives 12 by 12. It is done on showing,
    // when the chooser's height is more likely to be its real one than during construction.
    const int side = qMax(MIN_PLAY_SIDE, shown.choose->height());
    shown.play->setMaximumSize(side, side);
    shown.play->adjustSize();
}

void WChatOptions::showEventCustomPublic()
{
    showEventCustom(true);
}

void WChatOptions::showEventCustomPrivate()
{
    showEventCustom(false);
    if (!m_chat || m_chat->areAllPrivateHistoriesEmpty())
        m_private.clear->setDisabled(true);
}

void WChatOptions::choosePublicSoundAlertPath()
{
    chooseSoundAlertPath(true);
}

void WChatOptions::choosePrivateSoundAlertPath()
{
    chooseSoundAlertPath(false);
}

void WChatOptions::chooseSoundAlertPath(bool isPublic)
{
    QSettings* settings = App->network->GetSettings();
    const QString remembered = settings ? settings->value(SOUNDS_PATH_KEY).toString() : QString();
    // A remembered folder that has since been removed is passed over, and the dialog opens in the
    // home folder.
    const QString start = !remembered.isEmpty() && QFileInfo(remembered).isDir()
                              ? remembered
                              : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString caption = isPublic ? tr("Select a file to be played when an incoming public message incomes")
                                     : tr("Select a file to be played when an incoming private message incomes");
    const QString chosen = QFileDialog::getOpenFileName(this, caption, start, tr("Sound Files (*.wav)"), nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty path; an earlier pick then stays in force.
    if (chosen.isEmpty())
        return;
    // Only the path is kept here. The alert file itself changes in apply(), so leaving the dialog
    // without accepting keeps the old sound.
    group(isPublic).chosenFile = QDir::toNativeSeparators(chosen);
    if (settings)
        settings->setValue(SOUNDS_PATH_KEY, QFileInfo(chosen).absolutePath());
}

void WChatOptions::playPublicSoundAlert()
{
    playSoundAlert(true);
}

void WChatOptions::playPrivateSoundAlert()
{
    playSoundAlert(false);
}

// Plays the pending pick, so the user can hear it before applying. With no pick, or when the
// picked file has vanished, the alert sound of that chat kind plays instead.
void WChatOptions::playSoundAlert(bool isPublic)
{
    const QString chosen = group(isPublic).chosenFile;
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        App->playSoundFile(chosen);
    else
        KNetworkChat::playAlertSound(isPublic ? CHATTYPE_PUBLIC : CHATTYPE_PRIVATE);
}

bool WChatOptions::replaceAlertFile(const QString& chosen, const QString& target)
{
    // The canonical path resolves links and is empty for a file that does not exist, so a vanished
    // pick fails here before the target is touched.
    const QString from = QFileInfo(chosen).canonicalFilePath();
    if (from.isEmpty())
        return false;
    // Compared after resolving links, so a link to the current file counts as the same file. A
    // target that does not exist yet gives an empty path, which cannot match, and the copy goes
    // ahead.
    if (from == QFileInfo(target).canonicalFilePath())
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so the early
    // returns below leave the old sound in place.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    // Copies in blocks of 65536 bytes: a file of 150000 bytes takes two full blocks and one of
    // 18928. An empty block before the end means a read error, and a short write counts as a
    // failure too.
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        if (block.isEmpty() || copy.write(block) != block.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return utils::commitWhole(copy);
}

void WChatOptions::apply()
{
    if (!m_chat)
        return;
    if (!m_private.chosenFile.isEmpty())
        replaceAlertFile(m_private.chosenFile, m_chat->soundAlertPath(CHATTYPE_PRIVATE));
    if (!m_public.chosenFile.isEmpty())
        replaceAlertFile(m_public.chosenFile, m_chat->soundAlertPath(CHATTYPE_PUBLIC));
    _TNetworkChatSettings settings;
    // The first box wins: with smileys off the result is CHATEMOTICON_NONE, even if the disabled
    // second box is still checked.
    settings.emoticons = !m_smileys->isChecked()        ? CHATEMOTICON_NONE
                         : m_customSmileys->isChecked() ? CHATEMOTICON_ALL
                                                        : CHATEMOTICON_BUILTIN;
    settings.publicSoundAlert = m_public.sound->isChecked();
    settings.publicVisualAlert = m_public.blink->isChecked();
    settings.publicOsNotifications = m_public.notification->isChecked();
    settings.privateSoundAlert = m_private.sound->isChecked();
    settings.privateVisualAlert = m_private.blink->isChecked();
    settings.privateOsNotifications = m_private.notification->isChecked();
    m_chat->setChatSettings(settings);
}
