/*
 * Shows one object's actions as toolbar buttons and sends clicks back to that object. setObject
 * moves the actionsChanged connection to the new object and leaves the toolbar as it is; the
 * signal runs updateActions, which passes the object's ids to setActions. A triggered action goes
 * the other way, through invokeDoAction to doAction, with its id carried in its data.
 */
#include "views/WObjectProfile.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "KActionList.h"
#include "KMain.h"
#include "KObject.h"
#include "views/WProgress.h"
#include "views/WToolBar.h"

namespace {
constexpr int CONTENT_MARGIN = 12;
constexpr int CONTENT_SPACING = 7;
} // namespace

WObjectProfile::WObjectProfile(QWidget* parent)
    : QWidget(parent)
{
    m_toolBar = new WToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("profileActions"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameStyle(0);
    m_scroll->setAccessibleName(tr("Profile"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1 }")
                                .arg(QApplication::palette().brush(QPalette::Current, QPalette::AlternateBase).color().name()));
    auto* inside = new QWidget(m_scroll);
    m_content = new QVBoxLayout(inside);
    m_content->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
    m_content->setSpacing(CONTENT_SPACING);
    m_scroll->setWidget(inside);
    m_progress = new WProgress(m_scroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_scroll);
    connect(m_toolBar, &QToolBar::actionTriggered, this, &WObjectProfile::invokeDoAction);
}

void WObjectProfile::setObject(KObject* object)
{
    // Without this, setting the same object twice would connect it twice and run updateActions
    // twice per signal.
    if (m_object)
        disconnect(m_object, &KItem::actionsChanged, this, &WObjectProfile::updateActions);
    m_object = object;
    if (!object)
        return;
    connect(object, &KItem::actionsChanged, this, &WObjectProfile::updateActions);
    // The scroll area is the page's for every object: another object's profile would open as far
    // down as the one shown before was left.
    if (object != m_lastShown) {
        m_scroll->verticalScrollBar()->setValue(0);
        m_scroll->horizontalScrollBar()->setValue(0);
        m_lastShown = object;
    }
}

void WObjectProfile::updateActions()
{
    setActions(m_object ? m_object->actions() : QList<int>());
}

void WObjectProfile::setActions(const QList<int>& ids)
{
    // Only the difference is applied: with 3 and 5 on the toolbar and ids 5 and 8, 3 is deleted, 5
    // stays and 8 is appended.
    QList<int> wanted = ids;
    for (QAction* action : m_toolBar->actions()) {
        const int id = action->data().toInt();
        // An action with no number in its data reads as 0 and is left alone.
        if (id < 1)
            continue;
        if (wanted.contains(id))
            wanted.removeOne(id);
        else
            delete action;
    }
    for (int id : wanted)
        m_toolBar->addAction(App->actions->createAction(id, this));
}

void WObjectProfile::doAction(int id)
{
    // The object may have gone, or dropped this action, since the button was made.
    if (m_object && m_object->actions().contains(id))
        m_object->doAction(id, this);
}

void WObjectProfile::invokeDoAction(QAction* action)
{
    doAction(action->data().toInt());
}
