#include "views/WItemDetails.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QFontInfo>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include "KItem.h"
#include "KMain.h"
#include "utils/resources.h"
#include "views/WLabel.h"
#include "views/WLabelMovie.h"
#include "views/WRating.h"

namespace {
constexpr int PICTURE_SIZE = 81;
constexpr int LINES = 6;
constexpr int REFRESH_MS = 400;
constexpr int QUICK_REFRESH_MS = 50;
constexpr int TITLE_INDENT = 9;
constexpr int TITLE_GROWTH = 4;
} // namespace

WItemDetails::WItemDetails(QAbstractItemView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_picture(new WLabelMovie(THUMBNAILBORDER_NONE, this))
    , m_rating(new WRating(this))
    , m_title(new WLabel(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(REFRESH_MS);
    m_quickRefresh.setSingleShot(true);
    m_quickRefresh.setInterval(QUICK_REFRESH_MS);
    connect(&m_refresh, &QTimer::timeout, this, &WItemDetails::updateDetailsFromView);
    connect(&m_quickRefresh, &QTimer::timeout, this, &WItemDetails::updateDetailsFromView);

    QAbstractItemModel* model = view->model();
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &m_refresh, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::modelReset, this, &WItemDetails::updateDetailsFromView);
    connect(model, &QAbstractItemModel::dataChanged, this, &WItemDetails::checkData);
    connect(model, &QAbstractItemModel::rowsInserted, this, &WItemDetails::checkInsertRemove);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &WItemDetails::checkInsertRemove);
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(model); proxy && proxy->sourceModel())
        connect(proxy->sourceModel(), &QAbstractItemModel::dataChanged, this, &WItemDetails::checkRootData);

    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedSize(PICTURE_SIZE, PICTURE_SIZE);
    connect(m_picture, &WLabelMovie::clicked, m_picture, &WLabelMovie::browse);
    connect(m_picture, &WLabelMovie::fileDropped, m_picture, &WLabelMovie::dropImageFromFile);
    connect(m_picture, &WLabelMovie::imageDropped, this, &WItemDetails::changeThumbnail);
    connect(m_picture, &WLabelMovie::resetClicked, this, &WItemDetails::resetThumbnail);

    QFont titleFont = font();
    titleFont.setPixelSize(QFontInfo(titleFont).pixelSize() + TITLE_GROWTH);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(titleFont);
    m_title->setIndent(TITLE_INDENT);
    m_rating->setObjectName(QStringLiteral("rating"));
    connect(m_rating, &WRating::ratingEdited, this, &WItemDetails::changeRating);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 3, 2, 2);
    grid->setSpacing(2);
    grid->addWidget(m_picture, 0, 0, 2, 1);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(m_rating, 0, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    updateDetailsFromView();
}

QSize WItemDetails::sizeHint() const
{
    return QSize(100, LINES * fontMetrics().lineSpacing() + 8);
}

QModelIndex WItemDetails::singleSelection() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows.first() : QModelIndex();
}

int WItemDetails::selectedRows() const
{
    return int(m_view->selectionModel()->selectedRows(0).size());
}

bool WItemDetails::holdsUsers() const
{
    return m_view->model()->data(QModelIndex(), ITEMROLE_HOLDSUSERS).toBool();
}

void WItemDetails::checkData(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || bottomRight.row() < topLeft.row())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (m_view->selectionModel()->isRowSelected(row, topLeft.parent())) {
            m_quickRefresh.start();
            return;
        }
    }
}

void WItemDetails::checkRootData(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() && !bottomRight.isValid())
        m_quickRefresh.start();
}

void WItemDetails::checkInsertRemove()
{
    if (!m_view->selectionModel()->hasSelection())
        m_quickRefresh.start();
}

void WItemDetails::updateDetailsFromView()
{
    m_refresh.stop();
    m_quickRefresh.stop();
    setThumbnail();
    setTitle();
    setRating();
}

// The row's own picture data (still or animated), else its picture, else its icon.
void WItemDetails::showPicture(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.isValid() ? index.model() : m_view->model();
    const QByteArray bytes = model->data(index, ITEMROLE_PICTUREDATA).toByteArray();
    if (!bytes.isEmpty()) {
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
        m_picture->setResetEnabled(editable && !row.data(ITEMROLE_PICTURE).value<QPixmap>().isNull());
        return;
    }
    m_picture->setReadOnly(true);
    m_picture->setResetEnabled(false);
    if (selectedRows() > 1) {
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
    if (row.isValid())
        m_view->model()->setData(row, rating, ITEMROLE_RATING);
}

void WItemDetails::changeThumbnail(const QImage& image)
{
    const QModelIndex row = singleSelection();
    if (row.isValid())
        m_view->model()->setData(row, image, ITEMROLE_PICTURE);
}

void WItemDetails::resetThumbnail()
{
    changeThumbnail(QImage());
}

void WItemDetails::paintEvent(QPaintEvent*)
{
    const QColor ground = App->colors.palette.color(QPalette::AlternateBase);
    QPainter painter(this);
    painter.fillRect(rect(), ground);
    painter.setPen(ground.darker(120));
    painter.drawLine(0, 0, width() - 1, 0);
}
