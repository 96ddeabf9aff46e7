/*
 * Loads the values of the given items into editable fields and later turns the fields into one
 * customisation text. The constructor records the starting state (rating, comments as rendered,
 * picture file), the slots keep the picture choice in m_chosen and m_defaultPicture, and toXml()
 * compares with that start when there are several items. Throughout, a null string means that a
 * value is left out, an empty one that it is given but blank. WSharedFolderEdit calls
 * checkTexts(), then storePicture(), then toXml(); discardPicture() takes back a file that
 * storePicture() created.
 */
#include "views/WSharedCustomize.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "KSharedCustom.h"
#include "KSharedFile.h"
#include "KSharedItem.h"
#include "KStyle.h"
#include "KThumbnail.h"
#include "chat/KChatHtmlFilter.h"
#include "views/WLabelMovie.h"
#include "views/WChatTextEdit.h"
#include "views/WError.h"
#include "views/WRating.h"
#include "views/WTextInput.h"

namespace {
constexpr int BOX_SIZE = 81;
constexpr int PLACEHOLDER_SIZE = 73;
constexpr int PLACEHOLDER_FONT = 12;
constexpr int PLACEHOLDER_MARGIN = 4;
constexpr int PLACEHOLDER_RADIUS = 3;
constexpr int COMMENTS_MIN_HEIGHT = 100;
constexpr int SECTION_SPACE = 16;
} // namespace

WSharedCustomize::WSharedCustomize(const QList<KSharedItem*>& items, bool withHeading, QWidget* parent)
    : QWidget(parent)
    , m_items(items)
{
    m_several = items.size() > 1;
    m_placeholder = placeholder(m_several);
    // Kept so that toXml() can tell, for several items, whether the user moved the rating.
    m_initialRating = KSharedCustom::ratingForEditing(items);
    const QString tags = KSharedCustom::tagsForEditing(items);
    const QString comments = KSharedCustom::commentsForEditing(items);
    KSharedItem* single = items.size() == 1 ? items.constFirst() : nullptr;
    if (single) {
        m_container = single->isContainer();
        // An image file gets no custom picture here: while locked, storePicture() writes nothing
        // and toXml() leaves the thumbnail out.
        m_locked = single->isFile() && static_cast<KSharedFile*>(single)->isImage();
        if (single->custom() && !single->custom()->thumbnail().isEmpty()) {
            m_thumbnailFile = single->custom()->thumbnail();
            // From here on "not default and nothing chosen" means that the item keeps
            // m_thumbnailFile, which toXml() then names again.
            m_defaultPicture = false;
        }
    } else if (items.isEmpty()) {
        // No items at all means a folder that does not exist yet, as WSharedFolderEdit passes it,
        // so its picture is prepared as a folder's.
        m_container = true;
    }

    auto* layout = new QVBoxLayout(this);
    if (withHeading) {
        auto* heading = new QLabel(m_several ? tr("You can customize appearance of these elements:")
                                             : tr("You can customize appearance of this element:"),
                                   this);
        heading->setWordWrap(true);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // What it shows is already decorated with the folder or file border (showPicture).
    m_thumbnail = new WLabelMovie(THUMBNAILBORDER_NONE, this);
    m_thumbnail->setObjectName(QStringLiteral("thumbnail"));
    m_thumbnail->setFixedSize(BOX_SIZE, BOX_SIZE);
    connect(m_thumbnail, &WLabelMovie::resetClicked, this, &WSharedCustomize::resetThumbnail);
    connect(m_thumbnail, &WLabelMovie::clicked, m_thumbnail, &WLabelMovie::browse);
    connect(m_thumbnail, &WLabelMovie::fileDropped, m_thumbnail, &WLabelMovie::dropImageFromFile);
    // Clicking and dropping a file are both handled by the box itself; the image itself reaches
    // this page through imageDropped, so setThumbnail() is where a choice is recorded.
    connect(m_thumbnail, &WLabelMovie::imageDropped, this, &WSharedCustomize::setThumbnail);
    if (!m_several) {
        m_thumbnail->setReadOnly(m_locked);
        m_thumbnail->setResetEnabled(!m_defaultPicture);
        // A thumbnail that is not ready leaves the box empty; one being made shows once made.
        KThumbnail* thumbnail = single ? single->thumbnail() : nullptr;
        if (!thumbnail)
            m_thumbnail->setPixmap(m_placeholder);
        else if (thumbnail->state() == KThumbnail::STATE_READY)
            showPicture(thumbnail->image());
        else if (thumbnail->state() == KThumbnail::STATE_CREATING)
            connect(thumbnail, &KThumbnail::stateChanged, this, &WSharedCustomize::updateThumbnail);
    } else {
        // One picture cannot be chosen for several items; the lock makes toXml() leave out the
        // thumbnail, so each item's own is not mentioned.
        m_locked = true;
        m_thumbnail->setReadOnly(true);
        m_thumbnail->setPixmap(m_placeholder);
    }

    m_rating = new WRating(this);
    m_rating->setObjectName(QStringLiteral("rating"));
    m_rating->setRating(m_initialRating);
    m_hashtags = new QLineEdit(tags, this);
    m_hashtags->setObjectName(QStringLiteral("hashtags"));
    // textEdited is emitted for the user's typing and not for setText(), so the tags filled in at
    // the start do not count as an edit.
    connect(m_hashtags, &QLineEdit::textEdited, this, [this] { m_hashtagsEdited = true; });
    m_comments = new WTextInput(true, this);
    m_comments->setObjectName(QStringLiteral("comments"));
    m_comments->setMinimumHeight(COMMENTS_MIN_HEIGHT);
    // Comments may come from other people's files and computers: reduced to what chat text may
    // hold before the field renders them. Always read as HTML, even without a tag.
    m_comments->edit()->setHtml(KChatHtmlFilter::filter(comments));
    // Read back from the field after filtering and rendering, because commentsText() compares
    // against the same toHtml(); the raw text could differ from it without any edit.
    m_startingComments = m_comments->toHtml();

    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    };
    auto* row = new QHBoxLayout;
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(label(tr("&Rating:"), m_rating));
    column->addWidget(m_rating);
    column->addWidget(label(tr("&Hashtags:"), m_hashtags));
    column->addWidget(m_hashtags);
    row->addLayout(column, 1);
    layout->addLayout(row);
    layout->addSpacing(SECTION_SPACE);
    layout->addWidget(label(tr("&Comments:"), m_comments));
    layout->addWidget(m_comments);
}

QPixmap WSharedCustomize::placeholder(bool several) const
{
    QPixmap picture(PLACEHOLDER_SIZE, PLACEHOLDER_SIZE);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    QFont font = this->font();
    font.setPixelSize(PLACEHOLDER_FONT);
    painter.setFont(font);
    // The text gets a square of 73 - 2 * 4 = 65 pixels, clear of the frame.
    const QRect inside = picture.rect().adjusted(PLACEHOLDER_MARGIN, PLACEHOLDER_MARGIN, -PLACEHOLDER_MARGIN,
                                                 -PLACEHOLDER_MARGIN);
    painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap,
                     several ? tr("Thumbnail edition is only possible for one element")
                             : tr("Drop thumbnail or click here"));
    // The half-pixel inset puts the one-pixel line on pixel centres, from 0.5 to 72.5, so that
    // antialiasing does not smear it over two rows or cut it at the edge.
    painter.drawRoundedRect(QRectF(picture.rect()).adjusted(0.5, 0.5, -0.5, -0.5), PLACEHOLDER_RADIUS,
                            PLACEHOLDER_RADIUS);
    return picture;
}

void WSharedCustomize::showPicture(const QImage& image)
{
    const ETHUMBNAILBORDER border = m_container ? THUMBNAILBORDER_ROUNDED : THUMBNAILBORDER_FRAMED;
    m_thumbnail->setPixmap(QPixmap::fromImage(WLabelMovie::transform(image, BOX_SIZE, BOX_SIZE, border)));
}

void WSharedCustomize::setThumbnail(const QImage& image)
{
    // A null image must not get through: a null m_chosen is how the other methods know that
    // nothing was chosen.
    if (image.isNull())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_chosen = KSharedCustom::resizeImage(image, m_container);
    showPicture(m_chosen);
    QApplication::restoreOverrideCursor();
    m_defaultPicture = false;
    m_thumbnail->setResetEnabled(true);
}

void WSharedCustomize::resetThumbnail()
{
    m_thumbnail->setPixmap(m_placeholder);
    // With no chosen picture and m_defaultPicture set, toXml() gives an empty thumbnail instead of
    // m_thumbnailFile, which is how the item's own picture is given up.
    m_chosen = QImage();
    m_defaultPicture = true;
    m_thumbnail->setResetEnabled(false);
}

void WSharedCustomize::updateThumbnail()
{
    // Works from sender(), so it is meant to be reached through KThumbnail::stateChanged. A
    // picture the user has chosen in the meantime is not painted over by the late thumbnail.
    auto* thumbnail = qobject_cast<KThumbnail*>(sender());
    if (thumbnail && thumbnail->state() == KThumbnail::STATE_READY && m_chosen.isNull())
        showPicture(thumbnail->image());
}

bool WSharedCustomize::storePicture()
{
    // Having nothing to write counts as success. A filled m_storedFile means that it was already
    // written, so toXml() can call this again without making a second file.
    if (m_locked || m_chosen.isNull() || !m_storedFile.isEmpty())
        return true;
    KSharedItem* single = m_items.size() == 1 ? m_items.constFirst() : nullptr;
    // Only one of the account's numbered picture files is ever replaced in place.
    m_storedInNewFile = m_thumbnailFile.isEmpty() || !single || !single->custom();
    // The flag decides what discardPicture() may do: a file created here can be deleted again,
    // while a replaced one belonged to the item before.
    m_storedFile = m_storedInNewFile ? KSharedCustom::createThumbnailFile(m_chosen, m_container)
                                     : single->custom()->replaceThumbnailFile(m_chosen);
    if (!m_storedFile.isEmpty())
        return true;
    new WError(tr("Picture not stored"), KSharedCustom::pictureNotStoredText(), window(), m_thumbnail, false);
    return false;
}

void WSharedCustomize::discardPicture()
{
    if (m_storedInNewFile && !m_storedFile.isEmpty())
        QFile::remove(m_storedFile);
    // Forgetting the path lets a later storePicture() write the picture again.
    m_storedFile.clear();
}

QString WSharedCustomize::tagsText() const
{
    // Null leaves the tags out for several items until the user types in the field; for one item
    // they are always given.
    if (m_several && !m_hashtagsEdited)
        return QString();
    const QString tags = m_hashtags->text().simplified();
    // A cleared field must come out empty and not null, or clearing the tags would look like
    // leaving them alone.
    return tags.isNull() ? QLatin1String("") : tags;
}

QString WSharedCustomize::commentsText() const
{
    // An empty field gives no markup at all: the item then has no comments.
    const QString smallHtml = m_comments->toHtml();
    // Compared by content, so comments changed and then put back count as untouched.
    if (m_several && smallHtml == m_startingComments)
        return QString();
    return smallHtml.isNull() ? QLatin1String("") : smallHtml;
}

bool WSharedCustomize::checkTexts()
{
    // Measured as the item keeps them, markup included.
    const int most = KSharedCustom::MAX_TEXT;
    QWidget* field = nullptr;
    QString text;
    if (tagsText().toLower().size() > most) {
        field = m_hashtags;
        text = tr("Hashtags can hold at most %L1 characters.").arg(most);
    } else if (KSharedCustom::cleanComments(commentsText()).size() > most) {
        field = m_comments;
        text = tr("Comments can hold at most %L1 characters, their formatting included.").arg(most);
    }
    if (!field)
        return true;
    new WError(tr("Text too long"), text, window(), field, false);
    return false;
}

QString WSharedCustomize::toXml()
{
    // Stays null, and so left out, when the page is locked or when the chosen picture could not be
    // written.
    QString thumbnail;
    if (!m_locked) {
        if (!m_chosen.isNull()) {
            if (storePicture())
                thumbnail = m_storedFile;
        } else if (m_defaultPicture) {
            thumbnail = QLatin1String("");
        } else {
            thumbnail = m_thumbnailFile;
        }
    }
    QString rating;
    // For several items an unmoved rating is left out: starting at 3 and still at 3 gives null,
    // moving it to 4 gives "4". For one item it is always given.
    if (!m_several || m_rating->rating() != m_initialRating)
        rating = QString::number(m_rating->rating());
    const QString tags = tagsText();
    const QString comments = commentsText();
    // Reached with all four null only for several items that were left as they were; the null
    // result tells the caller that there is nothing to change.
    if (rating.isNull() && tags.isNull() && comments.isNull() && thumbnail.isNull())
        return QString();
    return KSharedCustom::customText(rating, tags, comments, thumbnail);
}
