/*
 * Shows the users of a group or user set in a view, with two checkable actions that decide which
 * kinds are listed. The actions are turned into a regular expression for the view, and setPath
 * restores the choice saved for each set. The model comes from factories given to setUserModels,
 * which must be called before setPath for the view to show anything.
 */
#include "views/WUsers.h"

#include <QAction>
#include <QRegularExpression>
#include <QSettings>
#include <QStyledItemDelegate>

#include "KItemModel.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "views/WToolBar.h"
#include "views/WView.h"
#include "views/plugged.h"

namespace {
const QString ALL_USERS = QStringLiteral("C|U|O");
} // namespace

void WUsers::setUserModels(const UserModels& models)
{
    views::plugged<UserModels>() = models;
}

QString WUsers::filterKey(int setId)
{
    return QStringLiteral("WUsers/Filter_%1").arg(setId);
}

WUsers::WUsers(QWidget* parent)
    : WPageTab(parent)
    , m_toolBar(new WToolBar(this))
    , m_view(new WView(this))
{
    m_view->setObjectName(QStringLiteral("usersView"));
    m_view->setAccessibleName(tr("Users"));
    m_view->setListIconSize(QSize(24, 16));
    connect(m_view, &WView::actionsChanged, this, &WUsers::updateActions);
    m_unconnected = m_view->addViewAction(tr("Show unconnected users"));
    m_invited = m_view->addViewAction(tr("Show invited users"));
    // Checked before being connected, so the filter is set once, by the call below.
    for (QAction* action : {m_unconnected, m_invited}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this, &WUsers::updateFilter);
    }
    updateFilter();
    m_toolBar->addAction(m_view->displayAction());
    m_separator = m_toolBar->addSeparator();
    m_toolBar->placeAbove(m_view);
    setFocusProxy(m_view);
}

// C is always included; with only the invited users checked the result is "C|O".
QString WUsers::pattern() const
{
    QString text = QStringLiteral("C");
    if (m_unconnected->isChecked())
        text += QStringLiteral("|U");
    if (m_invited->isChecked())
        text += QStringLiteral("|O");
    return text;
}

void WUsers::updateFilter()
{
    const QString text = pattern();
    m_view->setFilterRegExp(QRegularExpression(text));
    // Without a set there is no key to save the choice under.
    if (m_setId != 0 && App->network)
        App->network->GetSettings()->setValue(filterKey(m_setId), text);
}

void WUsers::setPath(const QString& path, const QVariant& data)
{
    m_setId = 0;
    KItemModel* model = nullptr;
    QStyledItemDelegate* delegate = nullptr;
    const KObject* object = path.startsWith(QLatin1String("users://")) ? KNetwork::objectFromPath(path) : nullptr;
    if (object && (object->type() == OBJECTTYPE_GROUP || object->type() == OBJECTTYPE_USERSET)) {
        m_setId = object->id();
        const UserModels& plugged = views::plugged<UserModels>();
        if (plugged.model) {
            model = plugged.model(nullptr);
            connect(model, &KItemModel::pathRequested, this, &WPageTab::pathRequested);
            model->setPath(path, data);
            delegate = plugged.delegate ? plugged.delegate(nullptr) : nullptr;
        }
        // Read in full before the actions change: each toggle runs updateFilter, which already
        // writes to this key. Going from "C|O" to a saved "C|U" briefly stores "C|U|O".
        const QString saved = App->network->GetSettings()->value(filterKey(m_setId), ALL_USERS).toString();
        m_unconnected->setChecked(saved.contains(u'U'));
        m_invited->setChecked(saved.contains(u'O'));
    }
    // Any other path arrives here with a null model.
    m_view->setModel(model, delegate);
    updateActions();
}

void WUsers::updateActions()
{
    m_toolBar->replaceActionsAfter(m_separator, m_view->actionsEnabled());
}
