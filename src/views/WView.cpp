/*
 * Switching the model or the view mode rebuilds everything shown: setModel adopts the new model
 * and calls setViewMode(0), which discards the old inner view, proxy, header and details panel and
 * creates a new set over the same model. Columns then pass from updateSections to restoreState,
 * which either puts back the stored layout or starts automatic fitting; the user's first change
 * reaches saveState and ends the fitting. Selection changes restart a timer that leads to
 * updateSelectionActions and actionsChanged. An action triggered in the application comes back
 * through execAction, while the view is on screen.
 */
#include "views/WView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QUrl>

#include "KAbstractSharedItemModel.h"
#include "KActionList.h"
#include "KItem.h"
#include "KItemModel.h"
#include "KSharedFolderMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KStyle.h"
#include "KTranslator.h"
#include "utils/resources.h"
#include "views/WHeaderView.h"
#include "views/WItemDetails.h"
#include "views/WLabelMovie.h"
#include "views/WListView.h"
#include "views/WRequestPassword.h"
#include "views/WSharedFolderEdit.h"
#include "views/WSharedItemEdit.h"
#include "views/WTreeView.h"

namespace {
const QString MODE_KEY = QStringLiteral("WView/Mode");
const QString STATE_KEY = QStringLiteral("WView/State");
// Each selection change restarts this wait, so sweeping over many rows computes their actions
// once, 400 ms after the last change. Code that needs the actions at once calls
// updateSelectionActions itself.
constexpr int SELECTION_WAIT_MS = 400;
constexpr int FIRST_COLUMN_CHARACTERS = 50;
constexpr int OTHER_COLUMN_CHARACTERS = 14;
const QSize LIST_ICON_SIZE(16, 16);
const QSize SMALL_ICON_SIZE(32, 32);
const QSize LARGE_ICON_SIZE(81, 81);
constexpr int ICON_SPACING = 8;
constexpr int DRAG_WIDTH = 85;
constexpr int DRAG_EXTRA_HEIGHT = 89;
constexpr int DRAG_INSET = 4;
constexpr double DRAG_OPACITY = 0.7;
// What activating a row runs, in order of preference: the first of these that the row offers.
constexpr int ACTIVATION_IDS[] = {USERACTION_VIEWPROFILE, USERACTION_BROWSEFOLDERS, SHAREDITEMACTION_BROWSE,
                                  SHAREDITEMACTION_STARTDOWNLOAD, ITEMACTION_OPEN};

QSettings* settings()
{
    return App->network->GetSettings();
}

// Connects a signal of the prompt to a slot of that name of the model, when the model has one.
void connectToSlot(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    // Both sides are looked up by signature text, so the strings must be in normalized form,
    // without spaces or argument names. When either lookup gives -1 nothing is connected, which is
    // how a model without that slot is passed over.
    const QMetaObject* senderMeta = sender->metaObject();
    const QMetaObject* receiverMeta = receiver->metaObject();
    const int signalIndex = senderMeta->indexOfSignal(signal);
    const int slotIndex = receiverMeta->indexOfSlot(slot);
    if (signalIndex >= 0 && slotIndex >= 0)
        QObject::connect(sender, senderMeta->method(signalIndex), receiver, receiverMeta->method(slotIndex));
}
} // namespace

WView::WView(QWidget* parent)
    : QWidget(parent)
    , m_modes(new QActionGroup(this))
    , m_modeMenu(new QMenu(tr("Display"), this))
    , m_listIconSize(LIST_ICON_SIZE)
{
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(SELECTION_WAIT_MS);
    connect(&m_selectionTimer, &QTimer::timeout, this, &WView::updateSelectionActions);
    m_fitTimer.setSingleShot(true);
    // An interval of zero fires when control is back in the event loop, so a burst of row signals
    // leads to one fitting.
    m_fitTimer.setInterval(0);
    connect(&m_fitTimer, &QTimer::timeout, this, &WView::fitColumns);

    m_modes->setExclusive(true);
    for (const auto& [text, mode] : {std::pair{tr("Large icons"), int(LargeIcons)},
                                     {tr("Small icons"), int(SmallIcons)},
                                     {tr("List"), int(List)},
                                     {tr("Details"), int(Details)}}) {
        QAction* action = m_modes->addAction(text);
        action->setCheckable(true);
        action->setData(mode);
        m_modeMenu->addAction(action);
    }
    // The group's triggered signal comes from the user choosing an entry, not from setChecked, so
    // setViewMode can tick the current entry without calling itself again.
    connect(m_modes, &QActionGroup::triggered, this, &WView::changeViewMode);
    m_modeMenu->addSeparator();

    utils::initResources();
    m_display = new QAction(QIcon(QStringLiteral(":/actions/display")), tr("Display"), this);
    m_display->setIconVisibleInMenu(false);
    m_display->setMenu(m_modeMenu);
    // Triggering the action itself, rather than an entry of its menu, steps to the next mode.
    connect(m_display, &QAction::triggered, this, &WView::setNextViewMode);
}

WView::~WView()
{
    // The page that holds the view is being destroyed around it: dropping the model tells no one
    // that the selection's actions are gone.
    const QSignalBlocker blocker(this);
    setModel(nullptr, nullptr);
}

KItemModel* WView::model() const
{
    return m_model;
}

void WView::setModel(KItemModel* model, QStyledItemDelegate* delegate)
{
    // Passing the current model again changes nothing: the view, the mode and the present delegate
    // stay, and the delegate argument is not taken over.
    if (model == m_model)
        return;
    // Read before the teardown, which hides the focused inner view and clears m_view; the focus is
    // handed to the new inner view at the end.
    const bool hadFocus = m_view && m_view->hasFocus();
    tearDownView();
    if (m_model) {
        // The old model lives on until the event loop deletes it. Without this its late signals
        // would open prompts or move the selection in the view of its successor.
        disconnect(m_model, nullptr, this, nullptr);
        m_model->deleteLater();
    }
    if (m_delegate)
        m_delegate->deleteLater();
    m_model = model;
    m_delegate = nullptr;
    if (!model) {
        // With no view left the selection counts as empty, so the previous actions are removed and
        // actionsChanged is emitted if there were some.
        updateSelectionActions();
        return;
    }

    model->setParent(this);
    m_delegate = delegate;
    if (delegate)
        delegate->setParent(this);
    connect(model, &KItemModel::passwordRequested, this, &WView::requestPassword);
    connect(model, &KItemModel::selectRequested, this, &WView::selectName);
    // Shared items, listed or found by a search, open their dialogs over the view showing them.
    if (auto* shared = qobject_cast<KAbstractSharedItemModel*>(model)) {
        connect(shared, &KAbstractSharedItemModel::customizeRequested, this, &WView::customizeItems);
        connect(shared, &KAbstractSharedItemModel::editSharedFolderRequested, this, &WView::editSharedFolder);
        connect(shared, &KAbstractSharedItemModel::uploadPasswordRequested, this, &WView::requestUploadPassword);
        connect(shared, &KAbstractSharedItemModel::uploadRefused, this, &WView::reportFailure);
        connect(shared, &KAbstractSharedItemModel::pictureNotStored, this, &WView::reportFailure);
    }
    // A change in a row's data can change what may be done with it, so the actions are recomputed
    // even though the selection stays the same.
    connect(model, &QAbstractItemModel::dataChanged, this, &WView::updateSelectionActions);
    // Zero gets past the same-mode check in setViewMode, which would otherwise return without
    // building a view, and it picks the mode stored for this model's columns.
    setViewMode(0);
    if (hadFocus && m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

// The old children go after the running call chain: a model's own slot (an action, a cdRoot)
// may be what asked for a new model, and its view is an argument further up the stack.
void WView::tearDownView()
{
    // The proxy must not keep pointing at the inner view that is about to go; setViewMode sets it
    // again for the new one.
    setFocusProxy(nullptr);
    if (m_view && m_view->selectionModel())
        disconnect(m_view->selectionModel(), nullptr, &m_selectionTimer, nullptr);
    // The sort bar of the list modes is a child of its own; the tree's header goes with the tree.
    QWidget* bar = m_header && m_header->parentWidget() == this ? m_header : nullptr;
    for (QWidget* child : {static_cast<QWidget*>(m_details), bar, static_cast<QWidget*>(m_view)}) {
        if (!child)
            continue;
        // Deletion is deferred, so the old child would stay visible over its replacement until
        // then.
        child->hide();
        disconnect(child, nullptr, this, nullptr);
        child->deleteLater();
    }
    m_details = nullptr;
    m_header = nullptr;
    // The proxy is a child of the inner view and is deleted along with it, so clearing the pointer
    // is enough.
    m_proxy = nullptr;
    m_view = nullptr;
}

QString WView::shownColumnsSignature() const
{
    // One digit per column, 1 for a column with a title. Four columns of which the third has no
    // title give "1101", so the mode is stored under "WView/Mode1101" and shared by the models
    // with that pattern.
    QString signature;
    for (int column = 0; column < m_model->columnCount(); ++column)
        signature += m_model->headerData(column, Qt::Horizontal).toString().isEmpty() ? u'0' : u'1';
    return signature;
}

QString WView::hiddenSectionsSignature() const
{
    // The digits have the opposite sense to those of shownColumnsSignature: 1 marks a hidden
    // section. The four columns with an untitled third give "0010" here, and the layout key
    // "WView/State0010".
    QString signature;
    for (int section = 0; section < m_header->count(); ++section)
        signature += m_header->isSectionHidden(section) ? u'1' : u'0';
    return signature;
}

void WView::setViewMode(int mode)
{
    // Choosing the present mode again does nothing, while 0 rebuilds in every case, as a new model
    // needs.
    if (mode == m_mode && mode != 0)
        return;
    tearDownView();
    if (m_model) {
        // An explicit mode is written under the key of the column pattern, 0 is replaced by the
        // mode read from it. Without a model there is no pattern, so the mode is neither stored
        // nor read, and the next setModel replaces it.
        const QString key = MODE_KEY + shownColumnsSignature();
        if (mode != 0)
            settings()->setValue(key, mode);
        else
            mode = settings()->value(key, int(LargeIcons)).toInt();
    }
    m_mode = mode;
    if (!m_model)
        return;
    m_view = buildView(mode);
    for (QAction* action : m_modes->actions())
        action->setChecked(action->data().toInt() == mode);
    // A mode outside 1 to 4, which may also come from the settings, leaves the inner view, proxy,
    // header and details all null. The other methods test for that before using them.
    if (!m_view)
        return;

    // Sorting stays dynamic whether or not a filter is set, so that rows arriving after a reset
    // take their sorted place too.
    m_proxy = new QSortFilterProxyModel(m_view);
    m_proxy->setFilterRole(ITEMROLE_FILTER);
    m_proxy->setFilterRegularExpression(m_filter);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSortRole(ITEMROLE_SORTKEY);
    m_proxy->setSortLocaleAware(true);
    // The source is set before modelReset is connected below. Setting it resets the proxy, and
    // updateSections would then run while m_header is still null.
    m_proxy->setSourceModel(m_model);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &WView::updateSections);
    // Rows coming, going or changing may need other widths while the first layout lasts; fitted
    // once per pass of the event loop.
    for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_proxy, change, &m_fitTimer, qOverload<>(&QTimer::start));
    // These go on arriving after the user has arranged the columns; fitColumns then returns at
    // once because m_fitColumns is false.
    connect(m_proxy, &QAbstractItemModel::dataChanged, &m_fitTimer, qOverload<>(&QTimer::start));
    connect(m_proxy, &QAbstractItemModel::layoutChanged, &m_fitTimer, qOverload<>(&QTimer::start));

    m_view->setModel(m_proxy);
    m_view->setFrameStyle(0);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Turns a right click into customContextMenuRequested, with a position in viewport
    // coordinates, as callContextMenu expects.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragDrop);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WView::callContextMenu);
    // The action runs once the activating event has been handled.
    connect(m_view, &QAbstractItemView::activated, this, &WView::activateSelection, Qt::QueuedConnection);
    // The selection model is created by the setModel call above, so this connection has to come
    // after it, as does handing the selection model to the sort bar.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, &m_selectionTimer,
            qOverload<>(&QTimer::start));
    if (m_delegate)
        m_view->setItemDelegate(m_delegate);
    // The page names the view for screen readers; the inner view is what takes the focus.
    m_view->setAccessibleName(accessibleName());

    if (auto* tree = qobject_cast<QTreeView*>(m_view)) {
        m_header = tree->header();
    } else {
        // The list modes have no header of their own, so a separate bar over the same proxy
        // carries the sections, the sort indicator and the stored layout. Its indicator sorts
        // through sortModel, whereas the tree sorts by itself once sorting is enabled.
        m_header = new WHeaderView(Qt::Horizontal, this);
        m_header->setModel(m_proxy);
        m_header->setSelectionModel(m_view->selectionModel());
        m_header->setFixedHeight(m_header->sizeHint().height());
        connect(m_header, &QHeaderView::sortIndicatorChanged, this, &WView::sortModel);
    }
    m_header->setSortIndicatorShown(true);
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    if (auto* tree = qobject_cast<QTreeView*>(m_view))
        tree->setSortingEnabled(true);
    // Needs both the proxy and the header in place, since it hides sections by the proxy's titles
    // and then restores the stored layout.
    updateSections();

    // Must exist before layoutChildren runs, which reads its size hint as soon as m_view is set.
    m_details = new WItemDetails(m_view, this);
    updateSelectionActions();
    setFocusProxy(m_view);
    layoutChildren();
    // Children created under a parent that is already visible stay hidden until they are shown
    // explicitly. The tree shows its own header; the sort bar needs its own call.
    m_view->show();
    if (mode != Details)
        m_header->show();
}

QAbstractItemView* WView::buildView(int mode)
{
    if (mode == Details) {
        auto* tree = new WTreeView(this);
        tree->setHeader(new WHeaderView(Qt::Horizontal, tree));
        tree->setRootIsDecorated(false);
        tree->setIconSize(m_listIconSize);
        return tree;
    }
    // Details has been handled above, so this lets 2, 3 and 4 through and rejects 0, negative and
    // larger values.
    if (mode < Details || mode > LargeIcons)
        return nullptr;
    auto* list = new WListView(this);
    list->setSelectionRectVisible(true);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    if (mode == List) {
        list->setViewMode(QListView::ListMode);
        list->setFlow(QListView::TopToBottom);
        list->setIconSize(m_listIconSize);
        return list;
    }
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    // The list lays out all items with one common size, which spares measuring every row but
    // relies on the delegate giving the same size hint for each of them.
    list->setUniformItemSizes(true);
    list->setSpacing(ICON_SPACING);
    list->setIconSize(mode == SmallIcons ? SMALL_ICON_SIZE : LARGE_ICON_SIZE);
    return list;
}

void WView::setListIconSize(const QSize& size)
{
    m_listIconSize = size;
}

void WView::setFilterRegExp(const QRegularExpression& expression)
{
    // Kept here as well as in the proxy, because every rebuild creates a new proxy that takes its
    // filter from this member.
    m_filter = expression;
    if (m_proxy)
        m_proxy->setFilterRegularExpression(expression);
}

void WView::connectHeaderToSaving(bool connected)
{
    if (connected) {
        connect(m_header, &QHeaderView::sectionMoved, this, &WView::saveState);
        connect(m_header, &QHeaderView::sectionResized, this, &WView::saveState);
        connect(m_header, &QHeaderView::sortIndicatorChanged, this, &WView::saveState);
    } else {
        disconnect(m_header, &QHeaderView::sectionMoved, this, &WView::saveState);
        disconnect(m_header, &QHeaderView::sectionResized, this, &WView::saveState);
        disconnect(m_header, &QHeaderView::sortIndicatorChanged, this, &WView::saveState);
    }
}

void WView::updateSections()
{
    if (!m_view)
        return;
    // Nothing is saved while the stored layout is being put back.
    connectHeaderToSaving(false);
    // A column without a title is one the model does not want shown. Hiding comes before
    // restoreState because the hidden pattern is part of the key the layout is read from.
    for (int column = 0; column < m_proxy->columnCount(); ++column)
        m_header->setSectionHidden(column, m_proxy->headerData(column, Qt::Horizontal).toString().isEmpty());
    restoreState();
    connectHeaderToSaving(true);
}

void WView::saveState()
{
    // Widths set by fitColumns are not the user's choice, so they are not stored and do not end
    // the fitting.
    if (!m_header || m_fittingColumns)
        return;
    // Any stored change, a new sort column included, ends the automatic fitting until restoreState
    // finds no layout again.
    m_fitColumns = false;
    settings()->setValue(STATE_KEY + hiddenSectionsSignature(), m_header->saveState());
}

void WView::restoreState()
{
    if (!m_header)
        return;
    const QByteArray state = settings()->value(STATE_KEY + hiddenSectionsSignature()).toByteArray();
    // A key never written gives an empty array, which the header refuses; that refusal is what
    // turns automatic fitting on.
    m_fitColumns = !m_header->restoreState(state);
    if (!m_fitColumns) {
        // A restored header does not announce its sort column: sort by it now.
        m_proxy->sort(m_header->sortIndicatorSection(), m_header->sortIndicatorOrder());
    } else {
        m_header->setSortIndicator(0, Qt::AscendingOrder);
        fitColumns();
    }
    // Set after restoring, since a saved header state brings its own stretch, alignment and resize
    // modes, which would override these.
    m_header->setStretchLastSection(false);
    m_header->setTextElideMode(Qt::ElideRight);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
}

// The first layout, until the user sizes or moves a column: the name column 50 characters wide,
// the short columns (sizes, kinds, dates, places) their whole title and what their rows hold in the
// language in use (14 characters while no row tells).
void WView::fitColumns()
{
    if (!m_fitColumns || !m_header)
        return;
    // resizeSection emits sectionResized, which is connected to saveState outside updateSections.
    // The flag makes saveState ignore it and is reset on leaving the method.
    const QScopedValueRollback fitting(m_fittingColumns, true);
    const int character = fontMetrics().averageCharWidth();
    // The rows' own widths are known where the rows are drawn in columns.
    const bool rows = m_mode == Details && m_proxy->rowCount() > 0;
    for (int column = 1; column < m_header->count(); ++column) {
        if (m_header->isSectionHidden(column))
            continue;
        // With characters 7 pixels wide and a title needing 60, a column without measured rows
        // gets max(14 * 7, 60) = 98. In Details with rows needing 70 it gets max(60, 70) = 70, so
        // known content may make it narrower than the default. The name column is 50 * 7 = 350
        // either way.
        const int needed = std::max(m_header->sectionSizeHint(column), rows ? m_view->sizeHintForColumn(column) : 0);
        m_header->resizeSection(column, rows ? needed : std::max(OTHER_COLUMN_CHARACTERS * character, needed));
    }
    m_header->resizeSection(0, FIRST_COLUMN_CHARACTERS * character);
}

void WView::changeViewMode(QAction* action)
{
    setViewMode(action->data().toInt());
}

void WView::setNextViewMode()
{
    const int next = m_mode + 1;
    // Goes round from 1 to 4 and back: 4 gives 5, which becomes Details, and the unset mode 0
    // gives 1.
    setViewMode(next >= 5 ? int(Details) : std::max(next, int(Details)));
}

void WView::sortModel(int col, Qt::SortOrder order)
{
    if (m_proxy)
        m_proxy->sort(col, order);
}

void WView::changeSortColumn(QAction* action)
{
    // Moving the indicator is enough: its change signal does the sorting and, through saveState,
    // stores the choice. The direction stays as it was.
    if (m_header)
        m_header->setSortIndicator(action->data().toInt(), m_header->sortIndicatorOrder());
}

void WView::changeSortOrder(QAction* action)
{
    if (m_header)
        m_header->setSortIndicator(m_header->sortIndicatorSection(),
                                   action->data().toInt() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QModelIndexList WView::selectedRows() const
{
    // One index of column 0 per selected row, belonging to the proxy. They are handed to the
    // model's action methods as they are, and their row numbers follow the sorted and filtered
    // order.
    return m_view ? m_view->selectionModel()->selectedRows(0) : QModelIndexList();
}

void WView::updateSelectionActions()
{
    const QList<QAction*> actions = m_model ? m_model->actionsForIndexes(selectedRows()) : QList<QAction*>();
    // An unchanged list returns early, so actionsChanged is emitted for real changes and listeners
    // do not rebuild for nothing.
    if (actions == m_selectionActions)
        return;
    for (QAction* action : std::as_const(m_selectionActions))
        removeAction(action);
    m_selectionActions = actions;
    // Their shortcuts work while the focus is inside the view.
    addActions(actions);
    emit actionsChanged();
}

QList<QAction*> WView::actionsEnabled() const
{
    if (!m_model)
        return {};
    // Computed from the present selection instead of m_selectionActions, which may lag behind by
    // the selection wait.
    return m_model->actions() + m_model->actionsForIndexes(selectedRows());
}

QAction* WView::addViewAction(const QString& text)
{
    // The menu belongs to the whole view and survives changes of mode and model, so an entry needs
    // adding just once.
    return m_modeMenu->addAction(text);
}

void WView::showEvent(QShowEvent* event)
{
    // Only a view on screen acts on the application's actions.
    connect(App->actions, &KActionList::actionTriggered, this, &WView::execAction, Qt::UniqueConnection);
    QWidget::showEvent(event);
}

void WView::hideEvent(QHideEvent* event)
{
    // The action list is shared by the application, so a hidden view left connected would run the
    // same action on its own selection as well.
    disconnect(App->actions, &KActionList::actionTriggered, this, &WView::execAction);
    QWidget::hideEvent(event);
}

void WView::execAction(int id)
{
    if (m_view && m_model)
        m_model->doAction(id, selectedRows(), m_view);
}

QAction* WView::activationAction() const
{
    for (const int id : ACTIVATION_IDS) {
        // The match is by pointer: a selection offers an activation id only if its list holds the
        // very action object that the application's list returns for that id.
        QAction* action = App->actions->action(id);
        if (m_selectionActions.contains(action))
            return action;
    }
    return nullptr;
}

void WView::activateSelection()
{
    // Activation opens one thing; with several rows selected, or none by the time the queued call
    // arrives, nothing runs.
    if (selectedRows().size() != 1)
        return;
    // A double click selects and activates in quick succession, before the selection timer has
    // fired, so the actions are brought up to date first.
    updateSelectionActions();
    if (QAction* action = activationAction())
        execAction(action->data().toInt());
}

void WView::selectName(const QString& name)
{
    if (!m_proxy || m_proxy->rowCount() == 0)
        return;
    // Compares the whole name without regard to case and stops at the first hit. The search runs
    // over the proxy, so a row hidden by the filter is not found and the current row stays.
    const QModelIndexList hits = m_proxy->match(m_proxy->index(0, 0), ITEMROLE_NAME, name, 1, Qt::MatchFixedString);
    if (!hits.isEmpty())
        m_view->setCurrentIndex(hits.first());
}

void WView::requestPassword(const QString& sharedpath, int trycount)
{
    // One password prompt at a time: while one is still a child of the view, further requests are
    // dropped.
    if (findChild<WRequestPassword*>())
        return;
    WRequestPassword* prompt = WRequestPassword::requestPassword(sharedpath, trycount, this);
    // Only the shared-item models take a password; with others the answer goes nowhere.
    connectToSlot(prompt, "passwordAccepted(QString,QString,qint32)", m_model, "setPassword(QString,QString,qint32)");
    connectToSlot(prompt, "passwordRejected(QString)", m_model, "cdRoot()");
}

void WView::customizeItems(const QList<KSharedItem*>& items)
{
    if (!items.isEmpty())
        WSharedItemEdit::editSharedItems(items, this);
}

void WView::editSharedFolder(KSharedItem* item)
{
    // An item of another kind, or null, fails the cast and opens no dialog.
    if (auto* folder = qobject_cast<KSharedFolderMe*>(item))
        WSharedFolderEdit::editSharedFolder(folder, this);
}

void WView::requestUploadPassword(const QList<std::pair<QString, QString>>& files, const QString& destination)
{
    auto* shared = qobject_cast<KAbstractSharedItemModel*>(m_model);
    if (!shared)
        return;
    // The model serves as the receiver of the connection below, so an answer given after the model
    // has been deleted reaches nobody instead of a dangling pointer.
    WRequestPassword* prompt = WRequestPassword::requestPassword(files, destination, 0, this);
    // Nothing goes before the user confirms; a cancelled prompt uploads nothing.
    connect(prompt,
            qOverload<const QList<TRequestPasswordFile>&, const QString&, const QString&, qint32>(
                &WRequestPassword::passwordAccepted),
            shared, [shared](const QList<TRequestPasswordFile>& accepted, const QString& path, const QString& password) {
                shared->uploadItems(accepted, path, password);
            });
}

// Told in a box over the view, as a folder refused for sharing is told; the box waits for no answer.
void WView::reportFailure(const QString& reason)
{
    auto* box = new QMessageBox(QMessageBox::Critical, KAbstractSharedItemModel::tr("${FULLPRODUCTNAME}"), reason,
                                QMessageBox::Ok, this);
    // open() returns at once, so the box has to outlive this method and deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void WView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void WView::layoutChildren()
{
    // Resize events also arrive while there is no model, when the panel and header are null too.
    if (!m_view)
        return;
    const int w = width();
    const int h = height();
    int panel = m_details->sizeHint().height();
    // The panel appears while it takes less than a third of the height: one of 100 pixels shows at
    // a height of 301 and is hidden at 300. Hidden, it counts as 0, so the view gets its space.
    if (3 * panel < h) {
        m_details->setGeometry(0, h - panel, w, panel);
        m_details->show();
    } else {
        m_details->hide();
        panel = 0;
    }
    // In Details the header lies inside the tree, which places it itself; the list modes need room
    // for the separate bar above the list.
    if (m_mode == Details) {
        m_view->setGeometry(0, 0, w, h - panel);
        return;
    }
    const int bar = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, w, bar);
    m_view->setGeometry(0, bar, w, h - panel - bar);
}

QMenu* WView::sortMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Sort by"), parent);
    auto* columns = new QActionGroup(menu);
    for (int section = 0; section < m_header->count(); ++section) {
        const QString text = m_proxy->headerData(section, Qt::Horizontal).toString();
        // Untitled columns are hidden in the header and would make empty entries, so they are left
        // out. The entry keeps its section number as data, as positions in the menu may differ
        // from it.
        if (text.isEmpty())
            continue;
        QAction* entry = columns->addAction(text);
        entry->setCheckable(true);
        entry->setData(section);
        entry->setChecked(section == m_header->sortIndicatorSection());
    }
    menu->addActions(columns->actions());
    connect(columns, &QActionGroup::triggered, this, &WView::changeSortColumn);
    menu->addSeparator();
    auto* orders = new QActionGroup(menu);
    for (const auto& [text, order] : {std::pair{tr("Ascending order"), Qt::AscendingOrder},
                                      {tr("Descending order"), Qt::DescendingOrder}}) {
        QAction* entry = orders->addAction(text);
        entry->setCheckable(true);
        entry->setData(order == Qt::AscendingOrder ? 0 : 1);
        entry->setChecked(m_header->sortIndicatorOrder() == order);
    }
    menu->addActions(orders->actions());
    connect(orders, &QActionGroup::triggered, this, &WView::changeSortOrder);
    return menu;
}

void WView::callContextMenu(const QPoint& pos)
{
    if (!m_view)
        return;
    // The row under the pointer becomes current and selected as a left press would make it: a
    // right click on an unselected row selects it, inside a selection keeps the selection. No
    // release follows, which would start renaming a selected row.
    QWidget* viewport = m_view->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(pos));
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                     QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(viewport, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(viewport, &press);
    if (m_details)
        m_details->updateDetailsFromView();

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_view->selectionModel()->hasSelection()) {
        // The press sent above may just have changed the selection, and its timer has not fired
        // yet.
        updateSelectionActions();
        menu->addActions(m_selectionActions);
        menu->addSeparator();
        menu->addAction(tr("Copy address"), this, &WView::copySelectionToClipboard);
        const QModelIndexList rows = selectedRows();
        if (rows.size() == 1 && rows.first().data(ITEMROLE_CANSETPICTURE).toBool() && WLabelMovie::clipboardOffersImage())
            menu->addAction(tr("Paste image"), this, &WView::pasteImageFromClipboard);
        // The entry marked as default is the one that activating the row would run; null, when
        // there is none, marks no entry.
        menu->setDefaultAction(activationAction());
    } else {
        // The mode menu stays owned by the view and is reused for every context menu, while the
        // sort menu is made anew as a child of this one and goes with it.
        menu->addMenu(m_modeMenu);
        menu->addMenu(sortMenu(menu));
        menu->addSeparator();
        menu->addActions(m_model->actions());
    }
    // popup() returns while the menu is still open, which is why the menu is on the heap and
    // deletes itself on closing.
    menu->popup(viewport->mapToGlobal(pos));
}

void WView::copySelectionToClipboard()
{
    if (!m_view)
        return;
    QList<QUrl> urls;
    QString text;
    for (const QModelIndex& row : selectedRows()) {
        const QUrl address = row.data(ITEMROLE_LINK).toUrl();
        if (address.isEmpty())
            continue;
        urls << address;
        text += address.toString() + QStringLiteral("\r\n");
    }
    // When no selected row has a link, the clipboard keeps its former content.
    if (urls.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(text);
    // The clipboard takes ownership of the data, which holds both the list of addresses and a text
    // with one address per line.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void WView::pasteImageFromClipboard()
{
    const QModelIndexList rows = selectedRows();
    // Checked again because the menu does not block, so the selection may have changed since the
    // entry was offered.
    if (rows.size() != 1)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return;
    if (data->hasImage()) {
        // The row index is the proxy's, so the picture goes through the proxy, which maps it to
        // the model's row.
        m_proxy->setData(rows.first(), data->imageData(), ITEMROLE_PICTURE);
        return;
    }
    if (data->urls().size() != 1)
        return;
    // Override cursors are stacked, so each one set needs a restore; no return may come between
    // this line and the last one of the method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = WLabelMovie::readImageFile(data->urls().first().toLocalFile());
    if (!image.isNull())
        m_proxy->setData(rows.first(), image, ITEMROLE_PICTURE);
    QApplication::restoreOverrideCursor();
}

void WView::reportIllegalSelection()
{
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The address is made of other people's names: the translator's link builder encodes it
    // whole into the page key, where it cannot change the link's path, query or fragment.
    QString key = QStringLiteral("illegal!") + rows.first().data(ITEMROLE_LINK).toUrl().toString();
    // Just the first row's address is passed on; the suffix tells that more were selected, as in
    // "illegal!<address>!...".
    if (rows.size() > 1)
        key += QStringLiteral("!...");
    QDesktopServices::openUrl(QUrl(KTranslator::url(key)));
}

QPixmap WView::dragPixmapFromIndexes(const QModelIndexList& indexes, QAbstractItemView* view)
{
    if (indexes.isEmpty())
        return QPixmap();
    QList<QPair<int, QModelIndex>> rows;
    for (const QModelIndex& index : indexes) {
        // A selected row contributes one index per column, so rows are counted by row number and
        // parent: 2 rows of 4 columns arrive as 8 indexes and give "2 users".
        const QPair<int, QModelIndex> row(index.row(), index.parent());
        if (!rows.contains(row))
            rows << row;
    }
    QPixmap picture;
    QString caption;
    if (rows.size() == 1) {
        picture = indexes.first().data(ITEMROLE_PICTURE).value<QPixmap>();
        caption = indexes.first().data(Qt::DisplayRole).toString();
    } else {
        // The method is static and may be called without a WView having been constructed, whose
        // constructor otherwise loads the resources.
        utils::initResources();
        picture = QPixmap(QStringLiteral(":/largeicons/users"));
        caption = tr("%1 users").arg(rows.size());
    }
    caption = view->fontMetrics().elidedText(caption, Qt::ElideRight, DRAG_WIDTH - 2 * DRAG_INSET);

    const qreal ratio = view->devicePixelRatioF();
    const QSize size(DRAG_WIDTH, view->fontMetrics().lineSpacing() + DRAG_EXTRA_HEIGHT);
    // The buffer is in device pixels while the painting below uses logical ones. With a line
    // spacing of 15 the size is 85 by 104, and at a ratio of 2 the buffer holds 170 by 208.
    QPixmap drag(size * ratio);
    drag.setDevicePixelRatio(ratio);
    drag.fill(Qt::transparent);
    QPainter painter(&drag);
    painter.setOpacity(DRAG_OPACITY);
    QStyleOption option;
    option.initFrom(view);
    option.rect = QRect(QPoint(0, 0), size);
    // Draws the background as that of a selected row whatever the view's state; the result then
    // decides which palette colour keeps the caption readable.
    option.state |= QStyle::State_Selected;
    const bool highlighted = KStyle::drawBackground(&painter, &option);
    const int pictureWidth = int(picture.deviceIndependentSize().width());
    // Centres the picture by its logical width: one 81 wide starts at 42 - 40 = 2. A missing
    // picture has width 0 and draws nothing.
    painter.drawPixmap(DRAG_WIDTH / 2 - pictureWidth / 2, DRAG_INSET, picture);
    painter.setOpacity(1.0);
    painter.setFont(view->font());
    painter.setPen(view->palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(option.rect.adjusted(DRAG_INSET, DRAG_INSET, -DRAG_INSET, -DRAG_INSET),
                     Qt::AlignHCenter | Qt::AlignBottom, caption);
    return drag;
}
