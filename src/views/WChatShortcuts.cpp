/*
 * Keeps an icon list in step with the stored shortcuts: an item's text is what the user edits,
 * while its data roles hold the saved sequence and the picture's url. fillList puts in rows with a
 * placeholder, and a zero-delay timer then draws one picture per turn of the event loop, so that a
 * long list doesn't hold up the dialog. An edited name arrives in itemChanged, which writes it to
 * the shortcuts or puts the saved one back. Changes the code itself makes to an item are made with
 * the list's signals blocked, or itemChanged would take them for the user's.
 */
#include "views/WChatShortcuts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "views/KChatPictures.h"
#include "views/KChatViews.h"
#include "views/WError.h"
#include "views/WLabelMovie.h"

namespace {
// The value kept under this key is the full path of the last file chosen, not a folder; given as
// the start, it opens the file dialog in that folder with the file selected.
const QString DIRECTORY_KEY = QStringLiteral("ShortcutDirectory");
} // namespace

WChatShortcuts::WChatShortcuts(QWidget* parent)
    : WDialog(parent, DeleteOnClose | Modal | NoButtons)
    , _list(new QListWidget(this))
    , _preview(new WLabelMovie(THUMBNAILBORDER_NONE, this))
    , _add(new QPushButton(tr("Add picture..."), this))
    , _delete(new QPushButton(tr("Delete"), this))
{
    setTitle(tr("Shortcuts"));
    setSubTitle(tr("Select a shortcut to be inserted"));
    setDecoration(QPixmap(QStringLiteral(":/wdialog/chat.png")));

    _list->setObjectName(QStringLiteral("shortcuts"));
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _list->setViewMode(QListView::IconMode);
    _list->setMovement(QListView::Static);
    _list->setFlow(QListView::LeftToRight);
    _list->setWrapping(true);
    _list->setResizeMode(QListView::Adjust);
    _list->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    _list->setUniformItemSizes(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    _placeholder = KChatPictures::placeholder(_list->iconSize(), _list->palette().color(QPalette::Base));

    connect(&_drawTimer, &QTimer::timeout, this, &WChatShortcuts::updateNextItem);
    // Goes back to the first item skipped while its name was edited: with item 3 skipped and
    // _nextItem at 10, drawing resumes at 3 and repeats 4 to 9. With nothing skipped the value is
    // the largest int and the test fails.
    connect(_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (_firstUndrawn < _nextItem) {
            _nextItem = _firstUndrawn;
            _drawTimer.start(0);
        }
        _firstUndrawn = std::numeric_limits<int>::max();
    });
    connect(_list, &QListWidget::itemActivated, this, &WChatShortcuts::renameSelection);
    connect(_list, &QListWidget::itemChanged, this, &WChatShortcuts::itemChanged);
    connect(_list, &QListWidget::itemSelectionChanged, this, &WChatShortcuts::selectionChanged);
    _list->installEventFilter(this);
    // Restarted by each selection change, so running through the list with the arrow keys loads a
    // picture only after a rest of 200 ms.
    _previewTimer.setSingleShot(true);
    _previewTimer.setInterval(PREVIEW_DELAY);
    connect(&_previewTimer, &QTimer::timeout, this, &WChatShortcuts::updateImage);
    auto* close = new QPushButton(tr("Close"), this);
    // In a dialog Enter presses an auto-default button; here the key is needed to commit a
    // sequence or to start editing one.
    for (QPushButton* button : {_delete, _add, close})
        button->setAutoDefault(false);
    _delete->setObjectName(QStringLiteral("delete"));
    _add->setObjectName(QStringLiteral("add"));
    connect(_delete, &QPushButton::clicked, this, &WChatShortcuts::deleteSelection);
    connect(_add, &QPushButton::clicked, this, &WChatShortcuts::createNewShortcut);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    _preview->setFixedSize(PREVIEW_SIZE, PREVIEW_SIZE);
    _preview->setObjectName(QStringLiteral("preview"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(_list);
    auto* column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop);
    column->addWidget(_preview, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(_delete);
    column->addSpacing(16);
    column->addWidget(_add);
    column->addWidget(close);
    layout->addLayout(column);

    fillList();
    selectionChanged();
    show();
}

void WChatShortcuts::fillList()
{
    _list->clear();
    _nextItem = 0;
    for (const auto& [sequence, url] : KChatPictures::entries(KChatViews::shortcuts()))
        addItem(sequence, url);
    if (_list->count() > 0)
        _drawTimer.start(0);
}

// Built-in pictures go in at the front and the user's own at the end, whatever the order of the
// calls: built-in A, own B, built-in C end up as C, A, B. The new row shows the placeholder until
// updateNextItem gets to it.
QListWidgetItem* WChatShortcuts::addItem(const QString& sequence, const QString& url)
{
    const QSignalBlocker blocker(_list);
    auto* item = new QListWidgetItem(QIcon(_placeholder), sequence);
    item->setData(SequenceRole, sequence);
    item->setData(UrlRole, url);
    if (KChatShortcuts::isBuiltInUrl(url)) {
        item->setFlags(Qt::NoItemFlags);
        _list->insertItem(0, item);
    } else {
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        _list->addItem(item);
    }
    return item;
}

void WChatShortcuts::updateNextItem()
{
    if (_nextItem >= _list->count()) {
        _drawTimer.stop();
        return;
    }
    QListWidgetItem* item = _list->item(_nextItem++);
    // A picture set on an item being renamed would put its name back in the editor, over what the
    // user types: it is drawn once the editor has closed.
    if (_list->indexWidget(_list->indexFromItem(item))) {
        // _nextItem has already moved past this item, hence the minus one. The smallest row wins,
        // since drawing resumes there and runs to the end.
        _firstUndrawn = qMin(_firstUndrawn, _nextItem - 1);
        return;
    }
    const QSignalBlocker blocker(_list);
    item->setIcon(QIcon(KChatPictures::cell(item->data(UrlRole).toString(), _list->iconSize(),
                                            _list->palette().color(QPalette::Base))));
}

void WChatShortcuts::selectionChanged()
{
    const QList<QListWidgetItem*> selected = _list->selectedItems();
    bool deletable = !selected.isEmpty();
    for (const QListWidgetItem* item : selected)
        deletable = deletable && !KChatShortcuts::isBuiltInUrl(item->data(UrlRole).toString());
    _delete->setEnabled(deletable);
    _previewTimer.start();
}

void WChatShortcuts::updateImage()
{
    _previewTimer.stop();
    const QList<QListWidgetItem*> selected = _list->selectedItems();
    if (selected.size() != 1) {
        _preview->setPixmap(QPixmap());
        return;
    }
    const QString url = selected.first()->data(UrlRole).toString();
    if (!KNetworkCache::isImage(url)) {
        _preview->setMovie(url);
        return;
    }
    // The bytes themselves, so that an animated picture plays.
    KNetworkCache* cache = KChatViews::cache();
    _preview->setMovie(cache ? cache->ressourceData(url) : QByteArray(), QByteArray());
}

void WChatShortcuts::renameSelection()
{
    const QList<QListWidgetItem*> selected = _list->selectedItems();
    if (selected.size() != 1)
        return;
    QListWidgetItem* item = selected.first();
    _list->clearSelection();
    _list->setCurrentItem(item);
    _list->editItem(item);
}

void WChatShortcuts::refuse(QListWidgetItem* item, const QString& old, const QString& message)
{
    {
        const QSignalBlocker blocker(_list);
        item->setText(old);
    }
    // Queued: the text changed while the list commits its editor, and until it has closed that
    // editor it opens no other one for the item.
    const QPersistentModelIndex index = _list->indexFromItem(item);
    QMetaObject::invokeMethod(
        this,
        [this, index, message] {
            // The row may have been deleted before the queued call runs; the persistent index
            // follows a moved row and turns invalid for a deleted one.
            if (!index.isValid())
                return;
            _list->setCurrentIndex(index);
            _list->edit(index);
            // The balloon hangs under the editor and closes when the user types there or leaves it.
            QWidget* editor = _list->indexWidget(index);
            new WError(tr("Invalid sequence"), message, this, editor ? editor : _list, false);
        },
        Qt::QueuedConnection);
}

void WChatShortcuts::itemChanged(QListWidgetItem* item)
{
    const QString old = item->data(SequenceRole).toString();
    const QString sequence = item->text();
    const QString url = item->data(UrlRole).toString();
    KChatShortcuts* shortcuts = KChatViews::shortcuts();
    // An unchanged text has to leave first: further down it would be found among the used
    // sequences and refused as its own duplicate.
    if (sequence == old || !shortcuts)
        return;
    // Blanks alone are taken as no sequence, as in the single picture's editor.
    if (sequence.trimmed().isEmpty()) {
        const QSignalBlocker blocker(_list);
        item->setText(old);
        return;
    }
    // Counted in UTF-16 units: 7 pass, 8 are refused, and a character outside the basic plane
    // counts as two.
    if (sequence.size() > MAX_SEQUENCE) {
        refuse(item, old, tr("The key sequence is too long."));
        return;
    }
    if (shortcuts->urlBySequence().contains(sequence)) {
        refuse(item, old, tr("The key sequence is already used."));
        return;
    }
    shortcuts->modifyShortcutSequence(url, sequence);
    const QSignalBlocker blocker(_list);
    // The saved sequence moves along with the store; it is the text the next refused edit falls
    // back to.
    item->setData(SequenceRole, sequence);
    item->setText(sequence);
}

void WChatShortcuts::deleteSelection()
{
    KChatShortcuts* shortcuts = KChatViews::shortcuts();
    for (QListWidgetItem* item : _list->selectedItems()) {
        const QString url = item->data(UrlRole).toString();
        // The Delete key gets here without asking whether the button is enabled, so built-in
        // pictures are passed over again.
        if (KChatShortcuts::isBuiltInUrl(url))
            continue;
        if (shortcuts)
            shortcuts->deleteShortcutUrl(url);
        // Rows after the deleted one move up. With _nextItem at 5 and row 2 gone, the undrawn row
        // 5 becomes row 4; without the step back it would be missed and keep its placeholder. The
        // row has to be read before the item is deleted.
        if (_list->row(item) < _nextItem)
            --_nextItem;
        delete item;
    }
}

bool WChatShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // While a name is edited the key goes to the editor, a different widget, and deletes a
    // character there.
    if (watched == _list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteSelection();
        return true;
    }
    return WDialog::eventFilter(watched, event);
}

void WChatShortcuts::createNewShortcut()
{
    QSettings* settings = KChatViews::settings();
    QString start = settings ? settings->value(DIRECTORY_KEY).toString() : QString();
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    const QString filter = tr("Pictures (") + patterns.join(u' ') + u')';
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose picture for the new shortcut"), start, filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        addPictureFile(path);
}

bool WChatShortcuts::addPictureFile(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (QSettings* settings = KChatViews::settings())
        settings->setValue(DIRECTORY_KEY, QFileInfo(path).absoluteFilePath());
    KNetworkCache* cache = KChatViews::cache();
    KChatShortcuts* shortcuts = KChatViews::shortcuts();
    QSize size(-1, -1);
    const QString name = cache && shortcuts ? cache->createRessourceDataFromFile(path, &size) : QString();
    // Also empty when the cache or the shortcuts are missing, so both can be used unchecked below.
    if (name.isEmpty()) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    QString sequence = tr("seq001");
    // Tries seq002, seq003 and so on; 3 is the least width, so 1000 gives seq1000. Translations
    // have to keep the %1, since otherwise each round would try the same text.
    for (int number = 2; shortcuts->urlBySequence().contains(sequence); ++number)
        sequence = tr("seq%1").arg(number, 3, 10, QLatin1Char('0'));
    shortcuts->createShortcut(sequence, name, size);
    QListWidgetItem* item = addItem(sequence, name);
    // If drawing had already come to the end, nothing would draw the new last row: with 10 rows
    // drawn, _nextItem is 10 and the new row is row 10. It has to be drawn before editItem, as a
    // row with an open editor is skipped. If drawing is still under way, the timer gets to it.
    if (_nextItem >= _list->count() - 1) {
        _nextItem = _list->count() - 1;
        updateNextItem();
    }
    _list->clearSelection();
    _list->setCurrentItem(item);
    _list->editItem(item);
    QApplication::restoreOverrideCursor();
    return true;
}
