/*
 * Shows the session's transfers in a tree, through a proxy that sorts and filters the model, with
 * a toolbar whose last part follows the selection. A selection change starts a short timer, after
 * which updateSelectionActions asks the model for the fitting actions and puts them on the bar.
 * Triggered actions come back as ids from the program's shared action list to execAction, but just
 * while the page is shown. The filter and the header's layout are read from the session's settings
 * at construction and written at each change by the user. App->network must exist when the page is
 * built.
 */
#include "views/WTraffics.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "KActionList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItemDelegate.h"
#include "KTrafficItemModel.h"
#include "KTrafficItem.h"
#include "KTrafficItemProxyModel.h"
#include "KTranslator.h"
#include "views/WHeaderView.h"
#include "views/WItemDetails.h"
#include "views/WToolBar.h"
#include "views/WTreeView.h"

namespace {
const QString TRAFFICS_STATE_KEY = QStringLiteral("WTrafficsState");
const QString FILTER_KEY = QStringLiteral("WTrafficsFilter");
// The proxy's filter string of each entry of the Display menu, in menu order.
const QString FILTERS[] = {QString(), QStringLiteral("B"), QStringLiteral("Q")};
// The width of the first column, in average characters of the page's font.
constexpr int FIRST_COLUMN_CHARS = 50;

// Null without a network. The callers check for it: they then restore defaults and store nothing.
QSettings* trafficsSettings()
{
    return App->network ? App->network->GetSettings() : nullptr;
}
} // namespace

WTraffics::WTraffics(QWidget* parent)
    : WPageTab(parent)
    , m_traffic(App->network->networkTraffic())
    , m_actionsTimer(new QTimer(this))
    , m_toolBar(new WToolBar(this))
    , m_filters(new QActionGroup(this))
{
    // Each start begins the wait anew, so a burst of selection changes leads to one update once it
    // has been quiet for ACTIONS_DELAY_MS.
    m_actionsTimer->setSingleShot(true);
    m_actionsTimer->setInterval(ACTIONS_DELAY_MS);
    connect(m_actionsTimer, &QTimer::timeout, this, [this] { updateSelectionActions(); });

    auto* filterMenu = new QMenu(this);
    const QString texts[] = {tr("Display all transfers"), tr("Display only in progress or completed transfers"),
                             tr("Display only in progress, queued or completed transfers")};
    // The number stored in each entry is its index in FILTERS, so the texts and that array must
    // keep the same order.
    for (int i = 0; i < int(std::size(texts)); ++i) {
        QAction* entry = filterMenu->addAction(texts[i]);
        entry->setCheckable(true);
        entry->setData(i);
        m_filters->addAction(entry);
    }
    m_filters->setExclusive(true);
    connect(m_filters, &QActionGroup::triggered, this, &WTraffics::changeFilter);
    m_display = new QAction(QIcon(QStringLiteral(":/actions/display")), tr("Display"), this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setIconVisibleInMenu(false);
    m_display->setMenu(filterMenu);
    // Triggering the action itself steps to the next filter, while its menu picks one directly.
    connect(m_display, &QAction::triggered, this, &WTraffics::setNextFilter);
    auto* deleteUnused = new QAction(QIcon(QStringLiteral(":/actions/deleteunused")), QString(), this);
    deleteUnused->setObjectName(QStringLiteral("deleteUnused"));
    deleteUnused->setToolTip(tr("Delete completed transfers"));
    connect(deleteUnused, &QAction::triggered, this, &WTraffics::deleteUnusedTraffics);
    m_toolBar->addAction(m_display);
    m_toolBar->addAction(deleteUnused);
    // "Cancel all shutdowns" is left out: the computer cannot be shut down from here, so no
    // transfer is ever marked for it (see KTrafficItemModel).
    m_separator = m_toolBar->addSeparator();

    m_model = new KTrafficItemModel(m_traffic, this);
    connect(m_model, &KItemModel::pathRequested, this, &WPageTab::pathRequested);
    connect(m_model, &KItemModel::actionsChanged, this, &WTraffics::updateSelectionActions);
    m_proxy = new KTrafficItemProxyModel(this);
    // Sorting and filtering use roles of their own, so the order does not depend on how a cell's
    // text is formatted.
    m_proxy->setSortRole(ITEMROLE_SORTKEY);
    m_proxy->setSortLocaleAware(true);
    m_proxy->setFilterRole(ITEMROLE_FILTER);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    m_proxy->sort(0, Qt::AscendingOrder);

    m_view = new WTreeView(this);
    m_view->setObjectName(QStringLiteral("trafficsView"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // This spares the view measuring each row, and holds as long as the delegate gives all rows
    // the same height.
    m_view->setUniformRowHeights(true);
    auto* header = new WHeaderView(Qt::Horizontal, m_view);
    m_view->setHeader(header);
    m_view->setModel(m_proxy);
    // From here on a change of the header's sort indicator sorts the proxy. The next line relies
    // on it, and so do changeSortOrder and changeSortColumn.
    m_view->setSortingEnabled(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    m_view->setItemDelegate(new KTrafficItemDelegate(m_view));
    // No transfer can be marked to shut the computer down (see KTrafficItemModel): a column that
    // would always be empty only takes the others' room.
    m_view->setColumnHidden(KTrafficItemModel::SHUTDOWN, true);
    // This must follow setModel, which gives the view a new selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &WTraffics::onSelectionChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WTraffics::callContextMenu);
    // Activation runs after the click that caused it has been handled in full.
    connect(m_view, &QAbstractItemView::activated, this, &WTraffics::activateSelection, Qt::QueuedConnection);
    connect(header, &QHeaderView::sectionMoved, this, &WTraffics::onSectionsChanged);
    connect(header, &QHeaderView::sectionResized, this, &WTraffics::onSectionsChanged);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &WTraffics::saveState);
    // Top-level rows run across all columns and start open, so the rows under them can be seen at
    // once.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        m_view->setFirstColumnSpanned(row, QModelIndex(), true);
        m_view->expand(m_proxy->index(row, 0));
    }

    m_details = new WItemDetails(m_view, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view);
    layout->addWidget(m_details);
    // The header needs its sections, hence the model, before a stored layout can be applied to it.
    restoreState();
    // Called directly, so the bar has its actions from the start without waiting for the timer.
    updateSelectionActions();
}

void WTraffics::restoreState()
{
    QSettings* store = trafficsSettings();
    const QString filter = store ? store->value(FILTER_KEY).toString() : QString();
    // The filter is set before the header is restored. Restoring the header can emit signals that
    // run saveState, which writes the proxy's filter as it is at that moment, so the other order
    // could overwrite the stored one.
    m_proxy->setFilterFixedString(filter);
    const QList<QAction*> entries = filterActions();
    // "B" checks entry 1, "Q" entry 2, and anything else entry 0. Since setChecked does not emit
    // triggered, changeFilter does not run here.
    entries.at(filter == FILTERS[1] ? 1 : filter == FILTERS[2] ? 2 : 0)->setChecked(true);
    QHeaderView* header = m_view->header();
    const QByteArray state = store ? store->value(TRAFFICS_STATE_KEY).toByteArray() : QByteArray();
    if (!state.isEmpty() && header->restoreState(state)) {
        // The stored state also carries hidden sections, resize modes and alignment, so the page's
        // own choices are made again on top of it.
        header->setSectionHidden(KTrafficItemModel::SHUTDOWN, true);
        header->setStretchLastSection(false);
        header->setTextElideMode(Qt::ElideRight);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setSectionResizeMode(QHeaderView::Interactive);
    } else {
        // First use: fitted now, and again with the fonts the page is shown with (fitColumns);
        // nothing is stored until the user changes them.
        m_fitColumns = true;
        fitColumns();
        // The viewport's size changes are watched from here on, so eventFilter can fit the columns
        // again.
        m_view->viewport()->installEventFilter(this);
    }
}

// Tells the user's changes from those of fitColumns, which raises m_fitting. Without that test,
// the first automatic fit would count as a user's change: it would end the fitting and be stored.
void WTraffics::onSectionsChanged()
{
    if (m_fitting)
        return;
    m_fitColumns = false;
    saveState();
}

// Refits while the user has not touched the columns. Afterwards the filter stays installed but
// does nothing, and the event is passed on in either case.
bool WTraffics::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fitColumns && watched == m_view->viewport() && event->type() == QEvent::Resize && m_view->isVisible())
        fitColumns();
    return WPageTab::eventFilter(watched, event);
}

// Gives each visible column the larger of two widths: that of sample values and that of its title.
// Samples are measured instead of the real transfers, so the widths do not depend on what the list
// holds.
void WTraffics::fitColumns()
{
    // 999 MiB and 900 KiB, which is 1,048,449,024 bytes.
    constexpr qint64 LARGE_SIZE = 999 * 1024 * 1024 + 900 * 1024;
    // 99 hours, 59 minutes and 59 seconds, which is 359,999 seconds.
    constexpr int LONGEST_REMAINING = 99 * 3600 + 59 * 60 + 59;
    constexpr int USER_CHARS = 10;
    constexpr int PROGRESS_CHARS = 9;
    QHeaderView* header = m_view->header();
    const QFontMetrics metrics = m_view->fontMetrics();
    const QFontMetrics titles = header->fontMetrics();
    // With a focus margin of 2 and an average character of 7 pixels, this is 2 * (2 + 1) + 7 = 13.
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1)
                         + metrics.averageCharWidth();
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width + cellMargin;
    };
    // A title is shown whole; the sorted column's also leaves room for the sort mark.
    const auto titleWidth = [&](int column) {
        int width = titles.horizontalAdvance(m_proxy->headerData(column, Qt::Horizontal).toString()) + headerMargin;
        if (column == header->sortIndicatorSection())
            width += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + headerMargin;
        return width;
    };
    QStringList states;
    for (int state : {TRAFFICSTATE_COMPLETED, TRAFFICSTATE_QUEUED, TRAFFICSTATE_REQUEST, TRAFFICSTATE_PREPARE,
                      TRAFFICSTATE_UPLOAD, TRAFFICSTATE_DOWNLOAD})
        states << KTrafficItem::stateString(nullptr, state, 0);
    // A paused transfer is an aborted one with its own error code, so its text is not among those
    // of the loop above.
    states << KTrafficItem::stateString(nullptr, TRAFFICSTATE_ABORTED, TRAFFICERROR_PAUSED);
    // One width for each column, in the order of the model's columns. A 0 leaves the width to the
    // title; the first column is set apart at the end.
    const int values[KTrafficItemModel::COLUMN_COUNT] = {
        0,
        widest(states),
        metrics.averageCharWidth() * USER_CHARS + cellMargin,
        widest({KTranslator::trafficSizeString(LARGE_SIZE, LARGE_SIZE)}),
        metrics.averageCharWidth() * PROGRESS_CHARS + cellMargin,
        widest({KTranslator::trafficSpeedString(999.9), KTranslator::trafficSpeedString(-1)}),
        widest({KTranslator::trafficRemainingTimeString(LONGEST_REMAINING)}),
        0,
    };
    // The header emits sectionResized during resizeSection, and onSectionsChanged must ignore it.
    // The flag gets its old value back on leaving the method.
    const QScopedValueRollback fitting(m_fitting, true);
    for (int column = 1; column < KTrafficItemModel::COLUMN_COUNT; ++column) {
        if (!header->isSectionHidden(column))
            header->resizeSection(column, std::max(values[column], titleWidth(column)));
    }
    header->resizeSection(0, fontMetrics().averageCharWidth() * FIRST_COLUMN_CHARS);
}

QList<QAction*> WTraffics::filterActions() const
{
    return m_filters->actions();
}

// Paths have no effect on this page.
void WTraffics::setPath(const QString&, const QVariant&) {}

void WTraffics::changeFilter(QAction* action)
{
    const int entry = action->data().toInt();
    // The check keeps any other number from being used as an index past the end of FILTERS.
    m_proxy->setFilterFixedString(entry == 1 || entry == 2 ? FILTERS[entry] : QString());
    saveState();
}

// Goes round the entries: after entry 2 comes (2 + 1) % 3 = 0. With none checked, indexOf gives -1
// and the first entry is taken. The trigger checks the entry and runs changeFilter, which also
// saves.
void WTraffics::setNextFilter()
{
    const QList<QAction*> entries = filterActions();
    const qsizetype checked = entries.indexOf(m_filters->checkedAction());
    entries.at((checked + 1) % entries.size())->trigger();
}

void WTraffics::saveState()
{
    QSettings* store = trafficsSettings();
    if (!store)
        return;
    store->setValue(TRAFFICS_STATE_KEY, m_view->header()->saveState());
    // The proxy keeps a fixed string as an escaped pattern. "B" and "Q" are unchanged by escaping,
    // so restoreState finds them again; a filter with special characters would come back in
    // another form.
    store->setValue(FILTER_KEY, m_proxy->filterRegularExpression().pattern());
}

// Gives indexes of the source model, since the view's selection holds those of the proxy and the
// model's methods work on its own.
QList<QModelIndex> WTraffics::selectedRows() const
{
    QList<QModelIndex> rows;
    for (const QModelIndex& row : m_view->selectionModel()->selectedRows())
        rows.append(m_proxy->mapToSource(row));
    return rows;
}

// From STATIC_SELECTION selected rows on, the proxy stops sorting by itself; a smaller selection
// turns that on again.
void WTraffics::onSelectionChanged()
{
    m_actionsTimer->start();
    // Rows that move under a large selection while it is acted on would scatter it.
    m_proxy->setDynamicSortFilter(m_view->selectionModel()->selectedRows().size() < STATIC_SELECTION);
}

// A valid index is one of the source model whose actions have changed; it matters here if its row
// is shown and selected. Without an index, the actions are worked out in any case.
void WTraffics::updateSelectionActions(const QModelIndex& index)
{
    if (index.isValid()) {
        const QModelIndex shown = m_proxy->mapFromSource(index);
        if (!shown.isValid() || !m_view->selectionModel()->isSelected(shown))
            return;
    }
    const QList<QAction*> actions = m_model->actionsForIndexes(selectedRows());
    // An unchanged list leaves the toolbar alone, which would otherwise remove and add the same
    // buttons again.
    if (actions == m_selectionActions)
        return;
    m_selectionActions = actions;
    m_toolBar->replaceActionsAfter(m_separator, actions);
}

// The id says what to do, and the selection at this moment says to which transfers.
void WTraffics::execAction(int id)
{
    m_model->execAction(id, selectedRows(), m_view);
}

void WTraffics::activateSelection()
{
    const QList<QModelIndex> rows = selectedRows();
    if (rows.size() != 1)
        return;
    // The timer may still be waiting after the click that selected the row, so the actions are
    // brought up to date before they are searched.
    updateSelectionActions();
    // A row with children is not opened, and neither is one for which the model does not offer the
    // action.
    if (m_model->rowCount(rows.constFirst()) == 0 && App->actions
        && m_selectionActions.contains(App->actions->action(ITEMACTION_OPEN)))
        execAction(ITEMACTION_OPEN);
}

void WTraffics::showEvent(QShowEvent* event)
{
    WPageTab::showEvent(event);
    // A second show event without a hide between them must not connect again, or each action would
    // run twice.
    if (App->actions && !m_triggered)
        m_triggered = connect(App->actions, &KActionList::actionTriggered, this, &WTraffics::execAction);
}

// A hidden page must not act on its transfers when a shared action is triggered elsewhere.
// Emptying the handle lets showEvent connect again.
void WTraffics::hideEvent(QHideEvent* event)
{
    m_view->clearSelection();
    disconnect(m_triggered);
    m_triggered = {};
    WPageTab::hideEvent(event);
}

void WTraffics::resizeEvent(QResizeEvent* event)
{
    WPageTab::resizeEvent(event);
    // The details give way to the list on a low page: with a hint of 100 pixels they are shown
    // from a height of 301.
    m_details->setVisible(height() > 3 * m_details->sizeHint().height());
}

QMenu* WTraffics::contextMenu(const QPoint& position)
{
    // The row under the pointer is selected as a click would; a press on empty space clears.
    QWidget* viewport = m_view->viewport();
    QMouseEvent move(QEvent::MouseMove, position, viewport->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the selection is up to date when it
    // is read below.
    QApplication::sendEvent(viewport, &move);
    QMouseEvent press(QEvent::MouseButtonPress, position, viewport->mapToGlobal(position), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, viewport->mapToGlobal(position), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    m_details->updateDetailsFromView();

    auto* menu = new QMenu(this);
    // The menu deletes itself once closed. A caller that does not show it has to delete it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_view->selectionModel()->hasSelection()) {
        // The clicks above have just restarted the timer, so the new selection's actions are
        // fetched without waiting for it.
        updateSelectionActions();
        menu->addActions(m_selectionActions);
        if (App->actions && m_selectionActions.contains(App->actions->action(ITEMACTION_OPEN)))
            menu->setDefaultAction(App->actions->action(ITEMACTION_OPEN));
        return menu;
    }
    // This is the same menu as on the toolbar. It belongs to the page, so it outlives this context
    // menu.
    menu->addMenu(m_display->menu())->setText(tr("Display"));
    QMenu* sortMenu = menu->addMenu(tr("Sort by"));
    QHeaderView* header = m_view->header();
    // The group is a child of the submenu and goes away with it.
    auto* columns = new QActionGroup(sortMenu);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty() || header->isSectionHidden(column))
            continue;
        QAction* entry = sortMenu->addAction(title);
        entry->setCheckable(true);
        entry->setData(column);
        entry->setChecked(column == header->sortIndicatorSection());
        columns->addAction(entry);
    }
    connect(columns, &QActionGroup::triggered, this, &WTraffics::changeSortColumn);
    sortMenu->addSeparator();
    auto* orders = new QActionGroup(sortMenu);
    const QString orderTexts[] = {tr("Ascending order"), tr("Descending order")};
    // The numbers 0 and 1 are the values of Qt::AscendingOrder and Qt::DescendingOrder;
    // changeSortOrder casts them back.
    for (int order = 0; order < 2; ++order) {
        QAction* entry = sortMenu->addAction(orderTexts[order]);
        entry->setCheckable(true);
        entry->setData(order);
        entry->setChecked(int(header->sortIndicatorOrder()) == order);
        orders->addAction(entry);
    }
    connect(orders, &QActionGroup::triggered, this, &WTraffics::changeSortOrder);
    menu->addSeparator();
    menu->addActions(m_model->actions());
    return menu;
}

void WTraffics::callContextMenu(const QPoint& position)
{
    QMenu* menu = contextMenu(position);
    if (menu->isEmpty()) {
        // An empty menu is not shown, hence not closed, so WA_DeleteOnClose would not free it.
        delete menu;
        return;
    }
    // popup returns at once, and the menu lives on until it is closed.
    menu->popup(m_view->viewport()->mapToGlobal(position));
}

// Keeps the column and changes the direction. Through the header's signal the view sorts and
// saveState stores the choice.
void WTraffics::changeSortOrder(QAction* action)
{
    m_view->header()->setSortIndicator(m_view->header()->sortIndicatorSection(), Qt::SortOrder(action->data().toInt()));
}

// The counterpart of changeSortOrder: another column, the same direction.
void WTraffics::changeSortColumn(QAction* action)
{
    m_view->header()->setSortIndicator(action->data().toInt(), m_view->header()->sortIndicatorOrder());
}

void WTraffics::deleteUnusedTraffics()
{
    m_traffic->deleteUnusedTraffics();
}
