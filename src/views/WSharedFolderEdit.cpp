/*
 * Edits the settings of one shared folder, or collects those of a new one, in four tabs. Opening
 * it starts a walk of the source folder on a pool thread; the walk builds detached tree rows,
 * which readFoldersFinished() moves into the tree on the GUI thread. Afterwards each tick or
 * untick adjusts the totals kept on the root row. Accepting writes all fields as XML: an existing
 * folder takes it directly, while a new KSharedFolderMe is read first and attached in
 * sharedFolderReadFinished(). Until then the dialog owns that folder and discards it on cancel or
 * destruction.
 */
#include "views/WSharedFolderEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamWriter>
#include <QtConcurrent>

#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KMain.h"
#include "KSharedCustom.h"
#include "KSharedFolderMe.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "KValidator.h"
#include "views/WError.h"
#include "views/WGroupList.h"
#include "views/WProgress.h"
#include "views/WSharedCustomize.h"

namespace {
// On a subfolder row these two hold only the files lying directly in that folder and their bytes.
// On the root row they hold the sum over the root and its ticked rows once the walk is done.
constexpr int ROLE_FILES = Qt::UserRole;
constexpr int ROLE_SIZE = Qt::UserRole + 1;
// Whether the row's own numbers are currently part of the root totals. It can differ from the
// check state only while a change is being handled, and that difference tells
// subFoldersItemChanged() what to do.
constexpr int ROLE_COUNTED = Qt::UserRole + 2;
constexpr int FOLDER_ICON_SIZE = 16;
constexpr int SPACE = 16;
constexpr int MIN_WIDTH = 550;
constexpr int PROPOSED_LENGTH = 64;
// Leaves room for a suffix within the proposed length: 60 characters plus " (2)" make 64.
constexpr int BASE_LENGTH = 60;
constexpr int DEFAULT_QUOTA_GB = 10;
constexpr int MAX_QUOTA_GB = 100;
constexpr qint64 GIGABYTE = Q_INT64_C(1) << 30;
// These numbers are the radio buttons' ids and are also what the access element carries. Their
// order must match the texts in createAccessPage().
constexpr int ACCESS_LEVELS[] = {1, 3, 5, 7};

// The text is inserted as markup, so text that may hold special characters must be escaped by the
// caller, as setWarning() does.
QString warningTable(const QString& text)
{
    return QStringLiteral("<table><tr><td><img src=\":/icons/warning_16x16.png\"></td><td>%1</td></tr></table>").arg(text);
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    return label;
}

bool isSameFolder(const QString& a, const QString& b)
{
    // An unknown standard location comes as an empty string, and QDir treats an empty path as the
    // current directory, so without the first test an unrelated folder could match.
    return !b.isEmpty() && QDir(a) == QDir(b);
}

bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c.unicode() > 127 && c.isLetter());
}
} // namespace

WSharedFolderEdit::WSharedFolderEdit(KSharedFolderMe* folder, QWidget* parent)
    : WTabDialog(parent)
    , m_folder(folder)
{
    const QPixmap folderPicture =
        App->iconProvider->icon(QFileIconProvider::Folder).pixmap(FOLDER_ICON_SIZE, FOLDER_ICON_SIZE);
    m_includedIcon = QIcon(folderPicture);
    QPixmap excluded = folderPicture;
    {
        // The inner block ends the painter before the pixmap is turned into an icon.
        QPainter painter(&excluded);
        painter.drawPixmap(0, 0, QPixmap(QStringLiteral(":/overlays/userrefused.png")));
    }
    m_excludedIcon = QIcon(excluded);

    // The order of the tabs matters: acceptSharedFolder() goes back to a faulty field by index, 0
    // for General, 1 for Customize and 2 for Access.
    addTab(createGeneralPage(), QIcon(QStringLiteral(":/icons/sharedfolder.ico")), tr("General"));
    QList<KSharedItem*> items;
    if (folder)
        items.append(folder);
    // For a new folder the list is empty, which the page takes as a container without a picture of
    // its own.
    m_customize = new WSharedCustomize(items, true, this);
    addTab(m_customize, QIcon(QStringLiteral(":/actions/customize")), tr("Customize"));
    addTab(createAccessPage(), QIcon(QStringLiteral(":/icons/access")), tr("Access"));
    m_groups = new WGroupList(QStringLiteral("<b>")
                                  + tr("By default, all groups can access your shared folder.<br>You can specify wich "
                                       "group have access:")
                                  + QStringLiteral("</b>"),
                              this);
    m_groups->tree()->setAccessibleName(tr("Groups that can access the folder"));
    addTab(m_groups, QIcon(QStringLiteral(":/icons/group")), tr("Groups"));

    setSubTitle(tr("Edit preferences about this shared folder"));
    setMinimumWidth(MIN_WIDTH);
    // A folder still being read goes at once: its read must not end in the short delay before the
    // dialog closes and share it after all.
    connect(buttonBox(), &QDialogButtonBox::rejected, this, [this] {
        discardNewFolder();
        reject();
    });
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &WSharedFolderEdit::acceptSharedFolder);
    connect(&m_watcher, &QFutureWatcher<QTreeWidgetItem*>::finished, this, &WSharedFolderEdit::readFoldersFinished);

    m_tree->setEnabled(false);
    if (folder) {
        // The dialog works directly on this object, so it closes when the folder is about to go.
        connect(folder, &KSharedItem::aboutToBeDeleted, this, &QDialog::reject);
        m_name->setText(folder->name());
        // Creates the root row, which startReadFolders() and the totals need, so it has to come
        // before the walk starts.
        setSource(folder->source());
        m_recursive->setChecked(folder->recursive());
        if (folder->forAllGroups()) {
            m_groups->checkAll();
        } else {
            m_groups->checkGroups(folder->groups());
            if (folder->forMyOtherDevices())
                m_groups->checkMe();
        }
        // A level that is not in ACCESS_LEVELS has no button; then none is checked and
        // settingsElement() writes no access element.
        if (QAbstractButton* level = m_access->button(folder->access()))
            level->setChecked(true);
        if (folder->quota() != 0) {
            m_quotaBox->setChecked(true);
            // Shown in whole gigabytes: 5368709120 bytes give 5, and anything above 100 GB shows
            // 100. Taking the minimum before the cast keeps the value within int.
            m_quota->setValue(int(qMin<qint64>(folder->quota() / GIGABYTE, MAX_QUOTA_GB)));
        } else {
            m_quota->setValue(DEFAULT_QUOTA_GB);
        }
        m_password->setText(folder->password());
        // No control shows this setting; it is carried along so that saving writes it back
        // unchanged.
        m_availableFromHttp = folder->availableFromHttp();
    } else {
        m_groups->checkAll();
        m_access->button(3)->setChecked(true);
        m_quota->setValue(DEFAULT_QUOTA_GB);
        m_recursive->setChecked(true);
    }
    // Called by hand because setChecked() emits toggled only on a change: for a folder that is not
    // recursive the box stays unchecked, no signal comes, and the exclusion label would stay
    // enabled.
    recursiveToggled(m_recursive->isChecked());
    // The call above may have enabled the tree, which has no subfolders yet; readFoldersFinished()
    // enables it once they are there.
    m_tree->setEnabled(false);
    if (folder) {
        QStringList excludedFolders;
        // The walk compares these with Qt paths, which use forward slashes.
        for (const QString& path : folder->excludedFolders())
            excludedFolders.append(QDir::fromNativeSeparators(path));
        startReadFolders(QDir::fromNativeSeparators(folder->source()), excludedFolders);
    }
}

// The reader never outlives the dialog, and a folder that was never attached goes with it.
WSharedFolderEdit::~WSharedFolderEdit()
{
    discardNewFolder();
    // The walk tests this flag before each entry. It uses members of this object, so the
    // destructor must wait for it to end before they are destroyed.
    m_stop.store(1);
    if (m_watcher.isRunning() || m_watcher.isFinished()) {
        m_watcher.waitForFinished();
        // Rows that were read but not yet moved into the tree belong to nobody else and are
        // deleted here. Once m_sizesKnown is set after a walk, readFoldersFinished() has already
        // deleted the result. A dialog that never started a walk has no result to fetch.
        if (m_watcher.future().isValid() && m_watcher.future().resultCount() > 0 && !m_sizesKnown)
            delete m_watcher.result();
    }
}

QWidget* WSharedFolderEdit::createGeneralPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* caption = boldLabel(tr("Choose a &name for this shared folder:"), page);
    layout->addWidget(caption);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(MAX_NAME);
    caption->setBuddy(m_name);
    auto* validator = new KValidator(QRegularExpression(QStringLiteral("[^\\\\/\\:\\*\\?\\\"\\<\\>\\|]+")), m_name);
    m_name->setValidator(validator);
    connect(validator, &KValidator::invalid, this, &WSharedFolderEdit::nameInvalid);
    layout->addWidget(m_name);
    m_sourceLabel = new QLabel(page);
    m_sourceLabel->setObjectName(QStringLiteral("source"));
    // A path may contain characters that look like markup; plain text shows them as they are.
    m_sourceLabel->setTextFormat(Qt::PlainText);
    m_sourceLabel->setWordWrap(true);
    layout->addWidget(m_sourceLabel);
    m_warning = new QLabel(page);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setWordWrap(true);
    setWarning(tr("Warning about the risks of inadvertent sharing of personnal or sensitive data"));
    layout->addWidget(m_warning);
    layout->addSpacing(SPACE);
    layout->addWidget(boldLabel(tr("Choose subfolders:"), page));
    m_recursive = new QCheckBox(tr("Enable recursive sharing"), page);
    m_recursive->setObjectName(QStringLiteral("recursive"));
    connect(m_recursive, &QCheckBox::toggled, this, &WSharedFolderEdit::recursiveToggled);
    layout->addWidget(m_recursive);
    m_exclusionLabel = new QLabel(tr("You can exclude some subfolders if you want:"), page);
    m_exclusionLabel->setWordWrap(true);
    layout->addWidget(m_exclusionLabel);
    m_tree = new QTreeWidget(page);
    m_tree->setObjectName(QStringLiteral("subFolders"));
    m_tree->setAccessibleName(tr("Subfolders"));
    m_tree->setColumnCount(1);
    m_tree->header()->hide();
    // The walk delivers folders in whatever order the file system gives; the tree does the
    // sorting.
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // itemChanged is emitted for every kind of change to a row, its icon and stored numbers
    // included, which is why the code that updates rows blocks the tree's signals.
    connect(m_tree, &QTreeWidget::itemChanged, this, &WSharedFolderEdit::subFoldersItemChanged);
    layout->addWidget(m_tree, 1);
    m_treeBusy = new WProgress(m_tree);
    m_size = new QLabel(page);
    m_size->setObjectName(QStringLiteral("size"));
    layout->addWidget(m_size);
    return page;
}

QWidget* WSharedFolderEdit::createAccessPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(boldLabel(tr("Choose what users can do into this shared folder:"), page));
    m_access = new QButtonGroup(this);
    // Entry i belongs to ACCESS_LEVELS[i], so "Users can download files" has id 3, the level the
    // constructor selects for a new folder. The star refers to the warning below the buttons.
    const QString texts[] = {tr("Contents only visible"), tr("Users can download files"),
                             tr("Users can download and upload files") + u'*', tr("Users have full control") + u'*'};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(texts[i], page);
        radio->setObjectName(QStringLiteral("access%1").arg(ACCESS_LEVELS[i]));
        m_access->addButton(radio, ACCESS_LEVELS[i]);
        layout->addWidget(radio);
    }
    m_writeWarning = new QLabel(warningTable(QStringLiteral("* %1").arg(
                                    tr("Warning about the potential for harm, as a user's files could be altered to "
                                       "contain malicious code"))),
                                page);
    m_writeWarning->setWordWrap(true);
    layout->addWidget(m_writeWarning);
    layout->addSpacing(SPACE);
    layout->addWidget(boldLabel(tr("If users can write into this shared folder, you can limit size"), page));
    auto* quotaRow = new QHBoxLayout;
    m_quotaBox = new QCheckBox(tr("Limit write size:"), page);
    m_quotaBox->setObjectName(QStringLiteral("quotaBox"));
    m_quota = new QSpinBox(page);
    m_quota->setObjectName(QStringLiteral("quota"));
    m_quota->setAccessibleName(tr("Write size limit"));
    // Starting at 1 means that a ticked box never writes a quota of 0, which the constructor reads
    // as no limit.
    m_quota->setRange(1, MAX_QUOTA_GB);
    m_quota->setSuffix(tr(" GB"));
    m_quota->setEnabled(false);
    connect(m_quotaBox, &QCheckBox::toggled, m_quota, &QSpinBox::setEnabled);
    quotaRow->addWidget(m_quotaBox);
    quotaRow->addWidget(m_quota);
    quotaRow->addStretch();
    layout->addLayout(quotaRow);
    layout->addSpacing(SPACE);
    layout->addWidget(boldLabel(tr("You can protect this shared folder with a password"), page));
    auto* passwordRow = new QHBoxLayout;
    auto* passwordLabel = new QLabel(tr("&Password:"), page);
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(MAX_PASSWORD);
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(m_password);
    layout->addLayout(passwordRow);
    layout->addStretch();
    return page;
}

void WSharedFolderEdit::discardNewFolder()
{
    // The pointer is set only between accepting a new folder and the end of its read. Outside that
    // time nothing is deleted, so calling this on cancel and again from the destructor is
    // harmless.
    if (!m_newFolder)
        return;
    // The picture was written before the folder was made; if it got a new file, that file goes
    // too.
    m_customize->discardPicture();
    m_newFolder->stopRead();
    delete m_newFolder;
    m_newFolder = nullptr;
}

WSharedFolderEdit* WSharedFolderEdit::editSharedFolder(KSharedFolderMe* folder, QWidget* parent)
{
    if (!folder)
        return nullptr;
    auto* editor = new WSharedFolderEdit(folder, parent);
    editor->show();
    return editor;
}

WSharedFolderEdit* WSharedFolderEdit::createSharedFolder(QWidget* parent)
{
    const QString path = QFileDialog::getExistingDirectory(
        parent, tr("Choose path for the new shared folder"), QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A cancelled choice gives an empty path. A chosen one goes through the same checks as a path
    // passed in directly.
    if (path.isEmpty())
        return nullptr;
    return createSharedFolder(path, parent);
}

bool WSharedFolderEdit::isAllowedSource(const QString& path, QWidget* parent)
{
    const QString title = tr("${FULLPRODUCTNAME}");
    // Roots and the home folder are refused outright; the Documents folder is only questioned,
    // with No as the default. Each test concerns that very folder, not the ones inside it.
    if (QDir(path).isRoot()) {
        QMessageBox::critical(parent, title, tr("Drives are not allowed as shared folder"));
        return false;
    }
    if (isSameFolder(path, QStandardPaths::writableLocation(QStandardPaths::HomeLocation))) {
        QMessageBox::critical(parent, title, tr("This system folder is not allowed as shared folder"));
        return false;
    }
    if (isSameFolder(path, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))) {
        return QMessageBox::question(parent, title,
                                     tr("This folder is often used to store personnal or sensible data.<br>Are you "
                                        "sure you want to share it ?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    }
    return true;
}

WSharedFolderEdit* WSharedFolderEdit::createSharedFolder(const QString& path, QWidget* parent)
{
    // The message boxes in isAllowedSource() run an event loop in which the parent can be
    // destroyed. The guarded pointer then turns null, and no editor is made; a parent that was
    // null from the start is accepted.
    QPointer<QWidget> owner(parent);
    if (!isAllowedSource(path, parent) || (parent && !owner))
        return nullptr;
    auto* editor = new WSharedFolderEdit(nullptr, parent);
    // The source comes first, because it creates the root row, and the name comes before the title
    // that shows it.
    editor->setSource(path);
    editor->m_name->setText(proposedName(path));
    editor->updateTitle();
    editor->startReadFolders(QDir::fromNativeSeparators(QDir::cleanPath(path)), QStringList());
    editor->show();
    return editor;
}

QString WSharedFolderEdit::proposedName(const QString& path)
{
    QString name;
    // A root has no last path part to use. "C:/" gives "C", while "/" gives nothing and falls back
    // to the general name below.
    if (QDir(path).isRoot()) {
        if (path.size() >= 2 && isLetter(path.at(0)) && path.at(1) == u':')
            name = path.left(1);
    } else {
        name = QFileInfo(QDir::cleanPath(path)).fileName().left(PROPOSED_LENGTH);
    }
    if (name.isEmpty())
        name = tr("My shared folder");
    const QString base = name.left(BASE_LENGTH);
    const KUserMe* me = KUserMe::me();
    const KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    QString candidate = name;
    // With "Photos" already shared the proposals are "Photos (2)", "Photos (3)" and so on until
    // one is free. Without a connected account there is nothing to compare with, and the name is
    // proposed as it is.
    for (int n = 2; computer && computer->searchChild(candidate); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n);
    return candidate;
}

void WSharedFolderEdit::setWarning(const QString& text)
{
    m_warning->setText(warningTable(text.toHtmlEscaped()));
}

void WSharedFolderEdit::setSource(const QString& path)
{
    m_source = QDir::toNativeSeparators(path);
    m_sourceLabel->setText(tr("Source:") + u' ' + m_source);
    // Each call adds a top-level row while the rest of the code reads only the first one, so this
    // is called once per dialog.
    auto* root = new QTreeWidgetItem(m_tree);
    root->setText(0, QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).fileName());
    // The root is deliberately not checkable: the source itself cannot be excluded, and
    // subFoldersItemChanged() recognises it by the missing flag and ignores it.
    root->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    root->setData(0, ROLE_COUNTED, true);
    root->setExpanded(true);
}

void WSharedFolderEdit::updateTitle()
{
    const QString text = tr("Shared folder:%1").arg(m_name->text());
    if (text == title())
        return;
    setTitle(text);
    setWindowTitle(text);
    update();
}

void WSharedFolderEdit::startReadFolders(const QString& source, const QStringList& excluded)
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!QFileInfo(source).isDir()) {
        setWarning(tr("The source path does not exist. Users will not see this folder."));
        if (root) {
            root->setData(0, ROLE_FILES, 0);
            root->setData(0, ROLE_SIZE, qint64(0));
        }
        // The label may now show zero files. m_sourceRead stays false, so exclusions() keeps the
        // stored list instead of reading an empty tree.
        m_sizesKnown = true;
        setSourceSize();
        return;
    }
    m_treeBusy->start(tr("Calculating..."));
    // The row belongs to no tree, so the pool thread can fill it without touching a widget.
    auto* row = new QTreeWidgetItem;
    // The paths are captured by copy; the object itself is needed for the stop flag and the direct
    // counts, hence the wait in the destructor. The source's canonical path starts the list of
    // ancestors.
    m_watcher.setFuture(QtConcurrent::run([this, source, excluded, row] {
        return readFolders(source, excluded, row, {QFileInfo(source).canonicalFilePath()});
    }));
}

// Runs on the pool. Hidden entries are not listed; a link back to a folder on the way down is
// not followed, so that the walk ends.
QTreeWidgetItem* WSharedFolderEdit::readFolders(const QString& path, const QStringList& excluded, QTreeWidgetItem* row,
                                                const QStringList& ancestors)
{
    int files = 0;
    qint64 bytes = 0;
    // Only the first call has an unnamed row and a single ancestor. A missing parent alone would
    // not tell it apart, since a subfolder's row is added to its parent only after it has been
    // filled.
    const bool top = row->text(0).isEmpty() && !row->parent() && ancestors.size() == 1;
    QDirIterator it(path);
    while (it.hasNext() && m_stop.load() == 0) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!KSharedFolderMe::isFileNameValid(entry.fileName()))
            continue;
        if (entry.isDir()) {
            const QString canonical = entry.canonicalFilePath();
            // The canonical path is empty when the folder has vanished in the meantime. Inside
            // /data/a, a link to /data is skipped as an ancestor, while a link to /other is
            // followed.
            if (canonical.isEmpty() || ancestors.contains(canonical))
                continue;
            const QString child = QDir::fromNativeSeparators(entry.filePath());
            bool isExcluded = false;
            for (const QString& folder : excluded) {
                // The added slash keeps names that merely begin alike apart: excluding /data/a
                // also covers /data/a/x but not /data/ab.
                if (child == folder || child.startsWith(folder + u'/')) {
                    isExcluded = true;
                    break;
                }
            }
            auto* folderRow = new QTreeWidgetItem;
            folderRow->setText(0, entry.fileName());
            folderRow->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            folderRow->setCheckState(0, isExcluded ? Qt::Unchecked : Qt::Checked);
            // An excluded folder is walked all the same, so that its numbers are ready if the user
            // ticks it later; it is only marked as not counted.
            folderRow->setData(0, ROLE_COUNTED, !isExcluded);
            // Each branch gets its own extended list, so the check is against the way down and not
            // against sibling folders.
            readFolders(child, excluded, folderRow, ancestors + QStringList{canonical});
            row->addChild(folderRow);
        } else {
            ++files;
            bytes += entry.size();
        }
    }
    if (top) {
        // Kept apart from the totals for the size shown without recursive sharing. They are atomic
        // because the pool thread writes them and the GUI thread reads them.
        m_directFiles.store(files);
        m_directSize.store(bytes);
    }
    // Subfolders are not added in: a folder with 2 files and a subfolder with 3 keeps 2 on its row
    // and 3 on the other.
    row->setData(0, ROLE_FILES, files);
    row->setData(0, ROLE_SIZE, bytes);
    return row;
}

void WSharedFolderEdit::setRowIcon(QTreeWidgetItem* row)
{
    // Setting the icon makes the tree emit itemChanged, so both callers block its signals first.
    row->setData(0, Qt::DecorationRole, row->checkState(0) != Qt::Unchecked ? m_includedIcon : m_excludedIcon);
}

void WSharedFolderEdit::readFoldersFinished()
{
    // From here this method owns the rows: the children move into the tree and the emptied carrier
    // row is deleted.
    QTreeWidgetItem* read = m_watcher.result();
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!read || !root) {
        delete read;
        return;
    }
    int files = read->data(0, ROLE_FILES).toInt();
    qint64 bytes = read->data(0, ROLE_SIZE).toLongLong();
    // Adding rows and setting icons must not be taken for the user's ticks, which would adjust the
    // totals while they are being summed.
    const QSignalBlocker blocker(m_tree);
    root->addChildren(read->takeChildren());
    delete read;
    if (m_recursive->isChecked())
        m_tree->setEnabled(true);
    // An explicit stack visits every row below the root. With 2 files in the source, 3 in a ticked
    // folder and 5 in an unticked one, the total comes to 2 + 3 = 5.
    QList<QTreeWidgetItem*> pending = {root};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* row = pending.takeLast();
        for (int i = 0; i < row->childCount(); ++i) {
            QTreeWidgetItem* child = row->child(i);
            pending.append(child);
            if ((child->flags() & Qt::ItemIsUserCheckable) && child->checkState(0) == Qt::Checked) {
                files += child->data(0, ROLE_FILES).toInt();
                bytes += child->data(0, ROLE_SIZE).toLongLong();
            }
            setRowIcon(child);
        }
    }
    root->setData(0, Qt::DecorationRole, m_includedIcon);
    root->setData(0, ROLE_FILES, files);
    root->setData(0, ROLE_SIZE, bytes);
    root->setExpanded(true);
    m_treeBusy->fadeOut();
    // Now the tree knows every subfolder, so exclusions() may read it. m_sizesKnown must be set
    // before setSourceSize(), which otherwise returns without showing anything.
    m_sourceRead = true;
    m_sizesKnown = true;
    setSourceSize();
}

void WSharedFolderEdit::subFoldersItemChanged(QTreeWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    {
        const QSignalBlocker blocker(m_tree);
        setRowIcon(item);
    }
    // The check state is what the user wants, ROLE_COUNTED what the totals contain. When they
    // agree there is nothing to do, which ends the repeated calls caused by the changes made
    // below.
    const int state = item->checkState(0);
    const bool counted = item->data(0, ROLE_COUNTED).toBool();
    int files = 0;
    qint64 bytes = 0;
    if (state == Qt::Unchecked && counted) {
        // Marked before the children change, because this very setData() emits itemChanged and
        // re-enters the method; the repeated call then finds nothing to do.
        item->setData(0, ROLE_COUNTED, false);
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->checkState(0) != Qt::Unchecked)
                item->child(i)->setCheckState(0, Qt::Unchecked);
        }
        // Only the row's own numbers are taken off, since each child's nested call took off its
        // own. With a total of 10, unticking a folder with 3 files and a subfolder with 2 goes
        // from 10 to 8 and then to 5.
        files = -item->data(0, ROLE_FILES).toInt();
        bytes = -item->data(0, ROLE_SIZE).toLongLong();
    } else if (state == Qt::Checked && !counted) {
        item->setData(0, ROLE_COUNTED, true);
        // A ticked folder needs a ticked parent, because excludedFolders() does not look below an
        // unticked one and would report the whole branch as excluded.
        QTreeWidgetItem* parent = item->parent();
        if (parent && (parent->flags() & Qt::ItemIsUserCheckable) && parent->checkState(0) != Qt::Checked)
            parent->setCheckState(0, Qt::Checked);
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->checkState(0) != Qt::Checked)
                item->child(i)->setCheckState(0, Qt::Checked);
        }
        files = item->data(0, ROLE_FILES).toInt();
        bytes = item->data(0, ROLE_SIZE).toLongLong();
    }
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // The root totals are read only now, after the nested calls have changed them. Zero files also
    // mean zero bytes, so such a row needs no update.
    if (files != 0 && root) {
        const QSignalBlocker blocker(m_tree);
        root->setData(0, ROLE_FILES, root->data(0, ROLE_FILES).toInt() + files);
        root->setData(0, ROLE_SIZE, root->data(0, ROLE_SIZE).toLongLong() + bytes);
        setSourceSize();
    }
}

void WSharedFolderEdit::recursiveToggled(bool toggled)
{
    if (!toggled)
        m_tree->clearSelection();
    // The ticks themselves are kept while recursion is off, so switching it on again brings back
    // the same choice and the same total.
    m_tree->setEnabled(toggled);
    m_exclusionLabel->setEnabled(toggled);
    setSourceSize();
}

void WSharedFolderEdit::setSourceSize()
{
    // Called from the constructor before the walk has begun; until the numbers exist the label
    // stays as it is.
    if (!m_sizesKnown)
        return;
    // Without recursion only the files directly in the source count; with it, the root row gives
    // the total of everything ticked.
    int files = m_directFiles.load();
    qint64 bytes = m_directSize.load();
    const QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (m_recursive->isChecked() && root) {
        files = root->data(0, ROLE_FILES).toInt();
        bytes = root->data(0, ROLE_SIZE).toLongLong();
    }
    m_size->setText(tr("Total size:") + u' '
                    + tr("%1 files for %2.").arg(files).arg(KTranslator::fileSizeString(bytes)));
    QPalette palette = m_size->palette();
    // The normal colour is set again each time, as the label would otherwise stay red after the
    // count drops to the limit or below.
    palette.setColor(QPalette::WindowText, files > MANY_FILES ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    m_size->setPalette(palette);
}

QStringList WSharedFolderEdit::excludedFolders(const QString& path, QTreeWidgetItem* row) const
{
    QStringList result;
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        const QString childPath = path + u'/' + child->text(0);
        // Only the topmost unticked folder is listed, as readFolders() applies an exclusion to
        // everything below it: with /data/a and /data/a/x both unticked the list holds just
        // /data/a.
        if (child->checkState(0) == Qt::Unchecked)
            result.append(childPath);
        else if (child->childCount() > 0)
            result += excludedFolders(childPath, child);
    }
    return result;
}

QStringList WSharedFolderEdit::exclusions() const
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // While the walk is running, or when the source is missing, the tree has no subfolders and
    // would report no exclusions. Saving then falls back to the folder's stored list; a new folder
    // has none.
    if (m_sourceRead && root)
        return excludedFolders(QDir::fromNativeSeparators(m_source), root);
    QStringList stored;
    if (m_folder) {
        for (const QString& path : m_folder->excludedFolders())
            stored.append(QDir::fromNativeSeparators(path));
    }
    return stored;
}

QString WSharedFolderEdit::settingsElement() const
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("sharedfolder"));
    xml.writeTextElement(QStringLiteral("name"), m_name->text().trimmed());
    xml.writeTextElement(QStringLiteral("source"), QDir::fromNativeSeparators(m_source));
    xml.writeTextElement(QStringLiteral("recursive"), m_recursive->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QString& folder : exclusions())
        xml.writeTextElement(QStringLiteral("excludedfolder"), folder);
    // checkedId() is -1 when no button is checked.
    if (m_access->checkedId() > 0)
        xml.writeTextElement(QStringLiteral("access"), QString::number(m_access->checkedId()));
    xml.writeTextElement(QStringLiteral("availablefromhttp"), m_availableFromHttp ? QStringLiteral("1") : QStringLiteral("0"));
    // Widened before multiplying: 10 GB are 10737418240 bytes, more than an int holds. No quota
    // element is written when the box is off.
    if (m_quotaBox->isChecked())
        xml.writeTextElement(QStringLiteral("quota"), QString::number(qint64(m_quota->value()) * GIGABYTE));
    const bool all = m_groups->isAllChecked();
    xml.writeTextElement(QStringLiteral("forallgroups"), all ? QStringLiteral("1") : QStringLiteral("0"));
    // Single groups and the user's own devices are written only when access is limited; otherwise
    // forallgroups says it all.
    if (!all) {
        for (int id : m_groups->checkedGroups())
            xml.writeTextElement(QStringLiteral("group"), QString::number(id));
        xml.writeTextElement(QStringLiteral("formyotherdevices"), m_groups->isMeChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (!m_password->text().isEmpty())
        xml.writeTextElement(QStringLiteral("password"), m_password->text());
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

void WSharedFolderEdit::nameInvalid()
{
    // The message itself contains < and >, which have to be escaped to appear as characters.
    new WError(tr("Invalid name"), tr("The name cannot contain these characters: /\\:*?\"<>|").toHtmlEscaped(), this,
               m_name, false);
}

void WSharedFolderEdit::acceptSharedFolder()
{
    // A new folder is already being read; accepting again must not create a second one.
    if (m_newFolder)
        return;
    const QString name = m_name->text().trimmed();
    // Set only when trimming changed something, since setText() would move the cursor for nothing.
    if (name != m_name->text())
        m_name->setText(name);
    const QString error = KSharedFolderMe::validateName(name, m_folder);
    if (!error.isEmpty()) {
        setCurrentTab(0);
        new WError(tr("Invalid name"), error.toHtmlEscaped(), this, m_name, true);
        return;
    }
    // A password the credential store could not give back cannot be kept by an empty field:
    // saving would leave the folder open to everyone.
    if (m_folder && m_folder->isPasswordUnavailable() && m_password->text().isEmpty()) {
        setCurrentTab(2);
        new WError(tr("Invalid password"),
                   tr("The password of this shared folder could not be read. Type it again, or a new one."), this,
                   m_password, true);
        return;
    }
    // Before anything changes: the user may then shorten a text, try again, or choose another
    // picture.
    if (!m_customize->checkTexts() || !m_customize->storePicture()) {
        setCurrentTab(1);
        return;
    }
    QDomDocument document;
    // The same XML serves both cases: an existing folder takes the element as changed settings, a
    // new one is constructed from it.
    document.setContent(settingsElement());
    updateTitle();
    const QDomElement element = document.documentElement();
    if (m_folder) {
        m_folder->changeSettings(element);
        // The picture file was already written above, so this only puts its path into the text.
        const QString custom = m_customize->toXml();
        if (!custom.isEmpty()) {
            m_folder->setCustom(custom);
            if (m_folder->custom())
                m_folder->custom()->save();
        }
        accept();
        return;
    }
    // The folder is not attached to the account yet. It stays in m_newFolder, so that cancelling
    // or closing during the read deletes it.
    m_newFolder = new KSharedFolderMe(element);
    connect(m_newFolder, &KSharedFolderMe::readFinished, this, &WSharedFolderEdit::sharedFolderReadFinished);
    // Cancel stays available during the read and leads through the rejected handler to
    // discardNewFolder().
    startProgress(tr("Reading shared folder..."), QDialogButtonBox::Cancel);
    setTabsEnabled(false);
}

void WSharedFolderEdit::sharedFolderReadFinished()
{
    KSharedFolderMe* folder = m_newFolder;
    const KUserMe* me = KUserMe::me();
    KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    // Without a connected computer there is nothing to attach to; the folder stays in m_newFolder
    // and is discarded with the dialog.
    if (!folder || !computer)
        return;
    // The folder outlives this dialog's interest in it, and a later read of it must not run this
    // method again.
    disconnect(folder, &KSharedFolderMe::readFinished, this, &WSharedFolderEdit::sharedFolderReadFinished);
    // Cleared before the folder is attached: from here on it belongs to the account, and neither
    // cancelling nor the destructor may delete it or its picture file.
    m_newFolder = nullptr;
    computer->addSharedFolder(folder);
    folder->saveSettings();
    const QString custom = m_customize->toXml();
    if (!custom.isEmpty()) {
        folder->setCustom(custom);
        if (folder->custom())
            folder->custom()->save();
    }
    // Contacts who may see the new folder hear of it at once.
    folder->sendModifiedToUsersWhoHaveAccess();
    // Emitted after the folder has been attached, saved and customised, so that receivers get it
    // complete.
    emit sharedFolderCreated(folder);
    finishProgress(tr("Shared folder read"), QDialogButtonBox::NoButton);
    // The delay lets the final message be seen. The timer is tied to the dialog, so nothing is
    // called if it is destroyed earlier.
    QTimer::singleShot(CLOSE_DELAY_MS, this, &QDialog::accept);
}
