/*
 * Shows one button per repair, labelled with what it would affect, and runs the repair once the
 * user has agreed. The work on disk is left to KDataRepair; the code here gathers the paths, asks
 * through confirm(), calls the repair and then refreshes the labels. Both constructors set up
 * m_repair first and then share build(). The message boxes run their own event loop, during which
 * the dialog may be destroyed, so the slots touch no member after confirm() returns false.
 */
#include "views/WDebugDialog.h"

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "KDataRepair.h"
#include "KMain.h"

namespace {
constexpr int KILO = 1024;

// Each path is preceded by its own line break, so the result can be appended directly to a
// heading, and an empty list gives an empty string. Paths are escaped because the text is shown as
// HTML: a folder named "a&b" would otherwise be read as markup.
QString pathList(const QStringList& paths)
{
    QString text;
    for (const QString& path : paths)
        text += QStringLiteral("<br>&nbsp;&nbsp;") + path.toHtmlEscaped();
    return text;
}
} // namespace

// m_repair is built from m_dataFolder, which works because the header declares m_dataFolder first:
// members are initialised in declaration order, whatever the order written here.
WDebugDialog::WDebugDialog(QWidget* parent)
    : WDialog(QDialogButtonBox::Ok, parent, DeleteOnClose | Modal)
    , m_dataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brimvale/Quillmesh"))
    , m_repair(std::make_unique<KDataRepair>(m_dataFolder, App->GetSettings()->fileName()))
{
    build();
}

WDebugDialog::WDebugDialog(const QString& dataFolder, const QString& settingsFile, QWidget* parent)
    : WDialog(QDialogButtonBox::Ok, parent, DeleteOnClose | Modal)
    , m_dataFolder(dataFolder)
    , m_repair(std::make_unique<KDataRepair>(dataFolder, settingsFile))
{
    build();
}

// Defined here, where KDataRepair is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
WDebugDialog::~WDebugDialog() = default;

void WDebugDialog::build()
{
    m_layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("If you have difficulties launching Quillmesh, you can try the following buttons."), this);
    label->setWordWrap(true);
    m_layout->addWidget(label);
    const auto addButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, so without this the
        // Enter key could set off a repair.
        button->setAutoDefault(false);
        m_layout->addWidget(button);
        return button;
    };
    m_chatHistory = addButton("chatHistory");
    m_sharedFolders = addButton("sharedFolders");
    m_downloadingFiles = addButton("downloadingFiles");
    m_receptionFolder = addButton("receptionFolder");
    // Needs all four buttons to exist, as it writes to them without checking for null.
    updateButtonText();
    connect(m_chatHistory, &QPushButton::released, this, &WDebugDialog::removeChatHistory);
    connect(m_sharedFolders, &QPushButton::released, this, &WDebugDialog::removeSharedFolders);
    connect(m_downloadingFiles, &QPushButton::released, this, &WDebugDialog::removeDownloadingFiles);
    connect(m_receptionFolder, &QPushButton::released, this, &WDebugDialog::changeReceptionFolder);
    setTitle(tr("Reset"));
    setWindowTitle(tr("Reset"));
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &QWidget::close);
}

void WDebugDialog::sizeNbFiles(const QString& folder, qint64& size, int& nbFiles)
{
    KDataRepair::sizeNbFiles(folder, size, nbFiles);
}

// Asks m_repair for the totals afresh at each call, so it has to run after a repair for the labels
// to be right. Sizes are whole units of 1024 bytes, rounded down, and the buttons are switched off
// by file count, not size: one file of 500 bytes reads "0 ko, 1 files" and its button stays on.
void WDebugDialog::updateButtonText()
{
    qint64 chatSize = 0;
    int chatFiles = 0;
    m_repair->chatTotals(chatSize, chatFiles);
    qint64 sharedSize = 0;
    int sharedFiles = 0;
    m_repair->sharedFoldersTotals(sharedSize, sharedFiles);
    const int partial = int(m_repair->downloadingFiles().size());

    m_chatHistory->setText(tr("\nClean up the chat history (%1 ko, %2 files)\n\n").arg(chatSize / KILO).arg(chatFiles));
    m_sharedFolders->setText(tr("\nReset shared folders (%1 ko, %2 files)\n You will have to reconfigure them later\n")
                                 .arg(sharedSize / KILO)
                                 .arg(sharedFiles));
    m_downloadingFiles->setText(tr("\nRemove downloading files (%1 files)\n All your currently transferring files will "
                                   "be deleted.\n You will have to restart them from the start\n")
                                    .arg(partial));
    m_receptionFolder->setText(
        tr("\nMove reception folder\n Your current reception folder will be backed up\n and an empty one will be used\n"));
    // Once there is nothing left, a button stays off while the dialog lives.
    if (partial == 0)
        m_downloadingFiles->setEnabled(false);
    if (chatFiles == 0)
        m_chatHistory->setEnabled(false);
    if (sharedFiles == 0)
        m_sharedFolders->setEnabled(false);
}

bool WDebugDialog::confirm(const QString& action, const QStringList& paths, const QStringList& leftAlone)
{
    const QString alone = leftAlone.isEmpty() ? QString() : tr("These folders are left alone:") + pathList(leftAlone);
    // Becomes null if the dialog is destroyed while a message box is open. It is a local, so it
    // can still be read when the members no longer can.
    QPointer<WDebugDialog> alive(this);
    if (paths.isEmpty()) {
        // Nothing to ask: the user is still told which folders the repair will not touch, or it
        // would seem done when nothing was.
        if (!alone.isEmpty())
            QMessageBox::information(this, tr("Reset"), alone);
        // With no paths this is true as long as the dialog exists, so the caller goes on to run
        // its repair and refresh the labels even though nothing was asked.
        return alive;
    }
    QString text = action + pathList(paths);
    if (!alone.isEmpty())
        text += QStringLiteral("<br><br>") + alone;
    // No is the default button, so pressing Enter straight away declines.
    const auto answer = QMessageBox::question(this, tr("Reset"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return alive && answer == QMessageBox::Yes;
}

void WDebugDialog::removeChatHistory()
{
    if (!confirm(tr("These folders will be deleted with everything in them:"), m_repair->chatFolders()))
        return;
    m_repair->removeChatHistory();
    updateButtonText();
}

void WDebugDialog::removeSharedFolders()
{
    if (!confirm(tr("These folders will be renamed and kept as a backup:"), m_repair->sharedFoldersFolders()))
        return;
    m_repair->removeSharedFolders(QDateTime::currentDateTime());
    updateButtonText();
}

void WDebugDialog::removeDownloadingFiles()
{
    QStringList refused;
    // Called just for the folders it refuses; the list it returns is not needed, as the files to
    // delete come from downloadingFiles().
    m_repair->receptionFolders(&refused);
    if (!confirm(tr("These files will be deleted:"), m_repair->downloadingFiles(), refused))
        return;
    m_repair->removeDownloadingFiles();
    updateButtonText();
}

void WDebugDialog::changeReceptionFolder()
{
    QStringList refused;
    // The list is for the question only: changeReceptionFolders() is not handed it, so what the
    // user is shown and what the repair does must be kept in step inside KDataRepair.
    const QStringList folders = m_repair->receptionFolders(&refused);
    if (!confirm(tr("These folders will be renamed and kept as a backup, and an empty folder made in their place:"),
                 folders, refused))
        return;
    m_repair->changeReceptionFolders(QDateTime::currentDateTime());
    updateButtonText();
    // updateButtonText() never switches this button off, so it is done here, limiting the move to
    // one run per dialog. That includes a run where there was no folder to move, since confirm()
    // returns true then as well.
    m_receptionFolder->setEnabled(false);
}
