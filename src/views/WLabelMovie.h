#pragma once
// The picture widget: still or animated pictures (anything QMovie reads), cross-faded from the
// old picture to the new one and framed with a border style. When editable it highlights on
// hover and takes a new picture by drop, paste or browsing, and a small hover button resets it.
//
// Its static transform functions are the one renderer of every thumbnail and avatar; the QImage
// forms are reentrant and also run in background tasks.
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "KStyle.h"

class QMovie;
class QToolButton;

class WLabelMovie : public QWidget {
    Q_OBJECT
public:
    explicit WLabelMovie(ETHUMBNAILBORDER border = THUMBNAILBORDER_NONE, QWidget* parent = nullptr);

    ETHUMBNAILBORDER borderStyle() const { return m_border; }
    // Values above 3 are ignored.
    void setBorderStyle(ETHUMBNAILBORDER border);
    // Read-only (the start state): no clicks, drops, pastes, hover look or reset button.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    void setResetEnabled(bool enabled);
    void setMovie(const QString& fileName);
    void setPixmap(const QPixmap& pixmap);
    // The share of the new picture in a running cross-fade; 1 outside one.
    double fade() const { return m_fade; }
    bool isEmpty() const { return !m_current; }
    QMovie* movie() const { return m_current; }

    // Draws the current (or, during a cross-fade, the previous) picture centred in `rect`, and
    // tells where through `place`.
    virtual void drawMovie(QRect& rect, QPainter& painter, QRect* place, bool current);

    // Whether the clipboard offers a picture: the one local file of its only URL when it is a
    // readable picture, else (no URL, or several) an image of its own.
    static bool clipboardOffersImage();

    static QImage transform(const QImage& image, int w, int h, ETHUMBNAILBORDER border);
    static QImage transform(const QImage& image, QSize size, ETHUMBNAILBORDER border);
    static QImage transform(const QImage& image, QRect box, ETHUMBNAILBORDER border);
    static QPixmap transform(const QPixmap& picture, int w, int h, ETHUMBNAILBORDER border);
    static QPixmap transform(const QPixmap& picture, QSize size, ETHUMBNAILBORDER border);
    static QPixmap transform(const QPixmap& picture, QRect box, ETHUMBNAILBORDER border);
    // Reads a local picture file, its format told by its content; a null picture when there is
    // none (an empty name too).
    static QImage readImageFile(const QString& fileName);

public slots:
    // New picture bytes; an empty format is detected from the content, empty data empties the
    // widget.
    void setMovie(const QByteArray& data, const QByteArray& format);
    void abortTransition();
    void browse();
    void dropImageFromClipboard();
    void dropImageFromFile(const QString& fileName);

signals:
    void resetClicked();
    void clicked();
    void fileDropped(const QString& filename);
    void imageDropped(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool isEditable() const;
    void showResetButton(bool underPointer);
    QPixmap rendered(QMovie* movie, QSize box);

    // The last rendering of each movie's frame, so that painting does not scale and decorate the
    // same frame again at every repaint.
    struct Rendering {
        const QMovie* movie = nullptr;
        qint64 frame = 0;
        QSize box;
        ETHUMBNAILBORDER border = THUMBNAILBORDER_NONE;
        QPixmap pixmap;
    };

    QToolButton* m_reset;
    QMovie* m_previous = nullptr;
    QMovie* m_current = nullptr;
    double m_fade = 1;
    ETHUMBNAILBORDER m_border;
    bool m_readOnly = true;
    bool m_resetEnabled = false;
    int m_fadeTimer = -1;
    Rendering m_renderings[2];
};
