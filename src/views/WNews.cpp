/*
 * Loads the news feed and lists its entries in a scroll area. A run starts in reload, which raises
 * the loading flag, starts the progress display, empties the list and asks the feed; the feed
 * answers by signal with items or a failure. Either answer adds to the same layout, lowers the
 * flag and emits loaded, which fades the progress out. Link clicks travel as a signal from the
 * item widget to the page, which chooses how to open them.
 */
#include "views/WNews.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "KMain.h"
#include "KTranslator.h"
#include "utils/links.h"
#include "utils/log.h"
#include "views/WProgress.h"

namespace {
const QString FONTS = QStringLiteral("Verdana, Arial, Helvetica, sans-serif");

// The frame of every content block, made once per run from the fonts and colours of that moment.
const QString& htmlPrefix()
{
    static QString prefix;
    if (!prefix.isEmpty())
        return prefix;
    const QFont font = QApplication::font();
    const int points = font.pointSize();
    const QString accent = App->colors.orange.name();
    // All six values go in through one arg call, so a percent sign inside a font name is not taken
    // for another place marker. Sizes follow the application font: at 9 points, body text and h3
    // get 9, h2 gets 11 and h1 gets 13.
    const QString style = QStringLiteral(
        ".content, .content *, .content * *, .content * * * { font-family: \"%1\", %6; font-size: %2pt; }"
        ".title { font-family: %6; font-size: %2pt; }"
        "a:link, a:active, a:visited { text-decoration: none; color: %3; border: none; }"
        "a:hover { text-decoration: underline; color: %3; border: none; }"
        "h1 { color: #808080; font-size: %5pt; font-weight: bold; }"
        "h2 { color: #808080; font-size: %4pt; font-weight: bold; }"
        "h3 { font-size: %2pt; font-weight: bold; color: #808080; }"
        "small { color: #B2B2B2; font-size: %2pt; }"
        ".big { margin-bottom: 15px; }"
        "p { margin: 8px 0 5px 0; }"
        "tr { vertical-align: middle; }"
        "td { padding-top: 7px; padding-bottom: 7px; padding-right: 15px; }")
        .arg(font.family(), QString::number(points), accent, QString::number(points + 2), QString::number(points + 4), FONTS);
    prefix = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
        "<style type=\"text/css\">%1</style></head><body><div class='content'>")
        .arg(style);
    return prefix;
}

// Closes the div, body and html that the prefix leaves open, so an item's content has to be a
// fragment, not a whole document.
const QString HTML_SUFFIX = QStringLiteral("</div></body></html>");
} // namespace

WNewsItemWidget::WNewsItemWidget(const NewsItem& item, QWidget* parent)
    : QFrame(parent)
    , m_item(item)
{
    const QString& prefix = htmlPrefix();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    const QColor accent = App->colors.orange;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With the Maximum policy the frame does not grow past the height its layout asks for, so a
    // folded item shrinks to its title.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The selector names the class, which keeps border and background on the frame and off the
    // button and label inside it.
    setStyleSheet(QStringLiteral("WNewsItemWidget { padding: 5px; background: %1; border: 1px solid %2; }")
                      .arg(palette.color(QPalette::Base).name(), palette.color(QPalette::AlternateBase).darker(120).name()));

    m_title = new QPushButton(item.title, this);
    m_title->setObjectName(QStringLiteral("newsTitle"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setStyleSheet(QStringLiteral(
        "QPushButton { font-family: \"%1\", %2; color: %3; font-size: %4pt; font-weight: bold; border: none; "
        "text-align: left; padding: 8px; } QPushButton:hover { color: %5; text-decoration: underline; }")
                               .arg(font.family(), FONTS, accent.name(), QString::number(font.pointSize() + 2),
                                   accent.lighter(120).name()));
    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("newsContent"));
    m_content->setWordWrap(true);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_content->setTextFormat(Qt::RichText);
    m_content->setText(prefix + item.content + HTML_SUFFIX);
    m_content->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links go through the page's checking slot, never straight to the desktop.
    m_content->setOpenExternalLinks(false);
    connect(m_content, &QLabel::linkActivated, this, [this](const QString& link) { emit linkActivated(QUrl(link)); });
    m_content->setStyleSheet(QStringLiteral("QLabel { font-family: \"%1\", %2; border: none; text-align: left; "
                                            "padding: 5px; font-size: %3pt; }")
                                 .arg(font.family(), FONTS, QString::number(font.pointSize() + 2)));
    layout->addWidget(m_title);
    layout->addWidget(m_content);
    m_content->setVisible(item.open);
    connect(m_title, &QPushButton::released, this, &WNewsItemWidget::titleClicked);
}

// Flips the widget's own copy of the item. A reload builds new widgets, so folding done by hand is
// lost and the feed's open value counts again.
void WNewsItemWidget::titleClicked()
{
    m_item.open = !m_item.open;
    m_content->setVisible(m_item.open);
}

WNews::WNews(QWidget* parent)
    : WPageTab(parent)
    , m_feed(new KNewsFeed(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(tr("News"));
    // Lets the inner widget follow the width of the viewport, so that long content wraps to it.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1 }")
                              .arg(QApplication::palette().color(QPalette::AlternateBase).name()));
    auto* inner = new QWidget(scroll);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_items = new QVBoxLayout(inner);
    m_items->setContentsMargins(12, 12, 12, 12);
    m_items->setSpacing(12);
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    m_progress = new WProgress(this);
    connect(this, &WNews::loaded, m_progress, &WProgress::fadeOut);
    connect(m_feed, &KNewsFeed::itemsReady, this, &WNews::showItems);
    connect(m_feed, &KNewsFeed::failed, this, &WNews::loadFailed);
    // Comes last: reload uses the item layout and the progress display, and the feed's answer
    // needs the connections made above.
    reload();
}

// The news do not depend on the path, so a change of path does not fetch them again.
void WNews::setPath(const QString&, const QVariant&) {}

void WNews::reload()
{
    // A request during a running load is dropped; otherwise two answers could add their items to
    // the same list.
    if (m_loading)
        return;
    m_loading = true;
    m_progress->start(tr("Loading..."));
    clearItems();
    m_feed->load(QUrl(KTranslator::url(QStringLiteral("newsapi"))));
}

// Empties the layout from its end. takeAt hands over the layout entry but leaves the widget with
// its parent, so both are disposed of here: the widget vanishes at once and is deleted from the
// event loop. The closing stretch has no widget, only an entry.
void WNews::clearItems()
{
    while (m_items->count() > 0) {
        QLayoutItem* entry = m_items->takeAt(m_items->count() - 1);
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
}

void WNews::showItems(const QList<NewsItem>& items)
{
    for (const NewsItem& item : items) {
        if (item.label) {
            auto* line = new QLabel(item.title, m_items->parentWidget());
            // Markup in a label's title is shown as typed instead of being interpreted.
            line->setTextFormat(Qt::PlainText);
            m_items->addWidget(line);
            continue;
        }
        auto* widget = new WNewsItemWidget(item, m_items->parentWidget());
        connect(widget, &WNewsItemWidget::linkActivated, this, &WNews::openLink);
        m_items->addWidget(widget);
    }
    // The stretch takes up spare height so the items stay at the top. An empty list leaves just
    // this entry.
    m_items->addStretch();
    // The flag falls before the signal, so a slot connected to loaded may call reload again.
    m_loading = false;
    emit loaded();
}

// A failed load ends like a finished one, with a line saying so, so that a later reload can retry.
void WNews::loadFailed(const QString& reason)
{
    qCWarning(utils::log::debug) << "news feed not available:" << reason;
    displayError(false);
    m_items->addStretch();
    m_loading = false;
    emit loaded();
}

void WNews::displayError(bool silent)
{
    if (silent)
        return;
    // The label gets HTML for the colour, so the translated text has to be escaped.
    auto* label = new QLabel(QStringLiteral("<html><body><font color=\"%1\">%2</font></body></html>")
                                 .arg(palette().color(QPalette::Disabled, QPalette::Text).name(), tr("Not available").toHtmlEscaped()),
        m_items->parentWidget());
    label->setObjectName(QStringLiteral("newsError"));
    m_items->addWidget(label);
}

void WNews::openLink(const QUrl& url)
{
    if (url.scheme().toLower() == QLatin1String("website"))
        QDesktopServices::openUrl(QUrl(KTranslator::url(url.host())));
    else
        utils::openAllowedLink(url);
}
