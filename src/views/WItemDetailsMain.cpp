/*
 * Paints a line or small table of rich text and fades the old text out when nothing replaces it.
 * Both setters choose the picture first and then hand the html to updateHtml(), which either
 * starts the fade timer or ends all fading. The paint event only reads the stored old and new text
 * and the progress between them.
 */
#include "views/WItemDetailsMain.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "utils/resources.h"
#include "views/WLabelMovie.h"

WItemDetailsMain::WItemDetailsMain(QWidget* parent)
    : QWidget(parent)
    , m_picture(new WLabelMovie(THUMBNAILBORDER_NONE, this))
{
    m_picture->setObjectName(QStringLiteral("statusPicture"));
    m_picture->setGeometry(0, 0, 16, 16);
    m_timer.setInterval(FADE_STEP_MS);
    connect(&m_timer, &QTimer::timeout, this, &WItemDetailsMain::onTimeout);
}

// Only a marker at the very start counts. "[INFO]Ready" gives the text "Ready", the info picture
// and an offset of 18, which leaves two pixels after the 16 pixel picture.
void WItemDetailsMain::setText(const QString& text)
{
    static const QList<std::pair<QString, QString>> markers {
        {QStringLiteral("[UPDATING]"), QStringLiteral(":/icons/updating_16x16.gif")},
        {QStringLiteral("[WARNING]"), QStringLiteral(":/icons/warning_16x16.png")},
        {QStringLiteral("[INFO]"), QStringLiteral(":/icons/info")}};
    utils::initResources();
    QString rest = text;
    QString picture;
    double offset = 0;
    for (const auto& [marker, file] : markers) {
        if (text.startsWith(marker)) {
            rest = text.mid(marker.size());
            picture = file;
            offset = ICON_OFFSET;
            break;
        }
    }
    // The line can name other people (a contact whose answer is awaited): it is escaped.
    if (!rest.isEmpty())
        rest = QStringLiteral("<td><font color=\"%1\">%2</font></td>")
                   .arg(palette().color(QPalette::Disabled, QPalette::Text).name(), rest.toHtmlEscaped());
    // The same line again (the panel refreshes often) must not restart the picture's fade and
    // animation.
    if (picture != m_pictureFile)
        showPicture(picture);
    updateHtml(offset, rest);
}

void WItemDetailsMain::setHtml(const QString& html)
{
    showPicture(QString());
    updateHtml(0, html);
}

void WItemDetailsMain::showPicture(const QString& file)
{
    m_pictureFile = file;
    if (file.isEmpty())
        m_picture->setMovie(QByteArray(), QByteArray());
    else
        m_picture->setMovie(file);
}

// Only a visible text that goes away fades. A new text stands at full opacity at once, and
// abortTransition() ends the fade that showPicture() may just have started, so that picture and
// text appear together. An unchanged text returns early and leaves a running fade alone.
void WItemDetailsMain::updateHtml(double offset, const QString& html)
{
    if (offset == m_offset && html == m_html)
        return;
    if (isVisible() && html.isEmpty()) {
        m_previousOffset = m_offset;
        m_previousHtml = m_html;
        m_progress = 0;
        m_timer.start();
    } else {
        m_progress = 1;
        m_timer.stop();
        m_picture->abortTransition();
    }
    m_offset = offset;
    m_html = html;
    update();
}

void WItemDetailsMain::onTimeout()
{
    // Rounding can leave ten steps of 0.1 just under 1 and the next one above it; the value is
    // then set to exactly 1, so that 1 - m_progress does not go below zero in the paint event.
    m_progress += 0.1;
    if (m_progress >= 1) {
        m_progress = 1;
        m_timer.stop();
    }
    update();
}

void WItemDetailsMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QTextDocument document;
    document.setDocumentMargin(0);
    const auto draw = [&](const QString& html, double offset, double opacity) {
        if (html.isEmpty() || opacity <= 0)
            return;
        document.setHtml(html);
        painter.save();
        painter.setOpacity(opacity);
        painter.translate(offset, 0);
        document.drawContents(&painter);
        painter.restore();
    };
    draw(m_previousHtml, m_previousOffset, 1 - m_progress);
    draw(m_html, m_offset, m_progress);
}
