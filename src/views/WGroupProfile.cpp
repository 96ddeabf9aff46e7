/*
 * Shows one group's details and lets the user choose which shared folders it sees. setPath lets go
 * of the group shown before, resolves the new path, loads the folder chooser and follows the new
 * group's signals; updateProfile then fills the labels from group(), or empties them when there is
 * none. Changes travel the other way through the chooser's signal to updateSharedFolders, which
 * applies them to the group shown.
 */
#include "views/WGroupProfile.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "KGroup.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "views/WChooseSharedFolders.h"
#include "views/WGroupBox.h"

namespace {
constexpr int CAPTION_WIDTH = 145;
} // namespace

WGroupProfile::WGroupProfile(QWidget* parent)
    : WObjectProfile(parent)
{
    // The labels must exist before createGroupProfil puts them into its grid. Plain text keeps a
    // group name that contains markup from being rendered as such.
    for (QLabel** label : {&m_name, &m_created, &m_users, &m_password}) {
        *label = new QLabel(this);
        (*label)->setTextFormat(Qt::PlainText);
    }
    createGroupProfil();
}

void WGroupProfile::createGroupProfil()
{
    auto* details = new WGroupBox(tr("Private information"), this);
    details->setPicture(QPixmap(QStringLiteral(":/profile/private.png")));
    details->setVisibility(VISIBILITY_NOBODY);
    auto* grid = new QGridLayout(details);
    grid->setColumnMinimumWidth(0, CAPTION_WIDTH);
    grid->setColumnStretch(1, 1);
    const std::pair<QString, QLabel*> rows[] = {
        {tr("Name:"), m_name}, {tr("Creation date:"), m_created}, {tr("User number:"), m_users}, {tr("Has password:"), m_password}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        auto* captionLabel = new QLabel(caption, details);
        captionLabel->setEnabled(false);
        grid->addWidget(captionLabel, row, 0, Qt::AlignLeft | Qt::AlignTop);
        value->setParent(details);
        grid->addWidget(value, row++, 1, Qt::AlignLeft | Qt::AlignTop);
    }
    m_folders = new WGroupBox(tr("Shared folders"), this);
    m_folders->setPicture(QPixmap(QStringLiteral(":/icons/folders.ico")));
    m_folders->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chooser = new WChooseSharedFolders(nullptr, m_folders);
    auto* foldersLayout = new QVBoxLayout(m_folders);
    foldersLayout->addWidget(m_chooser);
    connect(m_chooser, &WChooseSharedFolders::sharedFoldersChanged, this, &WGroupProfile::updateSharedFolders);
    contentLayout()->addWidget(details);
    contentLayout()->addWidget(m_folders);
}

// Null when no object is set or it is not a KGroup, so callers test the result.
KGroup* WGroupProfile::group() const
{
    return qobject_cast<KGroup*>(object());
}

void WGroupProfile::setPath(const QString& path)
{
    // Without these disconnects, the earlier group's destruction would empty the page of the new
    // one, and setting the same path twice would connect its signals twice.
    if (KGroup* shown = group()) {
        disconnect(shown, &KObject::modified, this, &WGroupProfile::updateProfile);
        disconnect(shown, &QObject::destroyed, this, &WGroupProfile::groupDeleted);
        setObject(nullptr);
    }
    if (path.startsWith(QLatin1String("profile://"))) {
        if (auto* shown = qobject_cast<KGroup*>(KNetwork::objectFromPath(path))) {
            setObject(shown);
            m_chooser->checkFromGroup(shown);
            connect(shown, &KObject::modified, this, &WGroupProfile::updateProfile);
            connect(shown, &QObject::destroyed, this, &WGroupProfile::groupDeleted);
        }
    }
    // Runs for a path that leads to no group as well, so that the values of the group shown before
    // do not stay on the page.
    updateProfile();
}

// The group's own values, which the group object holds.
void WGroupProfile::updateProfile()
{
    KGroup* shown = group();
    m_name->setText(shown ? shown->displayName() : QString());
    m_created->clear();
    m_users->setText(shown ? shown->subtitleText() : QString());
    // Tells whether a password is set, without showing it.
    m_password->setText(shown ? (shown->password().isEmpty() ? tr("No") : tr("Yes")) : QString());
    updateActions();
}

void WGroupProfile::updateSharedFolders()
{
    if (KGroup* shown = group())
        m_chooser->changeMySharedFolders(shown);
}

// The signal comes from QObject's destructor, when the KGroup part is already gone. The object is
// therefore dropped before updateProfile asks for it, which then empties the labels.
void WGroupProfile::groupDeleted()
{
    setObject(nullptr);
    updateProfile();
}
