/*
 * Shows what a path names and turns searches into new paths. setPath picks a model by the path's
 * prefix, gives it the path and hands it to the view; a path with neither prefix leaves the view
 * without a model. The page does not move on by itself: a model's request and a started search
 * both go out as pathRequested. The plugged functions are looked up at each call, so setSharing
 * counts from the next path or search on.
 */
#include "views/WFolders.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

#include "KGroup.h"
#include "KGroupModel.h"
#include "KUserSetModel.h"
#include "KValidator.h"
#include "KSharedItemDelegate.h"
#include "views/WError.h"
#include "views/WLineEdit.h"
#include "views/WToolBar.h"
#include "views/WView.h"
#include "views/plugged.h"

namespace {
constexpr int SEARCH_WIDTH = 140;
constexpr int SEARCH_LENGTH = 64;
const QString FOLDERS = QStringLiteral("folders://");
const QString SEARCH = QStringLiteral("search://");
} // namespace

void WFolders::setSharing(const Sharing& sharing)
{
    views::plugged<Sharing>() = sharing;
}

WFolders::WFolders(QWidget* parent)
    : WPageTab(parent)
    , m_view(new WView(nullptr))
{
    m_view->setObjectName(QStringLiteral("foldersView"));
    m_view->setAccessibleName(tr("Folders"));
    connect(m_view, &WView::actionsChanged, this, &WFolders::updateActions);
    m_search = new WLineEdit(LINEEDITBEHAVIOUR_SEARCH, this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setToolBarFrame(true);
    m_search->setFixedWidth(SEARCH_WIDTH);
    m_search->setHelpText(tr("Search files"));
    m_search->setMaxLength(SEARCH_LENGTH);
    m_search->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pattern also accepts an empty text: QLineEdit emits returnPressed only for acceptable
    // input, and Return in an empty field is how a search is left. It shuts out the same
    // characters that searchEditingInvalid lists, so change both together.
    auto* validator = new KValidator(
        QRegularExpression(QStringLiteral("[^\\\\/:\"<>|]*"), QRegularExpression::CaseInsensitiveOption), this);
    m_search->setValidator(validator);
    connect(validator, &KValidator::invalid, this, &WFolders::searchEditingInvalid);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::returnPressed, this, &WFolders::startSearch);
    connect(m_search, &WLineEdit::clearClicked, this, &WFolders::startSearch);
    auto* gap = new QLabel(QStringLiteral(" "), this);
    gap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_toolBar = new WToolBar(this);
    m_toolBar->addWidget(m_search);
    m_toolBar->addWidget(gap);
    m_toolBar->addAction(m_view->displayAction());
    m_separator = m_toolBar->addSeparator();
    m_toolBar->placeAbove(m_view);
}

void WFolders::setPath(const QString& path, const QVariant& data)
{
    KItemModel* model = nullptr;
    QWidget* focus = m_view;
    const Sharing& plugged = views::plugged<Sharing>();
    if (path.startsWith(FOLDERS)) {
        QStringList parts = path.mid(FOLDERS.size()).split(u'/');
        parts.removeFirst();
        QString group = parts.isEmpty() ? QString::number(-1) : parts.takeFirst();
        const QString user = parts.isEmpty() ? QString() : parts.constFirst();
        group = group.section(u':', 0, 0);
        if (group.startsWith(u'?') || !user.isEmpty()) {
            model = plugged.sharedItemModel ? plugged.sharedItemModel(nullptr) : nullptr;
        } else {
            // Text that is no number converts to 0 and so gets the group model, like other ids
            // outside -1 to -3.
            const int id = group.toInt();
            if (id == -1 || id == -2 || id == -3)
                model = new KUserSetModel(nullptr);
            else
                model = new KGroupModel(nullptr);
        }
        m_search->clear();
        if (data.toString().startsWith(QLatin1String("focussearch:")))
            focus = m_search;
    } else if (path.startsWith(SEARCH)) {
        const QString text = plugged.searchText ? plugged.searchText(path) : QString();
        // A search whose text is not known leaves the field as it was.
        if (!text.isEmpty())
            m_search->setText(text);
        model = plugged.searchModel ? plugged.searchModel(nullptr) : nullptr;
    }
    QStyledItemDelegate* delegate = nullptr;
    if (model) {
        // Connected before setPath, so a request the model makes while taking its path is passed
        // on too.
        connect(model, &KItemModel::pathRequested, this, &WPageTab::pathRequested);
        model->setPath(path, data);
        delegate = new KSharedItemDelegate(nullptr);
    }
    m_view->setModel(model, delegate);
    setFocusProxy(focus);
    updateActions();
}

void WFolders::startSearch()
{
    const KItemModel* model = m_view->model();
    if (!model)
        return;
    const Sharing& plugged = views::plugged<Sharing>();
    const QString path = model->path();
    // simplified() trims and joins runs of white space: "  my   file " searches for "my file", and
    // a field of blanks counts as empty.
    const QString text = m_search->text().simplified();
    if (!text.isEmpty()) {
        if (plugged.search)
            emit pathRequested(plugged.search(text, path), QVariant());
        return;
    }
    // An emptied field leads from a search back to the place it searched; on a folders path it
    // does nothing.
    if (path.startsWith(SEARCH) && plugged.searchLocation) {
        const QString location = plugged.searchLocation(path);
        if (!location.isEmpty())
            emit pathRequested(location, QVariant());
    }
}

void WFolders::updateActions()
{
    m_toolBar->replaceActionsAfter(m_separator, m_view->actionsEnabled());
}

void WFolders::searchEditingInvalid()
{
    new WError(tr("Invalid filter"),
        tr("Filters cannot contains the following caracters: ") + QStringLiteral("\\/:\"<>|"), this, m_search, true);
}

bool WFolders::eventFilter(QObject* watched, QEvent* event)
{
    // Down moves the focus from the search field into the view; the key still goes on to the base
    // class.
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)
        m_view->setFocus(Qt::TabFocusReason);
    return WPageTab::eventFilter(watched, event);
}
