/*
 * Builds a page of controls from the program's stored settings and writes them back together. The
 * constructor reads the settings once, through createGeneralGroup, which also creates the four
 * controls that apply reads later. Changing a control stores nothing: that happens in apply, which
 * runs when the object given to setApplySender emits accepted().
 */
#include "views/WGeneralOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "KMain.h"
#include "KTranslator.h"
#include "views/WGroupBox.h"

namespace {
constexpr int NOTE_PICTURE_WIDTH = 22;
} // namespace

WGeneralOptions::WGeneralOptions(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(createGeneralGroup(App->settings()));
}

QString WGeneralOptions::title() const
{
    return tr("General");
}

QString WGeneralOptions::description() const
{
    return tr("Modify your general settings");
}

QIcon WGeneralOptions::icon() const
{
    return QIcon(QStringLiteral(":/actions/options.png"));
}

void WGeneralOptions::setApplySender(QObject* sender)
{
    // The sender is a plain QObject, so the signal is found by name at run time: a sender without
    // accepted() still compiles, but Qt only logs a warning and the page is not saved.
    connect(sender, SIGNAL(accepted()), this, SLOT(apply()));
}

WGroupBox* WGeneralOptions::createGeneralGroup(const _TMainGeneralSettings& settings)
{
    auto* group = new WGroupBox(tr("General"), this);
    m_launchAtStartup = new QCheckBox(tr("Launch ${PRODUCTNAME} at startup"), group);
    m_launchAtStartup->setObjectName(QStringLiteral("launchAtStartup"));
    m_launchAtStartup->setChecked(settings.connectAtBoot);

    m_language = new QComboBox(group);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The user sees the language's name; its code goes along as item data and is what apply
    // stores.
    for (const auto& [name, code] : App->translator->languages())
        m_language->addItem(name, code);
    // Nothing chosen yet, or a language no catalogue offers: no entry is current, and OK leaves
    // the choice as it stands.
    m_language->setCurrentIndex(m_language->findData(App->translator->languageInSettings(), Qt::UserRole,
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive));

    m_fontSize = new QComboBox(group);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    // An entry's position is the stored value: "Large" is at index 2, and apply stores 2. A size
    // inserted between the others would change the meaning of settings already saved.
    m_fontSize->addItem(tr("Small"), 0);
    m_fontSize->addItem(tr("Normal"), 1);
    m_fontSize->addItem(tr("Large"), 2);
    m_fontSize->addItem(tr("Extra large"), 3);
    m_fontSize->setCurrentIndex(settings.fontSize);

    m_darkMode = new QCheckBox(tr("Use the dark mode"), group);
    m_darkMode->setObjectName(QStringLiteral("darkMode"));
    m_darkMode->setChecked(settings.darkMode);

    auto* picture = new QLabel(group);
    picture->setObjectName(QStringLiteral("notePicture"));
    // A warning picture: the "invalid" overlay is drawn for the corner of a folder's picture and,
    // shown alone and small enough for the label, is a speck.
    picture->setPixmap(QPixmap(QStringLiteral(":/icons/warning_16x16.png")));
    picture->setMaximumWidth(NOTE_PICTURE_WIDTH);
    auto* note = new QLabel(tr("For Quillmesh to take into account your new parameters, you have to quit and relaunch it"), group);
    note->setWordWrap(true);

    const int line = fontMetrics().lineSpacing();
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_launchAtStartup);
    layout->addSpacing(line);
    layout->addWidget(m_darkMode);
    layout->addSpacing(line);
    auto* grid = new QGridLayout;
    auto* languageLabel = new QLabel(tr("&Language"), group);
    // The buddy lets the label's mnemonic move the focus to the list.
    languageLabel->setBuddy(m_language);
    auto* fontLabel = new QLabel(tr("&Font size"), group);
    fontLabel->setBuddy(m_fontSize);
    grid->addWidget(languageLabel, 0, 0);
    grid->addWidget(m_language, 0, 1);
    grid->addWidget(fontLabel, 1, 0);
    grid->addWidget(m_fontSize, 1, 1);
    layout->addLayout(grid);
    layout->addSpacing(line);
    auto* noteRow = new QHBoxLayout;
    // Aligned to the top, so that the picture stays beside the note's first line when the text
    // wraps.
    noteRow->addWidget(picture, 0, Qt::AlignTop);
    noteRow->addWidget(note, 1);
    layout->addLayout(noteRow);
    return group;
}

void WGeneralOptions::apply() const
{
    // The struct starts fresh, not from the stored settings, so a setting added to the page must
    // be copied here too. With no language current, currentData is invalid and the language goes
    // out as an empty string.
    _TMainGeneralSettings settings;
    settings.connectAtBoot = m_launchAtStartup->isChecked();
    settings.language = m_language->currentData().toString();
    settings.darkMode = m_darkMode->isChecked();
    settings.fontSize = m_fontSize->currentIndex();
    App->setSettings(settings);
}
