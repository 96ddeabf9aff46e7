/*
 * Turns typed character sequences into emoticon pictures inside a text document and keeps the
 * user's own sequences in an XML file. The shared state is three maps: sequence to picture URL,
 * sequence to size, and picture URL back to one representing sequence. The constructor fills them
 * with the built-in set and then adds what the file holds. The methods that create, change or
 * delete a shortcut update the maps first and then rewrite the file from them, while
 * processDocument only reads them.
 */
#include "chat/KChatShortcuts.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextStream>

#include "KNetwork.h"
#include "KUserAccepted.h"
#include "chat/KNetworkCache.h"
#include "utils/assert_log.h"
#include "utils/saveFile.h"

namespace {
const QString BUILTIN_PREFIX = QStringLiteral(":/smileys/");

// One picture and the sequences that stand for it. The picture is a bare name from which the
// constructor builds the URL, so "happy" becomes ":/smileys/happy.png".
struct BuiltIn {
    const char* picture;
    QList<const char*> sequences;
};

// The built-in shortcuts: 23 sequences on 11 pictures.
const QList<BuiltIn>& builtIns()
{
    // Sequences with letters need their lower-case form here, because processDocument searches
    // lower-cased text: a typed ":D" is found as ":d".
    static const QList<BuiltIn> table = {
        {"unhappy", {":-(", ":("}},
        {"happy", {":-)", ":)"}},
        {"heart", {"(l)"}},
        {"star", {"(*)"}},
        {"clock", {"(o)"}},
        {"wink", {";)", ";-)"}},
        {"wonder", {":-o", ":-O", ":o", ":O"}},
        {"veryHappy", {":d", ":D", ":-d", ":-D"}},
        {"tongue", {":p", ":P", ":-p", ":-P"}},
        {"whistle", {":whistle:"}},
        {"smile", {"=)"}},
    };
    return table;
}

// A decimal field of a stored shortcut; anything else reads as 0.
int sizeField(const QDomElement& shortcut, const QString& name)
{
    // A missing element has an empty text, which does not convert; the resulting 0 makes
    // readShortcuts pass over the shortcut.
    bool ok = false;
    const int value = shortcut.firstChildElement(name).text().toInt(&ok);
    return ok ? value : 0;
}
} // namespace

// The cache is also the QObject parent, so it deletes this object. The built-in entries must be in
// the maps before readShortcuts runs, which checks stored URLs against them.
KChatShortcuts::KChatShortcuts(KNetworkCache* cache)
    : QObject(cache)
    , _cache(cache)
{
    for (const BuiltIn& builtIn : builtIns()) {
        for (const char* sequence : builtIn.sequences)
            _urlBySequence.insert(QString::fromLatin1(sequence), BUILTIN_PREFIX + QLatin1String(builtIn.picture) + QStringLiteral(".png"));
    }
    // In ascending order, so that the greatest sequence of a picture represents it.
    for (auto it = _urlBySequence.cbegin(); it != _urlBySequence.cend(); ++it) {
        // A later insert replaces the earlier one: for "happy", ":)" comes first and ":-)" then
        // takes its place, since ')' sorts before '-'.
        _sequenceByUrl.insert(it.value(), it.key());
        _sizeBySequence.insert(it.key(), QSize(BUILTIN_SIZE, BUILTIN_SIZE));
    }
    readShortcuts();
}

// Tests the prefix only, so a name under it that has no built-in picture also passes;
// readShortcuts and writeShortcuts therefore look in _sequenceByUrl as well.
bool KChatShortcuts::isBuiltInUrl(const QString& url)
{
    return url.startsWith(BUILTIN_PREFIX);
}

QString KChatShortcuts::shortcutsFilename() const
{
    return _cache->GetNetwork()->dataPath() + QStringLiteral("/chat_shortcuts.xml");
}

void KChatShortcuts::readShortcuts()
{
    QFile file(shortcutsFilename());
    QDomDocument document;
    // Without a readable, well-formed file the built-in set stays as the constructor left it.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return;
    const QDomElement root = document.documentElement();
    for (QDomElement shortcut = root.firstChildElement(QStringLiteral("shortcut")); !shortcut.isNull();
         shortcut = shortcut.nextSiblingElement(QStringLiteral("shortcut"))) {
        const QString sequence = shortcut.firstChildElement(QStringLiteral("sequence")).text();
        const QString url = shortcut.firstChildElement(QStringLiteral("url")).text();
        const QSize size(sizeField(shortcut, QStringLiteral("width")), sizeField(shortcut, QStringLiteral("height")));
        if (sequence.isEmpty() || url.isEmpty())
            continue;
        if (isBuiltInUrl(url) && _sequenceByUrl.contains(url))
            continue;
        if (size.width() < 1 || size.height() < 1)
            continue;
        // Only my own pictures: built-in names outside the set and other users' pictures go.
        const KUserAccepted* owner = KNetworkCache::userFromRessourceName(url);
        if (!owner || owner->userType() != USERTYPE_ME)
            continue;
        // A stored sequence that equals a built-in one takes it over, because the insert replaces
        // the URL under that key.
        _urlBySequence.insert(sequence, url);
        _sizeBySequence.insert(sequence, size);
        _sequenceByUrl.insert(url, sequence);
    }
}

void KChatShortcuts::writeShortcuts()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><shortcuts>");
    for (auto it = _urlBySequence.cbegin(); it != _urlBySequence.cend(); ++it) {
        const QString& url = it.value();
        // Built-in pictures are left out, since the constructor supplies them at each start.
        if (isBuiltInUrl(url) && _sequenceByUrl.contains(url))
            continue;
        const QSize size = _sizeBySequence.value(it.key(), QSize(-1, -1));
        // One substitution for all four: a "%1" that the user typed is text, not a place to fill.
        text += QStringLiteral("<shortcut><sequence>%1</sequence><url>%2</url><width>%3</width><height>%4</height></shortcut>")
                    .arg(it.key().toHtmlEscaped(), url.toHtmlEscaped(), QString::number(size.width()),
                         QString::number(size.height()));
    }
    text += QStringLiteral("</shortcuts>");
    // A character that XML does not allow leaves the file as it was.
    QDomDocument document;
    if (!document.setContent(text))
        return;
    // QSaveFile writes to a temporary file, so leaving without a commit keeps the previous
    // shortcuts on disk.
    QSaveFile file(shortcutsFilename());
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    document.save(out, 2);
    out.flush();
    if (out.status() == QTextStream::Ok)
        utils::commitWhole(file);
}

void KChatShortcuts::createShortcut(const QString& sequence, const QString& url, QSize size)
{
    // Nothing is written when the sequence already stands for this picture, even if the size
    // differs.
    if (url.isEmpty() || _urlBySequence.value(sequence) == url)
        return;
    _urlBySequence.insert(sequence, url);
    _sizeBySequence.insert(sequence, size);
    _sequenceByUrl.insert(url, sequence);
    writeShortcuts();
}

void KChatShortcuts::modifyShortcutSequence(const QString& url, const QString& newSequence)
{
    const QString oldseq = _sequenceByUrl.value(url);
    ASSERT_LOG(!oldseq.isEmpty());
    // A sequence without a size gives (-1, -1), the empty size.
    const QSize size = _sizeBySequence.take(oldseq);
    // The old entries go before the new ones are inserted; with newSequence equal to oldseq, the
    // reverse order would delete the shortcut.
    _urlBySequence.remove(oldseq);
    _sequenceByUrl.insert(url, newSequence);
    _urlBySequence.insert(newSequence, url);
    _sizeBySequence.insert(newSequence, size);
    writeShortcuts();
}

void KChatShortcuts::deleteShortcutSequence(const QString& sequence)
{
    // The URL is looked up through _urlBySequence, so this must precede the removal from that map.
    _sequenceByUrl.remove(_urlBySequence.value(sequence));
    _urlBySequence.remove(sequence);
    _sizeBySequence.remove(sequence);
    writeShortcuts();
}

void KChatShortcuts::deleteShortcutUrl(const QString& url)
{
    const QString sequence = _sequenceByUrl.take(url);
    _urlBySequence.remove(sequence);
    _sizeBySequence.remove(sequence);
    writeShortcuts();
}

// Searches a window around a change of added characters at position, reaching DETECTION_WINDOW
// characters to either side, so a sequence completed by the last typed character is found with its
// earlier part.
void KChatShortcuts::processDocument(QTextDocument* document, int position, int added) const
{
    QTextCursor cursor(document);
    const int start = qMax(0, position - DETECTION_WINDOW);
    cursor.setPosition(start);
    cursor.setPosition(qMax(0, position + added - 1), QTextCursor::KeepAnchor);
    // Fewer characters at the end of the document: as far as there are.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, DETECTION_WINDOW);
    QString text = cursor.selectedText().toLower();
    if (text.isEmpty())
        return;
    // Joining the previous edit block lets one undo take back the typing and the pictures
    // together. The early return stands before it, so the block is closed on every path.
    cursor.joinPreviousEditBlock();
    for (auto it = _urlBySequence.cbegin(); it != _urlBySequence.cend(); ++it) {
        const QString& sequence = it.key();
        qsizetype found = text.indexOf(sequence);
        if (found < 0)
            continue;
        const QSize size = _sizeBySequence.value(sequence, QSize(-1, -1));
        QTextImageFormat picture;
        picture.setName(it.value());
        picture.setWidth(size.width());
        picture.setHeight(size.height());
        while (found >= 0) {
            // The picture takes one character in the document; the text keeps matching it.
            text.replace(found, sequence.size(), QChar(0x00A0));
            // Here text is already shortened but the document is not, so the selection still spans
            // the whole sequence. Once the picture is in, both agree again: in ":) :)" the second
            // sequence moves from offset 3 to 2 in each.
            QTextCursor selection(document);
            selection.setPosition(start + int(found));
            selection.setPosition(start + int(found + sequence.size()), QTextCursor::KeepAnchor);
            // Read before the insertion replaces the selected text, so that the picture takes over
            // the font and colour of the sequence.
            const QTextCharFormat around = selection.charFormat();
            picture.setFont(around.font());
            picture.setForeground(around.foreground());
            selection.insertImage(picture);
            found = text.indexOf(sequence);
        }
    }
    cursor.endEditBlock();
}
