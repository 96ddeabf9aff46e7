/*
 * Shows the details of what is selected in an item view: picture, title, rating and a stack of
 * four pages. Changes of selection or data start a timer, and updateDetailsFromView then reads
 * everything afresh from the model through item roles. Facts about the whole model are asked for
 * with an invalid index. Each page is enabled only when it has something to show, and a click on
 * the pages moves to the next enabled one. Edits of rating or picture go to the model through
 * setData and are not kept here.
 */
#include "views/WItemDetails.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QFontInfo>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QPainter>

#include "KItem.h"
#include "KMain.h"
#include "KTranslator.h"
#include "chat/KChatHtmlFilter.h"
#include "utils/links.h"
#include "utils/resources.h"
#include "views/WItemDetailsMain.h"
#include "views/WItemDetailsProgress.h"
#include "views/WLabel.h"
#include "views/WLabelMovie.h"
#include "views/WRating.h"
#include "views/WStackedPage.h"

namespace {
// Width and height in pixels, for the picture label as well as for icons drawn in place of a
// picture.
constexpr int PICTURE_SIZE = 81;
constexpr int LINES = 6;
constexpr int REFRESH_MS = 400;
constexpr int QUICK_REFRESH_MS = 50;
constexpr int TITLE_INDENT = 9;
constexpr int TITLE_GROWTH = 4;
constexpr int STATE_ICON = 16;
// One's own shared folder has the most facts of the usual items: its description, its size, its
// access with the quota, and its groups.
constexpr int FOLDER_FACT_ROWS = 4;

QString detailsTable(const QString& rows)
{
    return QStringLiteral("<table>") + rows + QStringLiteral("</table>");
}

// The custom page of a contact's item is written by that contact: the HTML is reduced to what
// chat text may hold, and the browser loads nothing but the program's own pictures and the
// cached ones that reduction lets through.
class CustomPage : public QTextBrowser {
public:
    explicit CustomPage(QWidget* parent)
        : QTextBrowser(parent)
    {
    }
    QVariant loadResource(int type, const QUrl& name) override
    {
        // Only a picture that the filter's own rule accepts is passed to the base class; for other
        // types, such as style sheets, and other pictures the answer is an empty QVariant.
        const QString source = name.toString();
        if (type == QTextDocument::ImageResource && KChatHtmlFilter::isAllowedPicture(source))
            return QTextBrowser::loadResource(type, name);
        return QVariant();
    }
};
} // namespace

WItemDetails::WItemDetails(QAbstractItemView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_picture(new WLabelMovie(THUMBNAILBORDER_NONE, this))
    , m_rating(new WRating(this))
    , m_title(new WLabel(this))
    , m_pages(new WStackedPage(this))
    , m_main(new WItemDetailsMain(nullptr))
    , m_traffic(new WItemDetailsProgress(nullptr))
    , m_custom(new CustomPage(nullptr))
    , m_system(new QLabel(nullptr))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Starting a running QTimer restarts it, so a burst of signals ends in one refresh. Moving
    // through the rows with the arrow keys updates the panel 400 ms after the last step, while
    // changed data shows after 50 ms.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(REFRESH_MS);
    m_quickRefresh.setSingleShot(true);
    m_quickRefresh.setInterval(QUICK_REFRESH_MS);
    connect(&m_refresh, &QTimer::timeout, this, &WItemDetails::updateDetailsFromView);
    connect(&m_quickRefresh, &QTimer::timeout, this, &WItemDetails::updateDetailsFromView);

    // The view needs its model before this panel is built: without one it has no selection model,
    // and the connections below are made to the model it has now.
    QAbstractItemModel* model = view->model();
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &m_refresh, qOverload<>(&QTimer::start));
    // A reset empties the selection without a selectionChanged signal, so the refresh is called
    // directly.
    connect(model, &QAbstractItemModel::modelReset, this, &WItemDetails::updateDetailsFromView);
    connect(model, &QAbstractItemModel::dataChanged, this, &WItemDetails::checkData);
    connect(model, &QAbstractItemModel::rowsInserted, this, &WItemDetails::checkInsertRemove);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &WItemDetails::checkInsertRemove);
    // Changes to the data of the whole model are announced by the source with invalid indexes.
    // checkData turns those away, so behind a proxy the source is listened to as well.
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(model); proxy && proxy->sourceModel())
        connect(proxy->sourceModel(), &QAbstractItemModel::dataChanged, this, &WItemDetails::checkRootData);

    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedSize(PICTURE_SIZE, PICTURE_SIZE);
    connect(m_picture, &WLabelMovie::clicked, m_picture, &WLabelMovie::browse);
    connect(m_picture, &WLabelMovie::fileDropped, m_picture, &WLabelMovie::dropImageFromFile);
    // A new picture is written to the model, and a reset takes the same way with a null image.
    connect(m_picture, &WLabelMovie::imageDropped, this, &WItemDetails::changeThumbnail);
    connect(m_picture, &WLabelMovie::resetClicked, this, &WItemDetails::resetThumbnail);

    QFont titleFont = font();
    // QFontInfo gives the size in pixels even for a font set in points, where pixelSize() of the
    // font itself is -1. A 13 pixel font gives a 17 pixel title.
    titleFont.setPixelSize(QFontInfo(titleFont).pixelSize() + TITLE_GROWTH);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(titleFont);
    m_title->setIndent(TITLE_INDENT);
    m_rating->setObjectName(QStringLiteral("rating"));
    connect(m_rating, &WRating::ratingEdited, this, &WItemDetails::changeRating);

    QFont pageFont = font();
    pageFont.setPixelSize(QFontInfo(font()).pixelSize());
    m_main->setObjectName(QStringLiteral("mainPage"));
    m_traffic->setObjectName(QStringLiteral("trafficPage"));
    m_custom->setObjectName(QStringLiteral("customPage"));
    m_system->setObjectName(QStringLiteral("systemPage"));
    for (QWidget* page : {static_cast<QWidget*>(m_main), static_cast<QWidget*>(m_traffic),
             static_cast<QWidget*>(m_custom), static_cast<QWidget*>(m_system)})
        page->setFont(pageFont);
    // The browser paints no background of its own, so the colour filled in by paintEvent shows
    // through.
    m_custom->viewport()->setAutoFillBackground(false);
    m_custom->setFrameShape(QFrame::NoFrame);
    m_custom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With links not opened by the browser, a click only emits anchorClicked, and goToUrl decides.
    m_custom->setOpenLinks(false);
    m_custom->setOpenExternalLinks(false);
    m_custom->setAccessibleName(tr("Details"));
    m_pages->setAccessibleName(tr("Details"));
    connect(m_custom, &QTextBrowser::anchorClicked, this, &WItemDetails::goToUrl);
    m_system->setTextFormat(Qt::RichText);
    m_system->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 3, 2, 2);
    grid->setSpacing(2);
    grid->addWidget(m_picture, 0, 0, 2, 1);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(m_rating, 0, 2);
    grid->addWidget(m_pages, 1, 1, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    // Measuring needs the grid's margins and spacing, the title's font and the font and text
    // format of m_system, so all of these are set above. sizeHint in turn reads the result, so the
    // height is fixed only afterwards.
    m_systemRowsHeight = systemRowsHeight();
    setFixedHeight(sizeHint().height());
    // The order has to match the PAGE_ numbers, by which pages are picked later.
    for (QWidget* page : {static_cast<QWidget*>(m_main), static_cast<QWidget*>(m_traffic),
             static_cast<QWidget*>(m_custom), static_cast<QWidget*>(m_system)})
        m_pages->addWidget(page);
    m_pages->setCurrentIndex(PAGE_MAIN, false);
    // Clicks on the main page are not watched, as it is shown alone. For the browser the viewport
    // is watched, since it is the widget that receives the mouse.
    for (QObject* watched : {static_cast<QObject*>(m_pages), static_cast<QObject*>(m_traffic),
             static_cast<QObject*>(m_system), static_cast<QObject*>(m_custom->viewport())})
        watched->installEventFilter(this);
    updateDetailsFromView();
}

QSize WItemDetails::sizeHint() const
{
    // With a line spacing of 16 pixels six lines give 6 * 16 + 8 = 104; the measured height wins
    // if it is larger.
    return QSize(100, std::max(LINES * fontMetrics().lineSpacing() + 8, m_systemRowsHeight));
}

// At small sizes of some fonts six lines leave the page too little room for the rows of one's own
// shared folder with the table's spacing around each: the panel then takes the height they need.
int WItemDetails::systemRowsHeight() const
{
    QString rows;
    for (int row = 0; row < FOLDER_FACT_ROWS; ++row)
        rows += fieldHtml(QStringLiteral("X"), QStringLiteral("X"), FIELD_WHOLE);
    // A throwaway label with the font and format of the system page does the measuring, so the
    // real page keeps its text. With a title 20 high and rows of 76 in all, the panel needs 3 + 20
    // + 2 + 76 + 2 = 103.
    QLabel page;
    page.setFont(m_system->font());
    page.setTextFormat(m_system->textFormat());
    page.setText(detailsTable(rows));
    const QMargins margins = layout()->contentsMargins();
    const int title = std::max(m_title->sizeHint().height(), m_rating->sizeHint().height());
    return margins.top() + title + layout()->spacing() + page.sizeHint().height() + margins.bottom();
}

QModelIndex WItemDetails::singleSelection() const
{
    // With no row or several the index is invalid. Its data() then yields empty values, so callers
    // may read roles before they test it.
    const QModelIndexList rows = m_view->selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows.first() : QModelIndex();
}

int WItemDetails::selectedRows() const
{
    return int(m_view->selectionModel()->selectedRows(0).size());
}

bool WItemDetails::holdsUsers() const
{
    // Asked of the model as a whole, so the answer does not depend on the selection.
    return m_view->model()->data(QModelIndex(), ITEMROLE_HOLDSUSERS).toBool();
}

void WItemDetails::checkData(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || bottomRight.row() < topLeft.row())
        return;
    // One selected row in the changed range is enough, as a refresh reads the whole selection;
    // changes to other rows leave the panel alone.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (m_view->selectionModel()->isRowSelected(row, topLeft.parent())) {
            m_quickRefresh.start();
            return;
        }
    }
}

void WItemDetails::checkRootData(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // Only a change with two invalid indexes concerns the model as a whole; changes of rows arrive
    // through the view's model in checkData.
    if (!topLeft.isValid() && !bottomRight.isValid())
        m_quickRefresh.start();
}

void WItemDetails::checkInsertRemove()
{
    // Without a selection the title may be a count of rows, which has just changed. If selected
    // rows are removed, the selection model reports it itself.
    if (!m_view->selectionModel()->hasSelection())
        m_quickRefresh.start();
}

void WItemDetails::updateDetailsFromView()
{
    // The slot is also called directly, and a refresh still waiting would then only repeat this
    // one.
    m_refresh.stop();
    m_quickRefresh.stop();
    setThumbnail();
    setTitle();
    setRating();
    // Cleared before the four page setters, because enablePage keeps the first page that becomes
    // enabled during this refresh.
    m_chosen = nullptr;
    setMainPage();
    setTrafficPage();
    setCustomPage();
    setSystemPage();
    // The main page wins whenever it is enabled. Otherwise, if the page shown has become disabled,
    // the first enabled one follows. If it is still valid, it stays unless another page has just
    // become enabled: when a transfer starts for the selected item while the system page is shown,
    // the panel changes to the traffic page.
    if (m_main->isEnabled()) {
        m_pages->setCurrentIndex(PAGE_MAIN, false);
    } else if (!m_pages->widget(m_pages->currentIndex())->isEnabled()) {
        for (int page = PAGE_TRAFFIC; page <= PAGE_SYSTEM; ++page) {
            if (m_pages->widget(page)->isEnabled()) {
                m_pages->setCurrentIndex(page, false);
                break;
            }
        }
    } else if (m_chosen) {
        m_pages->setCurrentWidget(m_chosen, false);
    }
    m_pages->updateBullets();
}

QAbstractItemModel* WItemDetails::sourceModel() const
{
    // Looks behind one proxy only; a source that is itself a proxy is returned as it is.
    auto* proxy = qobject_cast<QAbstractProxyModel*>(m_view->model());
    return proxy && proxy->sourceModel() ? proxy->sourceModel() : m_view->model();
}

void WItemDetails::enablePage(QWidget* page, bool enabled)
{
    // Must be tested before setEnabled, which would wipe out the difference between a page that
    // was already enabled and a new one.
    if (enabled && !page->isEnabled() && !m_chosen)
        m_chosen = page;
    page->setEnabled(enabled);
}

QString WItemDetails::fieldHtml(const QString& label, const QString& value, int form) const
{
    // The table has four columns. FIELD_WHOLE makes a full row whose value spans three of them.
    // FIELD_LEFT opens a row and leaves it open, so a FIELD_RIGHT call has to follow to fill the
    // other half and close it.
    QString html = form == FIELD_RIGHT ? QString() : QStringLiteral("<tr>");
    html += QStringLiteral("<td><font color=\"%1\">%2</font></td>")
                .arg(palette().color(QPalette::Disabled, QPalette::Text).name(), label);
    // The value is escaped, as it may come from other people, while the label goes in as it is.
    // Value and spacing are given in one arg() call, which replaces both at once, so a "%3" inside
    // the value stays text.
    html += QStringLiteral("<td colspan=%1>%2%3</td>")
                .arg(form == FIELD_WHOLE ? 3 : 1)
                .arg(value.toHtmlEscaped(), form == FIELD_LEFT ? QStringLiteral("&nbsp;&nbsp;&nbsp;") : QString());
    if (form != FIELD_LEFT)
        html += QStringLiteral("</tr>");
    return html;
}

void WItemDetails::setMainPage()
{
    const int selected = selectedRows();
    // Nothing selected shows the model's status text, one row leaves the field to the other pages,
    // and several rows show a total.
    if (selected == 0) {
        m_main->setText(sourceModel()->data(QModelIndex(), ITEMROLE_STATUSTEXT).toString());
        enablePage(m_main, true);
        return;
    }
    if (selected == 1) {
        enablePage(m_main, false);
        return;
    }
    QString rows;
    if (!holdsUsers()) {
        int files = 0;
        qint64 bytes = 0;
        for (const QModelIndex& row : m_view->selectionModel()->selectedRows(0)) {
            const int count = row.data(ITEMROLE_FILECOUNT).toInt();
            // A negative count makes the total unknown: the sum stops and -1 is passed on in place
            // of the number of files. Otherwise rows of 3 files with 100 bytes and 1 file with 50
            // give 4 files and 150 bytes.
            if (count < 0) {
                files = -1;
                break;
            }
            files += count;
            bytes += row.data(ITEMROLE_SIZE).toLongLong();
        }
        rows = fieldHtml(tr("Total size:"), KTranslator::fileWeightString(files, bytes), FIELD_WHOLE);
    }
    m_main->setHtml(detailsTable(rows));
    enablePage(m_main, true);
}

void WItemDetails::setTrafficPage()
{
    const QModelIndex row = singleSelection();
    const QString state = row.data(ITEMROLE_TRAFFICSTATE).toString();
    // The state text decides: an item without one has no traffic page, and the rest of the roles
    // are not read.
    enablePage(m_traffic, row.isValid() && !state.isEmpty());
    if (!m_traffic->isEnabled())
        return;
    m_traffic->setIcon(row.data(ITEMROLE_TRAFFICOVERLAY).value<QIcon>().pixmap(STATE_ICON, STATE_ICON));
    const QColor color = row.data(ITEMROLE_TRAFFICCOLOR).value<QColor>();
    if (color != m_traffic->color())
        m_traffic->setColor(color);
    // Keeps the bar within its ends: 1.3 becomes 1.0, and a negative value becomes 0.
    const double fraction = std::clamp(row.data(ITEMROLE_TRAFFICPROGRESS).toDouble(), 0.0, 1.0);
    if (fraction != m_traffic->progress())
        m_traffic->setProgress(fraction);
    const QString text = row.data(ITEMROLE_TRAFFICSIZE).toString();
    if (text != m_traffic->text())
        m_traffic->setText(text);
    QString remaining = row.data(ITEMROLE_TRAFFICREMAINING).toString();
    const QString speed = row.data(ITEMROLE_TRAFFICSPEED).toString();
    // Done before the rows are built, because whether remaining is empty decides the layout of the
    // speed. With the shutdown set it is never empty: "5 min" gets the note in brackets, and an
    // empty time becomes "N/A" with the same note.
    if (row.data(ITEMROLE_TRAFFICSHUTDOWN).toBool()) {
        const QString shutdown = tr("Shutdown computer when completed");
        remaining = remaining.isEmpty() ? QStringLiteral("N/A (%1)").arg(shutdown) : QStringLiteral("%1 (%2)").arg(remaining, shutdown);
    }
    QString rows = fieldHtml(tr("State:"), state, FIELD_WHOLE)
        + fieldHtml(tr("User:"), row.data(ITEMROLE_TRAFFICUSER).toString(), FIELD_WHOLE);
    if (!speed.isEmpty())
        rows += fieldHtml(tr("Speed:"), speed, remaining.isEmpty() ? FIELD_WHOLE : FIELD_LEFT);
    if (!remaining.isEmpty())
        rows += fieldHtml(tr("Remaining time:"), remaining, FIELD_RIGHT);
    m_traffic->table()->setHtml(detailsTable(rows));
    m_traffic->table()->setDocumentMargin(2);
    m_traffic->update();
}

void WItemDetails::setCustomPage()
{
    const QModelIndex row = singleSelection();
    const QString html = row.data(ITEMROLE_CUSTOMTEXT).toString();
    enablePage(m_custom, row.isValid() && !html.isEmpty());
    // The unfiltered text is compared, so a refresh with the same page neither filters it again
    // nor throws the reader back to its top.
    if (!m_custom->isEnabled() || html == m_customHtml)
        return;
    m_customHtml = html;
    m_custom->setHtml(KChatHtmlFilter::filter(html));
    m_custom->document()->setDocumentMargin(2);
}

void WItemDetails::setSystemPage()
{
    const QModelIndex row = singleSelection();
    enablePage(m_system, row.isValid());
    if (!row.isValid())
        return;
    const auto text = [&row](int role) { return row.data(role).toString(); };
    const QString tags = text(ITEMROLE_TAGS);
    const QString size = text(ITEMROLE_SIZETEXT);
    const QString dimensions = text(ITEMROLE_DIMENSIONS);
    const QString access = text(ITEMROLE_ACCESS);
    const QString quota = text(ITEMROLE_QUOTA);
    // Related facts share a row when both exist, so the second one decides the form of the first:
    // with hashtags the description takes the left half, without them the full width. Size with
    // dimensions and access with quota work the same way. The description is the only field
    // written even when empty.
    QString rows = fieldHtml(tr("Description:"), text(ITEMROLE_TYPE), tags.isEmpty() ? FIELD_WHOLE : FIELD_LEFT);
    if (!tags.isEmpty())
        rows += fieldHtml(tr("Hashtags:"), tags, FIELD_RIGHT);
    for (const auto& [label, role] : {std::pair {tr("Status:"), USERROLE_STATE}, {tr("Message:"), USERROLE_MESSAGE}}) {
        if (!text(role).isEmpty())
            rows += fieldHtml(label, text(role), FIELD_WHOLE);
    }
    if (!size.isEmpty())
        rows += fieldHtml(tr("Size:"), size, dimensions.isEmpty() ? FIELD_WHOLE : FIELD_LEFT);
    // Dimensions appear only beside a size, since a right half needs the row that the left one
    // opened; the quota depends on the access text in the same way.
    if (!size.isEmpty() && !dimensions.isEmpty())
        rows += fieldHtml(tr("Dimensions:"), dimensions, FIELD_RIGHT);
    for (const auto& [label, role] : {std::pair {tr("Last modified:"), ITEMROLE_DATETEXT}, {tr("Location:"), ITEMROLE_LOCATION}}) {
        if (!text(role).isEmpty())
            rows += fieldHtml(label, text(role), FIELD_WHOLE);
    }
    if (!access.isEmpty())
        rows += fieldHtml(tr("Access:"), access, quota.isEmpty() ? FIELD_WHOLE : FIELD_LEFT);
    if (!access.isEmpty() && !quota.isEmpty())
        rows += fieldHtml(tr("Quota:"), quota, FIELD_RIGHT);
    if (!text(ITEMROLE_GROUPS).isEmpty())
        rows += fieldHtml(tr("Groups:"), text(ITEMROLE_GROUPS), FIELD_WHOLE);
    m_system->setText(detailsTable(rows));
}

void WItemDetails::goToUrl(const QUrl& url)
{
    // The address may come from a page written by a contact, so it is not opened directly but
    // handed to the function that decides which links may be opened.
    utils::openAllowedLink(url);
}

bool WItemDetails::goToNextPage()
{
    const int shown = m_pages->currentIndex();
    // While a slide is running a click changes nothing, and the main page has no neighbours to go
    // to.
    if (m_pages->isSliding() || shown == PAGE_MAIN)
        return false;
    for (int step = 1; step < m_pages->count(); ++step) {
        // Goes round the pages after the main one, starting behind the page shown. With four pages
        // and page 3 shown, step 1 gives 4, which wraps to PAGE_TRAFFIC. Coming back to the page
        // shown means that no other one is enabled.
        int candidate = shown + step;
        if (candidate >= m_pages->count())
            candidate = candidate - m_pages->count() + PAGE_TRAFFIC;
        if (candidate == shown)
            break;
        if (m_pages->widget(candidate)->isEnabled()) {
            m_pages->setCurrentIndex(candidate, true);
            return true;
        }
    }
    return false;
}

bool WItemDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A press on a link of the custom page is the browser's.
        const bool onLink = watched == m_custom->viewport()
            && !m_custom->anchorAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isEmpty();
        // The press is swallowed only if the page really changes; otherwise the widget gets it as
        // usual. On a link goToNextPage is not even called.
        if (!onLink && goToNextPage())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The row's own picture data (still or animated), else its picture, else its icon.
void WItemDetails::showPicture(const QModelIndex& index)
{
    // An invalid index has no model of its own, so the view's model is asked, which then answers
    // for the list as a whole.
    const QAbstractItemModel* model = index.isValid() ? index.model() : m_view->model();
    const QByteArray bytes = model->data(index, ITEMROLE_PICTUREDATA).toByteArray();
    if (!bytes.isEmpty()) {
        // Only picture data gets the avatar border; the other branches set the border back,
        // because the label is reused for every selection.
        m_picture->setBorderStyle(THUMBNAILBORDER_AVATAR);
        m_picture->setMovie(bytes, QByteArray());
        return;
    }
    m_picture->setBorderStyle(THUMBNAILBORDER_NONE);
    const QPixmap picture = model->data(index, ITEMROLE_PICTURE).value<QPixmap>();
    if (!picture.isNull())
        m_picture->setPixmap(picture);
    else
        m_picture->setPixmap(model->data(index, Qt::DecorationRole).value<QIcon>().pixmap(PICTURE_SIZE, PICTURE_SIZE));
}

void WItemDetails::setThumbnail()
{
    const QModelIndex row = singleSelection();
    if (row.isValid()) {
        const bool editable = row.data(ITEMROLE_CANSETPICTURE).toBool();
        showPicture(row);
        m_picture->setReadOnly(!editable);
        // A reset makes sense only if the row may be changed and has a picture of its own, not
        // just an icon.
        m_picture->setResetEnabled(editable && !row.data(ITEMROLE_PICTURE).value<QPixmap>().isNull());
        return;
    }
    m_picture->setReadOnly(true);
    m_picture->setResetEnabled(false);
    if (selectedRows() > 1) {
        // Comes before the ":/" paths below, which name pictures in Qt's resource system.
        utils::initResources();
        m_picture->setBorderStyle(THUMBNAILBORDER_NONE);
        m_picture->setMovie(holdsUsers() ? QStringLiteral(":/largeicons/users") : QStringLiteral(":/largeicons/items"));
        return;
    }
    showPicture(QModelIndex());
}

void WItemDetails::setTitle()
{
    const bool users = holdsUsers();
    const int selected = selectedRows();
    QString title;
    // One row gives its own name and several give their number. With none the model's title is
    // used, and if that is empty the row count: 5 rows of files read "5 elements".
    if (selected == 1) {
        title = singleSelection().data(Qt::DisplayRole).toString();
    } else if (selected > 1) {
        title = users ? tr("%1 users selected").arg(selected) : tr("%1 elements selected").arg(selected);
    } else {
        title = m_view->model()->data(QModelIndex(), ITEMROLE_TITLE).toString();
        const int rows = m_view->model()->rowCount();
        if (title.isEmpty() && rows >= 2)
            title = users ? tr("%1 users").arg(rows) : tr("%1 elements").arg(rows);
        else if (title.isEmpty() && rows == 1)
            title = users ? tr("1 user") : tr("1 element");
        else if (title.isEmpty())
            title = users ? tr("No users") : tr("0 elements");
    }
    if (title != m_title->text())
        m_title->setText(title);
}

void WItemDetails::setRating()
{
    const QModelIndex row = singleSelection();
    // Users have no rating, and neither has a selection of none or several, so the stars are
    // hidden then.
    const bool shown = !holdsUsers() && row.isValid();
    m_rating->setVisible(shown);
    if (!shown)
        return;
    m_rating->setRating(row.data(ITEMROLE_RATING).toInt());
    m_rating->setReadOnly(!row.data(ITEMROLE_CANRATE).toBool());
}

void WItemDetails::changeRating(int rating)
{
    const QModelIndex row = singleSelection();
    // The panel is not updated here: when the model announces the change with dataChanged,
    // checkData starts the refresh. Without a single selected row the rating is dropped.
    if (row.isValid())
        m_view->model()->setData(row, rating, ITEMROLE_RATING);
}

void WItemDetails::changeThumbnail(const QImage& image)
{
    const QModelIndex row = singleSelection();
    // Written to the role from which showPicture reads the row's picture, and only for a single
    // selected row.
    if (row.isValid())
        m_view->model()->setData(row, image, ITEMROLE_PICTURE);
}

void WItemDetails::resetThumbnail()
{
    // A null image under the same role stands for having no picture.
    changeThumbnail(QImage());
}

void WItemDetails::paintEvent(QPaintEvent*)
{
    const QColor ground = App->colors.palette.color(QPalette::AlternateBase);
    QPainter painter(this);
    // The ground is filled first, since the line lies on top of it along the upper edge.
    // darker(120) divides the brightness by 1.2, so a value of 240 becomes 200.
    painter.fillRect(rect(), ground);
    painter.setPen(ground.darker(120));
    painter.drawLine(0, 0, width() - 1, 0);
}
