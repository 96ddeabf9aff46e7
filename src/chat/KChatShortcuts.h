#pragma once
// The signed-in user's emoticon shortcuts: typed sequences such as ":-)" that stand for a
// picture. The built-in shortcuts point at the pictures compiled in under ":/smileys/" and are
// rebuilt every session; the user's own shortcuts point at pictures of the chat picture cache and
// are kept in "chat_shortcuts.xml" of the account's data folder.
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

class KNetworkCache;
class QTextDocument;

class KChatShortcuts : public QObject {
    Q_OBJECT
public:
    // Size at which every built-in picture is shown.
    static constexpr int BUILTIN_SIZE = 16;
    // How far before an edit typed sequences are looked for.
    static constexpr int DETECTION_WINDOW = 7;

    explicit KChatShortcuts(KNetworkCache* cache);

    static bool isBuiltInUrl(const QString& url);
    QString shortcutsFilename() const;

    // Sequence to picture URL: the set of shortcuts, in ascending sequence order.
    const QMap<QString, QString>& urlBySequence() const { return _urlBySequence; }
    // Sequence to the size its picture is shown at.
    const QMap<QString, QSize>& sizeBySequence() const { return _sizeBySequence; }
    // Picture URL to its one representative sequence.
    const QMap<QString, QString>& sequenceByUrl() const { return _sequenceByUrl; }

    // Each change is saved at once.
    void createShortcut(const QString& sequence, const QString& url, QSize size);
    void modifyShortcutSequence(const QString& url, const QString& newSequence);
    void deleteShortcutSequence(const QString& sequence);
    void deleteShortcutUrl(const QString& url);

    // Replaces the sequences typed around an edit of a chat text by their pictures, in the undo
    // step of the edit.
    void processDocument(QTextDocument* document, int position, int added) const;

    void readShortcuts();
    void writeShortcuts();

private:
    KNetworkCache* _cache;
    QMap<QString, QString> _urlBySequence;
    QMap<QString, QSize> _sizeBySequence;
    QMap<QString, QString> _sequenceByUrl;
};
