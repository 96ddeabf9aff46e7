#pragma once
// The customisation of one or several shared items as a page: a custom picture, a rating, hashtags
// and comments. toXml() turns the user's edits into a customisation text (saving a newly chosen
// picture as a numbered picture file first); a picture becomes a file only then, or when
// storePicture() is called.
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

class KSharedItem;
class QLineEdit;
class WLabelMovie;
class WRating;
class WTextInput;

class WSharedCustomize : public QWidget {
    Q_OBJECT
public:
    WSharedCustomize(const QList<KSharedItem*>& items, bool withHeading, QWidget* parent);

    // A picture that could not be written is left out of the text: the item keeps its own.
    QString toXml();
    // Writes a newly chosen picture into its numbered file, once; false when it could not be
    // written, which a balloon under the picture then says. The dialogs call it before they
    // change anything, so that the user can try again or choose otherwise.
    bool storePicture();
    // False when the hashtags or the comments are longer than an item keeps, which a balloon on
    // the field then says; nothing is cut, so that the user can shorten them. The dialogs call it
    // before they change anything.
    bool checkTexts();
    // Deletes the file a new picture was written into, when it was not there before: the item it
    // was meant for was never made.
    void discardPicture();

    WLabelMovie* thumbnailBox() const { return m_thumbnail; }
    WRating* ratingWidget() const { return m_rating; }
    QLineEdit* hashtags() const { return m_hashtags; }
    WTextInput* comments() const { return m_comments; }
    bool isLocked() const { return m_locked; }
    bool hasChosenPicture() const { return !m_chosen.isNull(); }

public slots:
    void setThumbnail(const QImage& image);
    void updateThumbnail();
    void resetThumbnail();

private:
    QPixmap placeholder(bool several) const;
    void showPicture(const QImage& image);
    // The hashtags and the comments as the text gives them; null when it leaves them out.
    QString tagsText() const;
    QString commentsText() const;

    WLabelMovie* m_thumbnail = nullptr;
    WRating* m_rating = nullptr;
    WTextInput* m_comments = nullptr;
    QLineEdit* m_hashtags = nullptr;
    QPixmap m_placeholder;
    bool m_defaultPicture = true;
    QImage m_chosen;
    QString m_thumbnailFile;
    // Where the chosen picture was written (empty until it was), and whether it made that file.
    QString m_storedFile;
    bool m_storedInNewFile = false;
    bool m_locked = false;
    bool m_container = false;
    bool m_several = false;
    int m_initialRating = 0;
    bool m_hashtagsEdited = false;
    // The comments as the field gave them back at the start (null when empty).
    QString m_startingComments;
    QList<KSharedItem*> m_items;
};
