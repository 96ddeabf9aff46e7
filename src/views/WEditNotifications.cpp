/*
 * Shows the events that can notify the user as rows of a tree, with a check box column per way of
 * being notified. The tree itself holds the data: its first row carries the key of each way and
 * each later row the key of its event, both under Qt::UserRole. updateNotifications() sets the
 * boxes from a map of event keys to ways joined by a bar, and notifications() reads them back into
 * such a map. The constructor builds the rows and sets a minimum size that shows them whole.
 */
#include "views/WEditNotifications.h"

#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int WAY_WIDTH = 20;
const QString EMAIL_PICTURE = QStringLiteral(":/weditnotifications/email");
} // namespace

WEditNotifications::WEditNotifications(QWidget* parent)
    : QWidget(parent)
{
    auto* intro = new QLabel(tr("You can be notified for some events from outside of ${PRODUCTNAME}"), this);
    intro->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("events"));
    // Column 0 holds the event's text and column 1 the e-mail box; the loops over the ways start
    // at column 1.
    m_tree->setColumnCount(2);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setRootIsDecorated(false);
    m_tree->header()->hide();
    // Widths are set by code alone: eventFilter() gives column 0 what the way columns leave, and a
    // stretched last section would widen the box column instead.
    m_tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setColumnWidth(1, WAY_WIDTH);
    // Sized to show every row whole (initEvents): it never scrolls.
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Installed before the layout sizes the tree, so that its first resize already sets the width
    // of column 0.
    m_tree->installEventFilter(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(EMAIL_PICTURE));
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* legend = new QHBoxLayout;
    legend->addWidget(picture);
    legend->addWidget(new QLabel(QStringLiteral(" = ") + tr("You will be notified by email"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(fontMetrics().lineSpacing());
    layout->addWidget(m_tree);
    layout->addLayout(legend);
    initEvents();
}

void WEditNotifications::initEvents()
{
    m_tree->clear();
    // Must be the first item: updateNotifications() and notifications() take row 0 for the ways'
    // keys and start the events at row 1. It gets no check state, so it shows no box.
    auto* header = new QTreeWidgetItem(m_tree);
    header->setFlags(Qt::ItemIsEnabled);
    header->setText(0, tr("Events"));
    QFont bold = header->font(0);
    bold.setWeight(QFont::Bold);
    header->setFont(0, bold);
    header->setIcon(1, QIcon(EMAIL_PICTURE));
    header->setToolTip(1, tr("Notification by email"));
    header->setData(1, Qt::UserRole, QStringLiteral("EMAIL"));
    const QList<std::pair<const char*, std::pair<QString, QString>>> events = {
        {"INVITE_REQUEST", {tr("User invites you"), tr("You will be notified when a user send you an invitation on ${PRODUCTNAME}")}},
        {"INVITE_ACCEPT", {tr("User has accepted your invitation"), tr("You will be notified when someone accepts your invitation")}},
        {"OFFLINEMESSAGE",
         {tr("You have received an offline message"), tr("You will be notified when someone sends you an offline message")}},
        {"QUILLMESH_NEWS",
         {tr("Send me the important news from ${PRODUCTNAME}"),
          tr("You will be notified of maintenance, discounts and special offers, important news from ${PRODUCTNAME}...")}},
    };
    for (const auto& [key, texts] : events) {
        auto* row = new QTreeWidgetItem(m_tree);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setData(0, Qt::UserRole, QLatin1String(key));
        row->setText(0, texts.first);
        row->setToolTip(0, texts.second);
        // A row shows a box only where a check state has been set, so even the unchecked state is
        // set explicitly.
        for (int column = 1; column < m_tree->columnCount(); ++column)
            row->setCheckState(column, Qt::Unchecked);
    }
    // The page asks for room for every event's whole text and every row, so that the dialog is
    // laid out wide and high enough instead of cutting them.
    int ways = 0;
    for (int column = 1; column < m_tree->columnCount(); ++column)
        ways += m_tree->columnWidth(column);
    const QAbstractItemView* view = m_tree; // the size hints are public there
    int rows = 0;
    for (int index = 0; index < m_tree->topLevelItemCount(); ++index)
        rows += view->sizeHintForRow(index);
    const int frame = 2 * m_tree->frameWidth();
    m_tree->setMinimumSize(view->sizeHintForColumn(0) + ways + frame, rows + frame);
}

// An event whose key is missing from the map, or has an empty value, keeps its present boxes.
// Otherwise the parts are compared whole: "EMAIL" ticks column 1, and a value without that part
// unticks it.
void WEditNotifications::updateNotifications(const QMap<QString, QString>& notifications)
{
    const QTreeWidgetItem* header = m_tree->topLevelItem(0);
    for (int index = 1; index < m_tree->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = m_tree->topLevelItem(index);
        const QString ways = notifications.value(row->data(0, Qt::UserRole).toString());
        if (ways.isEmpty())
            continue;
        const QStringList parts = ways.split(QLatin1Char('|'));
        for (int column = 1; column < m_tree->columnCount(); ++column)
            row->setCheckState(column, parts.contains(header->data(column, Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Uses the same item data that updateNotifications() matches against: with only the second event
// ticked, the result is INVITE_ACCEPT mapped to EMAIL.
QMap<QString, QString> WEditNotifications::notifications() const
{
    QMap<QString, QString> result;
    const QTreeWidgetItem* header = m_tree->topLevelItem(0);
    for (int index = 1; index < m_tree->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = m_tree->topLevelItem(index);
        QStringList ways;
        for (int column = 1; column < m_tree->columnCount(); ++column) {
            if (row->checkState(column) == Qt::Checked)
                ways.append(header->data(column, Qt::UserRole).toString());
        }
        // The service turns off every event the form leaves out.
        if (!ways.isEmpty())
            result.insert(row->data(0, Qt::UserRole).toString(), ways.join(QLatin1Char('|')));
    }
    return result;
}

bool WEditNotifications::eventFilter(QObject* watched, QEvent* event)
{
    // The tree's new width, from the event: its viewport has not followed yet at this point.
    if (watched == m_tree && event->type() == QEvent::Resize) {
        int others = 0;
        for (int column = 1; column < m_tree->columnCount(); ++column)
            others += m_tree->columnWidth(column);
        // No frame or scroll bar takes a share of the width: in a tree 300 px wide, column 0 gets
        // 300 - 20 = 280.
        m_tree->setColumnWidth(0, static_cast<QResizeEvent*>(event)->size().width() - others);
    }
    return QWidget::eventFilter(watched, event);
}
