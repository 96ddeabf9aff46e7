/*
 * One text view in two roles: the read-only history of a chat and the field where a message is
 * written. Messages for the history are turned into queue entries, and a single-shot timer inserts
 * one entry per turn of the event loop and re-arms itself until the queue is empty. An entry
 * without header and text marks the end of a batch and scrolls down. Shown and waiting messages
 * share one bound, _kept, and the oldest go first; clearAll resets the queue, the counts and the
 * bound together. For writing there are pasted pictures, links and users, and compact HTML from
 * toSmallHtml.
 */
#include "views/WChatTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDebug>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatMessage.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "chat/KTextDocument.h"
#include "utils/assert_log.h"
#include "views/KChatViews.h"
#include "views/KHeaderUserData.h"
#include "views/WChatShortcut.h"
#include "views/WProgress.h"

namespace {
// A declaration of a style attribute goes from its name through the next ";".
QString withoutDeclaration(QString style, const QString& name)
{
    const qsizetype start = style.indexOf(name);
    if (start < 0)
        return style;
    // Without a closing ";" the declaration runs to the end of the text: "color:red;
    // font-size:9pt" leaves "color:red; ".
    const qsizetype end = style.indexOf(u';', start);
    style.remove(start, end < 0 ? style.size() - start : end + 1 - start);
    return style;
}

QString withoutFont(const QString& style)
{
    return withoutDeclaration(withoutDeclaration(style, QStringLiteral("font-family:")), QStringLiteral("font-size:"));
}

QString styleAttribute(const QString& tag)
{
    static const QString key = QStringLiteral("style=\"");
    const qsizetype start = tag.indexOf(key);
    if (start < 0)
        return QString();
    const qsizetype from = start + key.size();
    const qsizetype end = tag.indexOf(u'"', from);
    return end < 0 ? QString() : tag.mid(from, end - from);
}

// The text between the first ">" after `at` and the last `closing`, when that range holds
// anything.
void reduceTo(QString& text, qsizetype at, const QString& closing)
{
    const qsizetype open = text.indexOf(u'>', at);
    const qsizetype close = text.lastIndexOf(closing, -1, Qt::CaseInsensitive);
    // An empty range leaves the text as it is: in "<p></p>" the ">" is at 2 and the closing tag at
    // 3, so nothing is cut.
    if (open >= 0 && close > open + 1)
        text = text.mid(open + 1, close - open - 1);
}

bool isEndMarker(const WChatTextEdit::THistoryMessage* entry)
{
    return entry->header.isEmpty() && entry->text.isEmpty();
}

// The state of the first block of each message in the document.
constexpr int MESSAGE_START_STATE = 1;
} // namespace

WChatTextEdit::WChatTextEdit(bool readOnly, QWidget* parent)
    : QTextBrowser(parent)
{
    auto* document = new KTextDocument(!readOnly, this);
    setDocument(document);
    setReadOnly(readOnly);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(32, 32);
    if (readOnly) {
        auto* corner = new QPushButton(style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), QString(), this);
        corner->setObjectName(QStringLiteral("corner"));
        corner->setAccessibleName(tr("Go to the last message"));
        setCornerWidget(corner);
        connect(corner, &QPushButton::clicked, this, &WChatTextEdit::scrollToMaximum);
        // mouseMoveEvent needs moves without a pressed button to show the hand over links.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
    // Every link goes to the page, which decides what may be opened.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    _blinkTimer.setInterval(BLINK_INTERVAL);
    connect(&_blinkTimer, &QTimer::timeout, this, &WChatTextEdit::blinkCorner);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WChatTextEdit::verticalScrollChanged);
    _queueTimer.setSingleShot(true);
    _queueTimer.setInterval(0);
    connect(&_queueTimer, &QTimer::timeout, this, &WChatTextEdit::updateFromMessagesQueue);
    // The style sheet applies to HTML inserted from now on, so it has to be set before the first
    // message. The colour is read once and does not follow a later change of palette.
    document->setDefaultStyleSheet(
        QStringLiteral(".header { color: %1; font-weight: 400; font-style: normal; }"
                       ".sep { margin: 0; padding:0; height: 1px; width:  1px; font-size:1px; border: none; }")
            .arg(palette().color(QPalette::Disabled, QPalette::Text).name()));
}

WChatTextEdit::~WChatTextEdit()
{
    // Clearing emits the edit's change signals, and the input around this view may be half torn
    // down already: they reach nobody. Nothing is disconnected from this view, so destroyed() still
    // reaches the toolkit, whose accessibility cache forgets the widget through it.
    const QSignalBlocker quiet(this);
    verticalScrollBar()->disconnect(this);
    // Entries still waiting belong to this view; the document frees the user data of those already
    // shown.
    clearAll();
}

WProgress* WChatTextEdit::progress() const
{
    return _progress.data();
}

bool WChatTextEdit::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

WProgress* WChatTextEdit::ensureProgress()
{
    if (!_progress) {
        _progress = new WProgress(this);
        _progress->setObjectName(QStringLiteral("readingProgress"));
    }
    return _progress;
}

// A hidden view leaves its entries waiting; showEvent starts the timer for them.
void WChatTextEdit::startQueue(bool showProgress)
{
    if (_queueTimer.isActive() || !isVisible())
        return;
    if (showProgress)
        ensureProgress()->start(tr("Reading history..."));
    _queueTimer.start(0);
}

void WChatTextEdit::addMessage(KChatMessage* message)
{
    addMessages({message}, false);
}

// Copies what it needs out of the messages, so the queue holds no pointer to them. A batch larger
// than the bound raises it: 500 messages lift a bound of 100 to 500, and it does not come down
// again before clearAll.
void WChatTextEdit::addMessages(const QList<KChatMessage*>& messages, bool showProgress)
{
    ASSERT_LOG(isReadOnly());
    // What the user asked to read at once is kept whole.
    _kept = qMax(_kept, int(messages.size()));
    QList<KChatMessage*> list = messages;
    // Asked before anything is inserted. At the bottom a null message is added, which becomes the
    // end marker and scrolls down after the batch; a reader further up is left where he is, and
    // the corner blinks instead.
    if (isAtBottom()) {
        list.append(nullptr);
    } else {
        if (!_blinkTimer.isActive())
            _blinkTimer.start();
        _unseen = true;
    }
    for (const KChatMessage* message : std::as_const(list)) {
        auto* entry = new THistoryMessage;
        if (message) {
            const KUser* from = message->from();
            const QString name = from ? from->displayName() : QString();
            const QString shownName = name.toHtmlEscaped();
            const QString date = message->date().toLocalTime().toString(QStringLiteral("dd/MM hh:mm"));
            if (!message->header().isEmpty()) {
                // Notices are written by this client, and keep only what a notice may hold.
                entry->header = KChatHtmlFilter::filter(message->header(), KChatHtmlFilter::NOTICE_LINKS);
            } else {
                // The length counts characters as shown, not as escaped: "A&B" takes 3 in the
                // document and 7 in the HTML. contextMenuEvent uses it to find the sender under
                // the mouse.
                entry->userData = new KHeaderUserData(0, int(name.size()), from ? from->type() : OBJECTTYPE_UNKNOWN,
                                                      from ? from->id() : 0);
                // For Ann this shows as "Ann (Offline 03/05 14:20) > ". One arg call fills in the
                // values together, so a "%2" inside a name stays text.
                if (message->isOffline())
                    entry->header = QStringLiteral("%1 (%3 %2) &gt; ").arg(shownName, date, tr("Offline"));
                else if (!from || !from->isMe() || _subtitle.isEmpty())
                    entry->header = QStringLiteral("%1 (%2) &gt; ").arg(shownName, date);
                else
                    entry->header = QStringLiteral("%1 %3 (%2) &gt; ").arg(shownName, date, _subtitle.toHtmlEscaped());
            }
            entry->text = message->text();
            // A message with neither header nor text would read as the end marker.
            if (isEndMarker(entry))
                entry->text = QStringLiteral(" ");
        }
        if (message)
            ++_queuedMessages;
        _queue.append(entry);
    }
    keepWithinBound();
    startQueue(showProgress && _progress);
}

void WChatTextEdit::keepWithinBound()
{
    // Shown messages are older than those waiting: they go first.
    if (_shownMessages + _queuedMessages > _kept && _shownMessages > 0) {
        // A reader above the bottom keeps the line he reads where it is on screen: the text taken
        // away above it would otherwise pull it up at every new message.
        const bool reading = !isAtBottom();
        // The block at the top of the view is remembered by text position, with its distance from
        // the scroll value. Say place is 500, its block's top 1000 and the value 1010, so offset
        // is -10. After 120 characters are removed, the block is found at 380; if its top is now
        // 400, the value becomes 410 and the line stands where it was.
        const QTextCursor top = cursorForPosition(QPoint(0, 0));
        const int place = top.position();
        const qreal offset = blockTop(top.block()) - verticalScrollBar()->value();
        int removed = 0;
        while (_shownMessages + _queuedMessages > _kept && _shownMessages > 0)
            removed += dropOldestShown();
        // A line read that was dropped itself leaves the reader at the oldest message kept.
        if (reading)
            verticalScrollBar()->setValue(
                place >= removed ? qRound(blockTop(document()->findBlock(place - removed)) - offset) : 0);
    }
    while (_shownMessages + _queuedMessages > _kept && !_queue.isEmpty()) {
        // By now no shown message is left to drop. A marker taken out does not lower the count, so
        // the loop goes on to the next entry. The user data goes too, as no block has taken it
        // over.
        THistoryMessage* entry = _queue.takeFirst();
        if (!isEndMarker(entry))
            --_queuedMessages;
        delete entry->userData;
        delete entry;
    }
}

qreal WChatTextEdit::blockTop(const QTextBlock& block) const
{
    return document()->documentLayout()->blockBoundingRect(block).top();
}

// Removes the text from the first marked block up to the next marked one, as a message may span
// several blocks and only its first is marked. Returns the number of characters taken out, by
// which later positions move.
int WChatTextEdit::dropOldestShown()
{
    QTextBlock first = document()->begin();
    while (first.isValid() && first.userState() != MESSAGE_START_STATE)
        first = first.next();
    if (!first.isValid()) {
        _shownMessages = 0;
        return 0;
    }
    QTextBlock next = first.next();
    while (next.isValid() && next.userState() != MESSAGE_START_STATE)
        next = next.next();
    QTextCursor cursor(first);
    if (next.isValid()) {
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    } else {
        // The last message shown: from the end of the block before it, so that no empty line stays.
        if (first.previous().isValid())
            cursor.setPosition(first.previous().position() + first.previous().length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    const int removed = cursor.selectionEnd() - cursor.selectionStart();
    cursor.removeSelectedText();
    --_shownMessages;
    return removed;
}

void WChatTextEdit::addMessagesAndStartProgressiveDisplay(const QList<KChatMessage*>& messages)
{
    if (!messages.isEmpty() && isVisible()) {
        ensureProgress()->start(tr("Reading history..."));
        // Hidden while the history fills in; the end marker or clearAll brings the bar back.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!_queueTimer.isActive())
            _queueTimer.start(0);
    }
    addMessages(messages, false);
}

void WChatTextEdit::updateFromMessagesQueue()
{
    if (_queue.isEmpty()) {
        if (_progress)
            _progress->fadeOut();
        return;
    }
    THistoryMessage* entry = _queue.takeFirst();
    if (isEndMarker(entry)) {
        scrollToMaximum();
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // Lowered before the insertion: insertMessage raises the shown count and checks the bound,
        // and the message would otherwise count twice and could push out an old one.
        --_queuedMessages;
        insertMessage(entry->header, entry->text, entry->userData);
        // The block owns the data now; without this the delete below would free it a second time.
        entry->userData = nullptr;
    }
    delete entry->userData;
    delete entry;
    _queueTimer.start(0);
}

QString WChatTextEdit::displayHtml(const QString& text)
{
    KNetworkChat* hub = KChatViews::hub();
    const auto mode = _ECHATEMOTICONUSE(hub ? hub->chatSettings().emoticons : CHATEMOTICON_ALL);
    // Filtered first, so that the filter works on the received text alone and not on the pictures
    // put in for shortcuts.
    QString html = KChatMessage::textFromShortcutProcess(KChatHtmlFilter::filter(text), mode);
    // Sizes in pt go, so "font-size:9pt;" is removed, while "font-size:12px;" stays.
    static const QRegularExpression fontSize(QStringLiteral("font-size\\:[0-9.]*pt;"));
    html.remove(fontSize);
    const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (body > 0)
        reduceTo(html, body, QStringLiteral("</body>"));
    // An outer paragraph would start a new line after the header, so its tags go:
    // "<p>a</p><p>b</p>" becomes "a</p><p>b". A first paragraph that starts further in stays.
    const qsizetype paragraph = html.indexOf(QLatin1String("<p"), 0, Qt::CaseInsensitive);
    if (paragraph >= 0 && paragraph < 7)
        reduceTo(html, paragraph, QStringLiteral("</p>"));
    if (App && App->darkMode) {
        static const QRegularExpression colour(QStringLiteral("color *: *(#[0-9a-fA-F]{6})"));
        QRegularExpressionMatchIterator it = colour.globalMatch(html);
        QList<QRegularExpressionMatch> matches;
        while (it.hasNext())
            matches.append(it.next());
        for (const QRegularExpressionMatch& match : std::as_const(matches)) {
            const QColor original(match.captured(1));
            // lighter() scales brightness, which leaves black black, hence the fixed grey. Other
            // colours gain about a fifth: #646464 becomes #787878.
            const QColor shown = original == QColor(Qt::black) ? QColor(0xC0, 0xC0, 0xC0) : original.lighter(120);
            // Old and new colour are both 7 characters, "#" and six digits, so the positions of
            // later matches stay right.
            html.replace(match.capturedStart(1), 7, shown.name());
        }
    }
    return html;
}

void WChatTextEdit::insertMessage(const QString& header, const QString& text, QTextBlockUserData* userData)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; a second would leave a blank line on top.
    if (!document()->isEmpty())
        cursor.insertBlock();
    const int blockNumber = cursor.blockNumber();
    cursor.insertHtml(QStringLiteral("<span class=\"header\">%1</span>").arg(header));
    cursor.insertHtml(displayHtml(text));
    // Attached once the HTML is in, which may replace the block's own data.
    QTextBlock start = document()->findBlockByNumber(blockNumber);
    if (userData)
        start.setUserData(userData);
    // dropOldestShown recognises the start of a message by this mark.
    start.setUserState(MESSAGE_START_STATE);
    ++_shownMessages;
    keepWithinBound();
}

void WChatTextEdit::verticalScrollChanged()
{
    if (isAtBottom())
        _unseen = false;
}

void WChatTextEdit::blinkCorner()
{
    auto* corner = qobject_cast<QPushButton*>(cornerWidget());
    if (!corner) {
        ASSERT_LOG_AS(corner, "WChatTextEdit::blinkCorner cornerWidget cannot be casted to QPushButton");
        return;
    }
    // When all is seen the icon is put back before the timer stops, so that it never stops on the
    // blank half of the blink.
    if (corner->icon().isNull() || !_unseen)
        corner->setIcon(style()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton));
    else
        corner->setIcon(QIcon());
    if (!_unseen)
        _blinkTimer.stop();
}

void WChatTextEdit::scrollToMaximum()
{
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
}

void WChatTextEdit::resizeEvent(QResizeEvent* event)
{
    // Taken before the base class lays the text out again, which can change the maximum.
    const bool atBottom = isAtBottom();
    QTextBrowser::resizeEvent(event);
    if (atBottom)
        scrollToMaximum();
}

void WChatTextEdit::insertImage(const QString& name)
{
    QImage image;
    KNetworkCache* cache = KChatViews::cache();
    if (KNetworkCache::isImage(name) && cache)
        image.loadFromData(cache->ressourceData(name));
    else
        image.load(name);
    QSize size = image.size();
    // Only the shown size shrinks, and the proportions stay: with a limit of 100, 400 x 200 would
    // show as 100 x 50. Smaller pictures are not enlarged.
    if (size.width() > MAX_PICTURE_SIZE || size.height() > MAX_PICTURE_SIZE)
        size = size.scaled(MAX_PICTURE_SIZE, MAX_PICTURE_SIZE, Qt::KeepAspectRatio);
    if (image.isNull())
        size = QSize(0, 0);
    QTextCursor cursor = textCursor();
    const QTextCharFormat current = cursor.charFormat();
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(size.width());
    format.setHeight(size.height());
    // The picture carries the font and colour of the text, so typing goes on in them after it.
    format.setFont(current.font());
    format.setForeground(current.foreground());
    cursor.insertImage(format);
    setTextCursor(cursor);
}

void WChatTextEdit::insertLink(const QString& url, const QString& text)
{
    const QTextCharFormat saved = currentCharFormat();
    // The escaping keeps a quote in the url from ending the attribute. A single arg call fills in
    // the three values, so that the "%2F" of an encoded url is not taken for a place to fill.
    insertHtml(QStringLiteral("&nbsp;<a href=\"%1\" title=\"%2\">%3</a>&nbsp;")
                   .arg(url.toHtmlEscaped(), url.toHtmlEscaped(), text.toHtmlEscaped()));
    setCurrentCharFormat(saved);
}

// Cuts the full document that toHtml writes down to its paragraphs. The style of the body moves to
// the first one, without font family and size; later paragraphs lose their attributes, and spans
// keep a style without the font. Two lines a and b end up as a styled paragraph a and a plain
// "<p>b</p>".
QString WChatTextEdit::toSmallHtml() const
{
    QString html = toHtml();
    const qsizetype last = html.lastIndexOf(QLatin1String("</p>"));
    if (last >= 0)
        html.truncate(last);
    const qsizetype firstParagraph = html.indexOf(QLatin1String("<p "));
    const QString head = firstParagraph < 0 ? html : html.left(firstParagraph);
    QString rest;
    if (firstParagraph >= 0) {
        const qsizetype open = html.indexOf(u'>', firstParagraph);
        rest = open < 0 ? QString() : html.mid(open + 1);
    }
    static const QRegularExpression paragraph(QStringLiteral("<p [^>]*>"));
    rest.replace(paragraph, QStringLiteral("<p>"));
    qsizetype position = 0;
    while ((position = rest.indexOf(QLatin1String("<span "), position)) >= 0) {
        const qsizetype end = rest.indexOf(u'>', position);
        if (end < 0)
            break;
        const QString tag = rest.mid(position, end + 1 - position);
        const QString rebuilt = QStringLiteral("<span style=\"%1\">").arg(withoutFont(styleAttribute(tag)));
        rest.replace(position, tag.size(), rebuilt);
        // The rebuilt tag begins with "<span " too: without this step the search would find it
        // forever.
        position += rebuilt.size();
    }
    const qsizetype body = head.indexOf(QLatin1String("<body"));
    const QString bodyTag = body < 0 ? QString() : head.mid(body, head.indexOf(u'>', body) + 1 - body);
    return QStringLiteral("<p style=\"%1\">").arg(withoutFont(styleAttribute(bodyTag))) + rest + QStringLiteral("</p>");
}

void WChatTextEdit::clearText()
{
    QTextEdit::clear();
}

// The counts have to go with the text, or keepWithinBound would count messages that are no longer
// there. The document deletes the user data of its blocks; that of waiting entries is deleted
// here.
void WChatTextEdit::clearAll()
{
    _queueTimer.stop();
    for (THistoryMessage* entry : std::as_const(_queue)) {
        delete entry->userData;
        delete entry;
    }
    _queue.clear();
    _queuedMessages = 0;
    _shownMessages = 0;
    _kept = KEPT_MESSAGES;
    QTextEdit::clear();
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _unseen = false;
    if (_progress)
        _progress->fadeOut();
}

void WChatTextEdit::insertUsers(const QByteArray& data)
{
    const KUserList* users = KChatViews::users();
    QDataStream stream(data);
    while (users && !stream.atEnd()) {
        qint32 userId = 0;
        qint32 setId = 0;
        // 8 bytes per user, of which the set id is read just to get past it. From 20 bytes two
        // users are read, and the 4 left over fail the status check and end the loop.
        stream >> userId >> setId;
        if (stream.status() != QDataStream::Ok)
            break;
        if (const KUser* user = users->userFromId(userId)) {
            const QString link = QStringLiteral("quillmesh://%1").arg(user->name());
            insertLink(link, link);
        }
    }
}

bool WChatTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (source->hasUrls())
        return true;
    if (source->hasImage())
        return acceptPictures;
    return QTextBrowser::canInsertFromMimeData(source);
}

void WChatTextEdit::insertFromMimeData(const QMimeData* source)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QTextCharFormat saved = currentCharFormat();
    KNetworkCache* cache = KChatViews::cache();
    const QString userFormat = KObject::mimeType(OBJECTTYPE_USER);
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls()) {
            if (url.isLocalFile()) {
                const QString path = url.toLocalFile();
                const QString name = cache ? cache->createRessourceDataFromFile(path) : QString();
                if (!name.isEmpty()) {
                    insertImage(name);
                    continue;
                }
                const QUrl shared = KUserShare::urlFromLocalPath(path);
                if (!shared.isEmpty()) {
                    insertLink(shared.toString(), shared.toString());
                } else {
                    // Only the name: where the file lies on this computer is nobody else's business.
                    insertPlainText(u' ' + QFileInfo(path).fileName() + u' ');
                }
            } else {
                const QString text = url.toString().section(u'\n', 0, 0);
                insertLink(text, text);
            }
        }
    } else if (source->hasImage() && acceptPictures) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        const QString name = cache ? cache->createRessourceDataFromImage(image) : QString();
        if (!name.isEmpty())
            insertImage(name);
    } else if (source->hasFormat(userFormat)) {
        insertUsers(source->data(userFormat));
    } else {
        QTextBrowser::insertFromMimeData(source);
    }
    // Everything shows in the reader's own size: no pasted size survives.
    const int position = textCursor().position();
    static const QRegularExpression fontSize(QStringLiteral("font-size\\:[^;]*;"));
    // setHtml replaces the document and sends the cursor to the start, hence the position saved
    // above.
    setHtml(toHtml().remove(fontSize));
    QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph mark: "abc" counts 4, so 3 is the last valid
    // position.
    cursor.setPosition(qMin(position, document()->characterCount() - 1));
    setTextCursor(cursor);
    setCurrentCharFormat(saved);
    QApplication::restoreOverrideCursor();
}

void WChatTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // A child of this page: the session may end while it waits for a choice and take both.
    const QPointer<QMenu> menu = createStandardContextMenu(event->pos());
    menu->addSeparator();
    // hitTest works in document coordinates, so the scrolled distance is added; ExactHit gives -1
    // beside the text.
    const QPointF point = QPointF(event->pos()) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    KUser* sender = nullptr;
    QString pictureName;
    if (position >= 0) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        // charFormat() describes the character before the cursor, so the cursor steps over the one
        // under the mouse.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QTextBlock block = cursor.block();
        if (QTextBlockUserData* data = block.userData()) {
            const auto* header = dynamic_cast<const KHeaderUserData*>(data);
            if (!header) {
                ASSERT_LOG_AS(header, "WChatTextEdit::contextMenuEvent userData cannot be casted to KHeaderUserData");
                delete menu;
                return;
            }
            const int inBlock = position - block.position();
            const KUserList* users = KChatViews::users();
            if (inBlock > header->start && inBlock < header->start + header->length && header->objectType == OBJECTTYPE_USER
                && users)
                sender = users->userFromId(header->id);
        }
        const QTextCharFormat format = cursor.charFormat();
        KNetworkCache* cache = KChatViews::cache();
        if (format.isImageFormat() && cache) {
            const QString name = format.toImageFormat().name();
            if (KNetworkCache::isValidRessourceName(name) && !cache->ressourceData(name).isEmpty())
                pictureName = name;
        }
    }
    if (!pictureName.isEmpty()) {
        const KChatShortcuts* shortcuts = KChatViews::shortcuts();
        const bool known = shortcuts && shortcuts->sequenceByUrl().contains(pictureName);
        QAction* shortcut = menu->addAction(known ? tr("modify shortcut...") : tr("Create new shortcut..."));
        QWidget* owner = parentWidget();
        // The parent widget is both the receiver and the dialog's parent, and the lambda holds
        // nothing of this view.
        connect(shortcut, &QAction::triggered, owner ? owner : this,
                [pictureName, owner] { (new WChatShortcut(pictureName, owner))->show(); });
    }
    if (sender && App->actions) {
        QAction* browse = App->actions->createAction(USERACTION_BROWSEFOLDERS, menu);
        menu->addAction(browse);
        const QUrl link(QStringLiteral("quillmesh://%1").arg(sender->name()));
        // Goes the way of a clicked link, so the page decides here as well.
        connect(browse, &QAction::triggered, this, [this, link] { emit anchorClicked(link); });
    }
    menu->exec(event->globalPos());
    // Uses a local only: this view may be gone after exec. If the menu went with it, the pointer
    // is null and delete does nothing.
    delete menu.data();
}

void WChatTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier and is made to count as plain Return. With
    // Shift or another modifier the key goes on to the base class, so a line can still be broken
    // while Return sends.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (returnKey && modifiers == Qt::NoModifier && returnSends) {
        emit returnPressed();
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void WChatTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    // With a button pressed the user may be selecting text, and the cursor stays as it is.
    if (isReadOnly() && event->buttons() == Qt::NoButton)
        viewport()->setCursor(anchorAt(event->pos()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QTextBrowser::mouseMoveEvent(event);
}

void WChatTextEdit::wheelEvent(QWheelEvent* event)
{
    // The page zooms with Ctrl and the wheel, over its history and its input alike.
    if (QWidget* parent = parentWidget())
        QCoreApplication::sendEvent(parent, event);
    // The base class would otherwise zoom a read-only view by itself, on top of what the page
    // does.
    if (event->modifiers() & Qt::ControlModifier)
        return;
    QTextBrowser::wheelEvent(event);
}

void WChatTextEdit::showEvent(QShowEvent* event)
{
    // Takes up what was queued while the view was hidden.
    if (!_queue.isEmpty()) {
        ensureProgress()->start(tr("Reading history..."));
        if (!_queueTimer.isActive())
            _queueTimer.start(0);
    }
    QTextBrowser::showEvent(event);
}

// The queue is kept: messages still join it and the bound still holds, as startQueue returns early
// for a hidden view.
void WChatTextEdit::hideEvent(QHideEvent* event)
{
    // Nothing is inserted while nobody can see it; showing the view goes on.
    _queueTimer.stop();
    QTextBrowser::hideEvent(event);
}
