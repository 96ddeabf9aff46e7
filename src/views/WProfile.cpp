/*
 * Holds a user profile, a group profile and a note as pages of one stack. setPath resolves a path
 * to an object, and the object's type picks the page.
 */
#include "views/WProfile.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "KNetwork.h"
#include "KObject.h"
#include "views/WGroupProfile.h"
#include "views/WUserProfile.h"

WProfile::WProfile(QWidget* parent)
    : WPageTab(parent)
{
    m_stack = new QStackedWidget(this);
    m_user = new WUserProfile(m_stack);
    m_group = new WGroupProfile(m_stack);
    auto* note = new QLabel(tr("Please select a user"), m_stack);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    // The order of these three calls must match the Page enum, whose values setPath uses as stack
    // indexes.
    m_stack->addWidget(m_user);
    m_stack->addWidget(m_group);
    m_stack->addWidget(note);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void WProfile::setPath(const QString& path, const QVariant&)
{
    // A path of another scheme, or one that resolves to no object, leaves the current page as it
    // was.
    if (!path.startsWith(QLatin1String("profile://")))
        return;
    KObject* object = KNetwork::objectFromPath(path);
    if (!object)
        return;
    switch (object->type()) {
    case OBJECTTYPE_GROUP:
        m_stack->setCurrentIndex(GroupPage);
        m_group->setPath(path);
        break;
    case OBJECTTYPE_USER:
        m_stack->setCurrentIndex(UserPage);
        m_user->setPath(path);
        break;
    case OBJECTTYPE_USERSET:
        m_stack->setCurrentIndex(NotePage);
        break;
    default:
        break;
    }
}
