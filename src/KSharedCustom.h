#pragma once
// What the owner chose for one node of a share tree: a rating of 0 to 5 stars, tags, a comment and
// a custom picture. For my own nodes it is kept in a customs file of its own (read back at every
// sign-in); for a contact's node it comes with the node's record and is never stored.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

class KCnxMsgIn;
class KCnxMsgOut;
class KSharedItem;
class QDomElement;
class QImage;

class KSharedCustom : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_RATING = 5;
    // Longest tags and comment kept, on my nodes as on a contact's: a record must fit in one peer
    // message with room to spare, and a contact's records cost no more than mine. A contact's are
    // cut to it; longer ones of mine are refused where they are typed, so that none is cut.
    static constexpr int MAX_TEXT = 4000;
    // Largest custom picture, in both directions.
    static constexpr int MAX_PICTURE = 256;

    // The number the next customisation saved without one receives.
    static int nextId;

    explicit KSharedCustom(KSharedItem* item);

    KSharedItem* item() const { return _item; }
    int id() const { return _id; }
    int rating() const { return _rating; }
    QString tags() const { return _tags; }
    QString comments() const { return _comments; }
    QString thumbnail() const { return _thumbnail; }

    // Applies a customisation text: a whole customs document, a "custom" element, or bare child
    // elements; only the elements present change anything.
    void updateFromXml(const QString& text);
    void updateFromXml(const QDomElement& custom);
    // The customisation text of the given values, with every value escaped; a null value leaves
    // its element out, so that applying the text leaves that field as it is.
    static QString customText(const QString& rating, const QString& tags = QString(),
                              const QString& comments = QString(), const QString& thumbnail = QString());

    // Writes the customs file (atomically); false when it could not be written.
    bool save();
    // Reads every customs file and applies each to the node its path names (once per sign-in).
    static void readCustomizations();
    static QString customsPath();
    static QString thumbnailsPath();

    // The customisation block of an item record.
    void addToMsg(KCnxMsgOut& message) const;
    // True when the received values differ from the stored ones (which they then replace).
    bool updateFromMsg(KCnxMsgIn* message);
    // Reads the block past, keeping nothing of it.
    static void skipMsg(KCnxMsgIn* message);

    // The value the customisation dialog shows for several nodes: the common one, else none.
    static int ratingForEditing(const QList<KSharedItem*>& items);
    static QString tagsForEditing(const QList<KSharedItem*>& items);
    static QString commentsForEditing(const QList<KSharedItem*>& items);

    static QPixmap ratingPixmap(int rating);
    static QPixmap smallRatingPixmap(int rating);
    static void initRatings();
    static void unInitRatings();

    // Custom pictures: reduced for storage (folders are cropped to a square), written under the
    // next free number in the account's thumbnails folder. Empty paths tell of a failure.
    static QImage resizeImage(const QImage& picture, bool container);
    static QString createThumbnailFile(const QImage& picture, bool container);
    QString replaceThumbnailFile(const QImage& picture);
    // Whether a path names one of the account's numbered picture files: the only files that
    // clearing or replacing a picture may touch.
    static bool isThumbnailFile(const QString& path);
    // What the user is told when a new picture could not be written: the item keeps its own.
    static QString pictureNotStoredText();

    // Strips one outer paragraph element of rich text.
    static QString cleanComments(const QString& text);

private:
    static QString sameText(const QList<KSharedItem*>& items, QString (KSharedCustom::*field)() const);
    static bool writePicture(const QImage& picture, bool container, const QString& path);

    KSharedItem* _item;
    int _id = 0;
    int _rating = 0;
    QString _comments;
    QString _tags;
    QString _thumbnail;
};
