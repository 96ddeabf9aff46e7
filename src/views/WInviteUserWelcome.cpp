/*
 * Offers three ways to invite someone and turns the checked radio button into the wizard's next
 * page. The choice is not stored when clicked; nextId reads the buttons each time it is asked.
 */
#include "views/WInviteUserWelcome.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "views/WInviteUser.h"

namespace {
constexpr int EXPLANATION_INDENT = 32;
} // namespace

WInviteUserWelcome::WInviteUserWelcome(WInviteUser* wizard)
    : m_wizard(wizard)
{
    setObjectName(QStringLiteral("welcomePage"));
    setSubTitle(tr("Invitation type"));
    auto* layout = new QVBoxLayout(this);
    // Builds one choice: a bold radio button with an indented explanation below. Sharing this page
    // as parent makes the buttons exclusive. Each choice starts with a stretch, and the one after
    // the last call spreads them evenly.
    const auto choice = [&](const char* name, const QString& text, const QString& explanation) {
        auto* button = new QRadioButton(text, this);
        button->setObjectName(QLatin1String(name));
        QFont font = button->font();
        font.setWeight(QFont::Bold);
        button->setFont(font);
        auto* label = new QLabel(explanation, this);
        label->setIndent(EXPLANATION_INDENT);
        layout->addStretch();
        layout->addWidget(button);
        layout->addWidget(label);
        return button;
    };
    m_byName = choice("byName", tr("Send an invitation to a friend who already uses ${PRODUCTNAME}"),
                      tr("Find a person by it's ${PRODUCTNAME} username"));
    m_byTag = choice("byTag", tr("Search ${PRODUCTNAME} users by hashtag"), tr("Find people that share your interests"));
    m_byEmail = choice("byEmail", tr("Send an invitation by email"),
                       tr("(He/she will receive an email with instructions on how to download ${PRODUCTNAME})"));
    layout->addStretch();
    setFocusProxy(m_byName);
}

void WInviteUserWelcome::initializePage()
{
    m_byName->setChecked(true);
}

int WInviteUserWelcome::nextId() const
{
    // Name and hashtag searches share NamePage, so this flag tells them apart; it is written at
    // every call, which also clears an earlier hashtag choice.
    m_wizard->hashtagSearch = m_byTag->isChecked();
    return m_byName->isChecked() || m_byTag->isChecked() ? WInviteUser::NamePage : WInviteUser::EmailPage;
}
