/*
 * Shows a self-deleting popup with a grid of pictures and reports the URL of the one picked. The
 * constructor does the whole set-up in order: it fills the grid with placeholders, derives the
 * size from the number of cells, places the popup and shows it. A timer then replaces the
 * placeholders one by one through updateNextItem. Each cell carries its URL as user data, which
 * both the drawing and the picking read.
 */
#include "views/WSmileyMenu.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkChat.h"
#include "views/KChatPictures.h"
#include "views/KChatViews.h"
#include "views/WChatShortcuts.h"

WSmileyMenu::WSmileyMenu(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , _grid(new QListWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    QPalette colours = palette();
    const QColor base = colours.color(QPalette::Base);
    // The colour is set for all three groups, so the popup's background matches the grid whether
    // or not it is the active window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Window, base);
    setPalette(colours);

    _grid->setObjectName(QStringLiteral("smileys"));
    _grid->setSelectionMode(QAbstractItemView::SingleSelection);
    _grid->setViewMode(QListView::IconMode);
    _grid->setMovement(QListView::Static);
    _grid->setFlow(QListView::LeftToRight);
    _grid->setWrapping(true);
    _grid->setResizeMode(QListView::Adjust);
    _grid->setFrameShape(QFrame::NoFrame);
    _grid->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    _grid->setGridSize(QSize(ICON_SIZE + CELL_MARGIN, ICON_SIZE + CELL_MARGIN));
    _grid->setUniformItemSizes(true);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no scroll bars, the fixed size set below has to make room for every row.
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // itemEntered is emitted without a pressed button only when mouse tracking is on; selectItem
    // depends on it.
    _grid->setMouseTracking(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* edit = new QToolButton(this);
    edit->setObjectName(QStringLiteral("modifyShortcuts"));
    edit->setAutoRaise(true);
    edit->setIcon(QIcon(QStringLiteral(":/actions/rename.png")));
    edit->setText(tr("Modify shortcuts..."));
    edit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    connect(_grid, &QListWidget::itemClicked, this, &WSmileyMenu::emitSmileySelected);
    connect(_grid, &QListWidget::itemActivated, this, &WSmileyMenu::emitSmileySelected);
    connect(_grid, &QListWidget::itemEntered, this, &WSmileyMenu::selectItem);
    connect(&_drawTimer, &QTimer::timeout, this, &WSmileyMenu::updateNextItem);
    _grid->installEventFilter(this);
    connect(edit, &QToolButton::clicked, this, &WSmileyMenu::editShortcuts);

    // This has to come before the sizing, which counts the cells.
    fillList();

    const QSize cell = _grid->gridSize();
    // Both divisions round up. Cells are 28 pixels wide (24 + 4), so a button hint of 150 gives
    // (150 + 27) / 28 = 6 columns, and 20 pictures give (20 + 5) / 6 = 4 rows.
    const int columns = qMax(1, (edit->sizeHint().width() + cell.width() - 1) / cell.width());
    const int rows = (_grid->count() + columns - 1) / columns;
    _grid->setFixedSize(columns * cell.width() + 1, rows * cell.height());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(_grid);
    layout->addWidget(line);
    layout->addWidget(edit);
    _grid->setFocus();
    adjustSize();
    if (parent) {
        const QRect parentRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        const QScreen* screen = QGuiApplication::primaryScreen();
        move(placement(parentRect, size(), screen ? screen->availableGeometry() : QRect()));
    }
    // show() does not block, so the creator can still connect to smileySelected after the
    // constructor returns, before a click is handled.
    show();
}

QPoint WSmileyMenu::placement(const QRect& parentRect, QSize popup, const QRect& available)
{
    // The outer qMax decides last: a popup too wide for the screen starts at the left margin.
    const int x = qMax(SCREEN_MARGIN, qMin(parentRect.left(), available.width() - popup.width() - SCREEN_MARGIN));
    int y = parentRect.top() + parentRect.height();
    // The popup goes below the parent if it fits, else above it. With a parent at top 1000 and
    // height 24, a popup 200 high and 1080 available, 1024 + 200 + 4 exceeds 1079, so y becomes
    // 1000 - 200 - 2 = 798.
    if (y + popup.height() + SCREEN_MARGIN > available.height() - 1)
        y = parentRect.top() - popup.height() - 2;
    return QPoint(x, y);
}

void WSmileyMenu::fillList()
{
    _grid->clear();
    _nextItem = 0;
    _placeholder = KChatPictures::placeholder(_grid->iconSize(), palette().color(QPalette::Base));
    for (const auto& [sequence, url] : KChatPictures::entries(KChatViews::shortcuts())) {
        auto* item = new QListWidgetItem(QIcon(_placeholder), QString());
        item->setData(Qt::UserRole, url);
        item->setToolTip(sequence);
        item->setSizeHint(_grid->gridSize());
        // Built-in pictures go in front of the others. Each is inserted at row 0, so they end up
        // in reverse order of their entries.
        if (KChatShortcuts::isBuiltInUrl(url))
            _grid->insertItem(0, item);
        else
            _grid->addItem(item);
    }
    // An interval of 0 fires once per pass of the event loop, so input is still handled between
    // two pictures.
    if (_grid->count() > 0)
        _drawTimer.start(0);
}

void WSmileyMenu::updateNextItem()
{
    // The tick after the last picture stops the timer.
    if (_nextItem >= _grid->count()) {
        _drawTimer.stop();
        return;
    }
    QListWidgetItem* item = _grid->item(_nextItem++);
    item->setIcon(QIcon(KChatPictures::cell(item->data(Qt::UserRole).toString(), _grid->iconSize(),
                                            palette().color(QPalette::Base))));
}

void WSmileyMenu::selectItem(QListWidgetItem* item)
{
    _grid->setCurrentItem(item);
}

void WSmileyMenu::emitSmileySelected(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString url = item->data(Qt::UserRole).toString();
    // Closing only schedules the deletion, so the signal can still be emitted afterwards, and
    // receivers run with the popup already hidden.
    close();
    emit smileySelected(url);
}

void WSmileyMenu::editShortcuts()
{
    // The list gets the popup's parent, since the popup itself is about to be deleted.
    new WChatShortcuts(parentWidget());
    close();
}

bool WSmileyMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Hovering selects a cell, so the selection is cleared when the pointer leaves the grid.
    if (watched == _grid && event->type() == QEvent::Leave) {
        _grid->clearSelection();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
