#pragma once
// The rich-text document behind every chat text widget: the read-only history of a chat and the
// editable chat input. Pictures exchanged in chat come from the chat picture cache: a picture whose
// bytes are missing shows as a one-pixel placeholder until the cache has them, animated pictures
// play, and only the characters where a changed picture stands are laid out again. In an editable
// document typed emoticon sequences turn into their pictures. The document loads nothing else:
// every name that is neither a built-in picture nor a picture of the cache gets the placeholder.
#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QTextDocument>

class KNetworkCache;
class QMovie;

class KTextDocument : public QTextDocument {
    Q_OBJECT
public:
    KTextDocument(bool shortcutDetection, QObject* parent = nullptr);
    ~KTextDocument() override;

    // Where each picture stands in the text, and the animations that play (for the views' tests).
    const QMultiMap<QString, int>& imagePositions() const { return _imagePositions; }
    const QMap<QString, QMovie*>& movies() const { return _movies; }

    void clear() override;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private slots:
    void onContentsChange(int from, int removed, int added);
    void detectShortcuts(int from, int added);
    void onRessourceModified(const QString& name);
    void updateMovie();

private:
    void updateImage(const QString& name);
    void parseSegment(int from, int length);
    void deleteMovie(const QString& name);
    void deleteMovies();
    QPixmap placeholder() const;

    QMultiMap<QString, int> _imagePositions;
    QMap<QString, QMovie*> _movies;
    QMap<QMovie*, QString> _movieNames;
    bool _updatingImages = false;
    bool _shortcutDetection;
    bool _detectingShortcuts = false;
    // The cache of the session the document was made in; it goes at sign-out.
    QPointer<KNetworkCache> _cache;
};
