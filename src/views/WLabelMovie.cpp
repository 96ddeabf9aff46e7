/*
 * Shows a still picture or an animation in a box and cross-fades when it changes. In a visible
 * widget setMovie() moves the shown movie to m_previous and starts a timer; each tick raises
 * m_fade, from which the paint event takes both opacities, until abortTransition() drops the old
 * movie. Clicks, drops, pastes and the file dialog only emit signals, so the receiver has to set
 * the new picture. The transform() functions fit an image into a box and leave the widget's state
 * alone.
 */
#include "views/WLabelMovie.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>
#include <QToolButton>
#include <algorithm>

#include "KMain.h"
#include "KNetwork.h"
#include "utils/assert_log.h"
#include "utils/resources.h"

namespace {
constexpr int FADE_TICK_MS = 40;
constexpr double FADE_STEP = 0.1;
constexpr double INVISIBLE = 0.1;
constexpr int RESET_MARGIN = 4;
const QString DIRECTORY_KEY = QStringLiteral("WLabelMovieDirectory");

// The part of a picture that has the box's proportions, around its centre.
QRect centredCrop(int W, int H, int w, int h)
{
    // A picture wider than high is cut at the sides, any other at top and bottom. With a 50 x 50
    // box, a 200 x 100 picture gives cw 100 and a crop from x 50; a 100 x 300 one gives ch 100 and
    // a crop from y 100.
    if (W > H) {
        const int cw = int(double(H) / h * w);
        return W - cw >= 2 ? QRect((W - cw) / 2, 0, cw, H) : QRect(0, 0, cw, H);
    }
    const int ch = int(double(W) / w * h);
    return H - ch >= 2 ? QRect(0, (H - ch) / 2, W, ch) : QRect(0, 0, W, ch);
}

QImage centredOnCanvas(const QImage& picture, int w, int h)
{
    QImage canvas(w, h, QImage::Format_ARGB32);
    canvas.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&canvas);
    p.drawImage((w - picture.width()) / 2, (h - picture.height()) / 2, picture);
    p.end();
    return canvas;
}

bool canReadImage(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    QImageReader reader(fileName);
    // The content decides the format, so a wrong or missing suffix does no harm; canRead() is a
    // quick test that does not decode the whole picture.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}
} // namespace

WLabelMovie::WLabelMovie(ETHUMBNAILBORDER border, QWidget* parent)
    : QWidget(parent)
    , m_reset(new QToolButton(this))
    , m_border(border)
{
    utils::initResources();
    m_reset->setObjectName(QStringLiteral("reset"));
    m_reset->setIcon(QIcon(QStringLiteral(":/actions/delete.png")));
    m_reset->setToolTip(tr("Reset thumbnail to default"));
    m_reset->setAccessibleName(m_reset->toolTip());
    m_reset->setAutoRaise(true);
    m_reset->hide();
    connect(m_reset, &QToolButton::clicked, this, &WLabelMovie::resetClicked);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAcceptDrops(true);
}

void WLabelMovie::setBorderStyle(ETHUMBNAILBORDER border)
{
    if (border > THUMBNAILBORDER_AVATAR || border < THUMBNAILBORDER_NONE)
        return;
    m_border = border;
    update();
}

void WLabelMovie::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // No enter event comes when the state changes under a resting pointer, so the button is
    // decided again from underMouse().
    showResetButton(underMouse());
    update();
}

void WLabelMovie::setResetEnabled(bool enabled)
{
    if (enabled == m_resetEnabled)
        return;
    m_resetEnabled = enabled;
    showResetButton(underMouse());
}

// Clicks, drops, the paste menu, the reset button and the hover look depend on this; browse() and
// the dropImage functions do not ask it.
bool WLabelMovie::isEditable() const
{
    return isEnabled() && !m_readOnly;
}

void WLabelMovie::showResetButton(bool underPointer)
{
    m_reset->setVisible(underPointer && isEditable() && m_resetEnabled);
}

void WLabelMovie::setMovie(const QByteArray& data, const QByteArray& format)
{
    if (m_current) {
        auto* buffer = qobject_cast<QBuffer*>(m_current->device());
        if (!buffer) {
            qCritical("WLabelMovie::setMovie device cannot be casted to QBuffer");
            ASSERT_LOG(buffer);
            return;
        }
        // The same bytes again leave the animation and a running fade as they are; the format is
        // not compared.
        if (buffer->data() == data)
            return;
    } else if (data.isEmpty()) {
        return;
    }

    // One old movie at most is kept, so a change during a fade drops the oldest picture at once
    // and fades anew from the one that was coming in.
    delete m_previous;
    m_previous = nullptr;
    if (isVisible()) {
        m_previous = m_current;
        m_fade = 0;
        if (m_fadeTimer < 0)
            m_fadeTimer = startTimer(FADE_TICK_MS, Qt::CoarseTimer);
    } else {
        m_fade = 1;
        delete m_current;
    }
    m_current = nullptr;

    if (!data.isEmpty()) {
        auto* buffer = new QBuffer;
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        m_current = new QMovie(buffer, format, this);
        // QMovie does not own its device; as the movie's child the buffer is deleted together with
        // it.
        buffer->setParent(m_current);
        connect(m_current, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
        m_current->start();
        // Pausing works only on a movie that runs, so start() comes first; showEvent() resumes it.
        if (!isVisible())
            m_current->setPaused(true);
    }
    update();
}

void WLabelMovie::setMovie(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    setMovie(file.readAll(), QByteArray());
}

void WLabelMovie::setPixmap(const QPixmap& pixmap)
{
    // As PNG bytes a pixmap takes the same way as an animation, with the same comparison and the
    // same fade.
    setMovie(utils::pngBytes(pixmap.toImage()), QByteArrayLiteral("PNG"));
}

// Puts a fade into its final state, both after the last tick and when a caller wants the new
// picture at once. A timer id of -1 means that none runs, which setMovie() tests before it starts
// one.
void WLabelMovie::abortTransition()
{
    m_fade = 1;
    delete m_previous;
    m_previous = nullptr;
    if (m_fadeTimer >= 0)
        killTimer(m_fadeTimer);
    m_fadeTimer = -1;
    update();
}

void WLabelMovie::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_fadeTimer)
        return QWidget::timerEvent(event);
    // The tolerance absorbs rounding: nine ticks bring m_fade to about 0.9 and the tenth ends the
    // fade, roughly 400 ms after it began.
    if (m_fade + FADE_STEP < 1 - 1e-9) {
        m_fade += FADE_STEP;
        update();
    } else {
        abortTransition();
    }
}

QPixmap WLabelMovie::rendered(QMovie* movie, QSize box)
{
    // The old and the new picture have a cache slot each, so a cross-fade does not transform both
    // again on every tick. The movie pointer is only compared; the frame's cacheKey tells a new
    // movie from a deleted one at the same address.
    Rendering& cache = m_renderings[movie == m_current ? 1 : 0];
    const QImage frame = movie->currentImage();
    if (cache.movie != movie || cache.frame != frame.cacheKey() || cache.box != box || cache.border != m_border) {
        cache.movie = movie;
        cache.frame = frame.cacheKey();
        cache.box = box;
        cache.border = m_border;
        cache.pixmap = QPixmap::fromImage(transform(frame, box, m_border));
    }
    return cache.pixmap;
}

void WLabelMovie::drawMovie(QRect& rect, QPainter& painter, QRect* place, bool current)
{
    QMovie* movie = current ? m_current : m_previous;
    // The two opacities add up to 1: at m_fade 0.3 the new picture gets 0.3 and the old one 0.7.
    double opacity = current ? m_fade : 1 - m_fade;
    if (opacity < INVISIBLE)
        opacity = 0;
    opacity = std::min(opacity, 1.0);
    if (!movie)
        return;
    QPixmap picture = rendered(movie, rect.size());
    const QRect where(std::max(0, rect.left() + rect.width() / 2 - picture.width() / 2),
                      std::max(0, rect.top() + rect.height() / 2 - picture.height() / 2), picture.width(),
                      picture.height());
    if (place)
        *place = where;
    painter.setOpacity(opacity);
    if (opacity == 0)
        return;
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        picture = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
    }
    painter.drawPixmap(where, picture);
}

void WLabelMovie::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    QStyleOption option;
    option.initFrom(this);
    if (!isEditable())
        option.state &= ~QStyle::State_MouseOver;
    KStyle::drawBackground(&painter, &option);
    QRect box = rect();
    QRect place;
    drawMovie(box, painter, &place, false);
    drawMovie(box, painter, &place, true);
    painter.restore();
}

void WLabelMovie::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = m_reset->sizeHint();
    m_reset->setGeometry(width() - size.width() - RESET_MARGIN, RESET_MARGIN, size.width(), size.height());
}

void WLabelMovie::enterEvent(QEnterEvent* event)
{
    showResetButton(true);
    QWidget::enterEvent(event);
}

void WLabelMovie::leaveEvent(QEvent* event)
{
    showResetButton(false);
    QWidget::leaveEvent(event);
}

void WLabelMovie::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEditable()) {
        event->ignore();
        return;
    }
    event->accept();
    emit clicked();
}

void WLabelMovie::showEvent(QShowEvent* event)
{
    // Only a paused movie is resumed, so one that has run to its end does not start again.
    if (m_current && m_current->state() == QMovie::Paused)
        m_current->setPaused(false);
    QWidget::showEvent(event);
}

void WLabelMovie::hideEvent(QHideEvent* event)
{
    if (m_current && m_current->state() == QMovie::Running)
        m_current->setPaused(true);
    QWidget::hideEvent(event);
}

void WLabelMovie::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isEditable() || event->mimeData()->urls().size() != 1) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void WLabelMovie::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!isEditable() || urls.size() != 1)
        return;
    // The name is empty when the address is no local file; the receiver has to expect that.
    emit fileDropped(urls.first().toLocalFile());
    event->acceptProposedAction();
}

bool WLabelMovie::clipboardOffersImage()
{
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return false;
    const QList<QUrl> urls = data->urls();
    // A single address decides alone and must lead to a readable local file; image data is asked
    // for only without one.
    if (urls.size() == 1)
        return canReadImage(urls.first().toLocalFile());
    return data->hasImage();
}

void WLabelMovie::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEditable() || !clipboardOffersImage()) {
        event->ignore();
        return;
    }
    event->accept();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Paste image"), this, &WLabelMovie::dropImageFromClipboard);
    menu->popup(event->globalPos());
}

void WLabelMovie::dropImageFromClipboard()
{
    // The clipboard may have changed while the menu was open, so its content is examined again.
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return;
    if (data->hasImage())
        emit imageDropped(qvariant_cast<QImage>(data->imageData()));
    else if (data->urls().size() == 1)
        emit fileDropped(data->urls().first().toLocalFile());
}

void WLabelMovie::dropImageFromFile(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = readImageFile(fileName);
    // Restored before the signal, so that the receivers run with the normal cursor; each override
    // needs one restore.
    QApplication::restoreOverrideCursor();
    if (!image.isNull())
        emit imageDropped(image);
}

void WLabelMovie::browse()
{
    QString filters;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        filters += QStringLiteral("*.") + QString::fromLatin1(format).toLower() + QLatin1Char(' ');
    filters = filters.simplified();

    QSettings* settings = App->network->GetSettings();
    QString start = settings->value(DIRECTORY_KEY).toString();
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Choose image"), start, tr("Images (%1)").arg(filters),
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return;
    // The chosen file itself is stored, not its folder; once it is gone, the exists() test above
    // falls back to the pictures folder.
    settings->setValue(DIRECTORY_KEY, QFileInfo(chosen).absoluteFilePath());
    emit fileDropped(chosen);
}

QImage WLabelMovie::transform(const QImage& image, int w, int h, ETHUMBNAILBORDER border)
{
    // A box without area holds no picture; the crop would divide by its width or height.
    if (w <= 0 || h <= 0)
        return QImage();
    if (image.isNull())
        return image;
    QImage picture = KStyle::scalableImage(image);
    // A framed picture goes to decorateImage() uncropped. Otherwise one that exceeds the box is
    // cropped and scaled: 400 x 200 for a 100 x 100 box gives the middle 200 x 200 at half size.
    // One that fits is not enlarged: without a border it returns as it is, else it is centred on a
    // canvas of the box's size.
    if (border != THUMBNAILBORDER_FRAMED) {
        if (picture.width() > w || picture.height() > h)
            picture = picture.copy(centredCrop(picture.width(), picture.height(), w, h))
                          .scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else if (border == THUMBNAILBORDER_NONE)
            return picture;
        else
            picture = centredOnCanvas(picture, w, h);
    }
    if (border == THUMBNAILBORDER_NONE || picture.isNull())
        return picture;
    return KStyle::decorateImage(picture, border, QSize(w, h));
}

QImage WLabelMovie::readImageFile(const QString& fileName)
{
    // A dropped or pasted address that is no local file gives no name: nothing to read.
    if (fileName.isEmpty())
        return QImage();
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // A failed read gives a null image, for which dropImageFromFile() emits nothing.
    return reader.read();
}

QImage WLabelMovie::transform(const QImage& image, QSize size, ETHUMBNAILBORDER border)
{
    return transform(image, size.width(), size.height(), border);
}

QImage WLabelMovie::transform(const QImage& image, QRect box, ETHUMBNAILBORDER border)
{
    // Only the size of the box counts, not its position.
    return transform(image, box.width(), box.height(), border);
}

QPixmap WLabelMovie::transform(const QPixmap& picture, int w, int h, ETHUMBNAILBORDER border)
{
    // Cropping and framing work on images, so the pixmap is converted to one and back.
    return QPixmap::fromImage(transform(picture.toImage(), w, h, border));
}

QPixmap WLabelMovie::transform(const QPixmap& picture, QSize size, ETHUMBNAILBORDER border)
{
    return transform(picture, size.width(), size.height(), border);
}

QPixmap WLabelMovie::transform(const QPixmap& picture, QRect box, ETHUMBNAILBORDER border)
{
    return transform(picture, box.width(), box.height(), border);
}
