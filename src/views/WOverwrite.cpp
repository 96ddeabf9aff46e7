/*
 * Steps m_current through its own copy of the list, stopping at entries whose target exists and
 * filling the same labels for each question. Yes marks the entry and No removes it, then the walk
 * goes on, or ends at once when the answer is applied to the rest. The end of the walk leads to
 * accept and a cancel to reject; both emit the list, and m_closing keeps that to a single time.
 */
#include "views/WOverwrite.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "KMain.h"
#include "KTranslator.h"
#include "utils/resources.h"

namespace {
constexpr int PICTURE_SIZE = 32;

bool targetExists(const TOverwriteFile& file)
{
    return QFileInfo::exists(file.localPath);
}

QHBoxLayout* fileRow(QWidget* owner, QLabel* picture, QLabel* text)
{
    auto* row = new QHBoxLayout;
    row->addSpacing(4 * owner->fontMetrics().averageCharWidth());
    row->addWidget(picture);
    row->addWidget(text);
    row->addStretch();
    return row;
}

// The <br> makes the label read this as rich text, hence the escaped date.
QString sizeAndDate(qint64 size, const QDateTime& date)
{
    return QStringLiteral("%1<br>%2").arg(KTranslator::fileSizeString(size), KTranslator::dateString(date).toHtmlEscaped());
}
} // namespace

// Cancel is created only for two or more files, and the body fetches that button under the same
// condition. For a single file the check box stays hidden and unchecked, so the answers take the
// one-file route.
WOverwrite::WOverwrite(const QList<TOverwriteFile>& files, QWidget* parent)
    : WDialog(files.size() < 2 ? QDialogButtonBox::Yes | QDialogButtonBox::No
                               : QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel,
              parent, DeleteOnClose | Modal)
    , m_files(files)
    , m_heading(new QLabel(this))
    , m_existingPicture(new QLabel(this))
    , m_existingText(new QLabel(this))
    , m_incomingPicture(new QLabel(this))
    , m_incomingText(new QLabel(this))
    , m_applyToAll(new QCheckBox(tr("Apply this choice for the next conflicts"), this))
{
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    // The heading is a contact's file name: shown as it is written.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_existingText->setObjectName(QStringLiteral("existing"));
    m_incomingText->setObjectName(QStringLiteral("incoming"));
    m_applyToAll->setObjectName(QStringLiteral("applyToAll"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addSpacing(fontMetrics().lineSpacing());
    layout->addWidget(new QLabel(tr("Do you want to overwrite this element"), this));
    layout->addLayout(fileRow(this, m_existingPicture, m_existingText));
    layout->addWidget(new QLabel(tr("by this one ?"), this));
    layout->addLayout(fileRow(this, m_incomingPicture, m_incomingText));
    layout->addSpacing(fontMetrics().lineSpacing());
    layout->addWidget(m_applyToAll);
    m_applyToAll->hide();
    if (files.size() >= 2) {
        QPushButton* cancel = buttonBox()->button(QDialogButtonBox::Cancel);
        cancel->setText(tr("Cancel all"));
        connect(cancel, &QPushButton::clicked, this, &WOverwrite::reject);
        m_applyToAll->show();
    }
    connect(buttonBox()->button(QDialogButtonBox::Yes), &QPushButton::clicked, this, &WOverwrite::yesClicked);
    connect(buttonBox()->button(QDialogButtonBox::No), &QPushButton::clicked, this, &WOverwrite::noClicked);
    setTitle(tr("Overwrite confirmation"));
    setSubTitle(tr("The download folder already contains this element"));
    utils::initResources();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/overwrite")));
    // Last, because it fills the labels made above and may show the dialog.
    nextConflict();
}

WOverwrite* WOverwrite::askForOverwrite(const QList<TOverwriteFile>& files, QWidget* parent)
{
    return new WOverwrite(files, parent);
}

void WOverwrite::nextConflict()
{
    // m_current starts at -1, so the first call looks at entry 0. With entry 0 absent on disk and
    // 1 and 2 present, it stops at 1, and after a Yes at 2.
    ++m_current;
    while (m_current < m_files.size() && !targetExists(m_files.at(m_current)))
        ++m_current;
    if (m_current >= m_files.size()) {
        // Until the timer fires m_current stays past the end, so another click on Yes or No
        // returns early.
        QTimer::singleShot(0, this, &WOverwrite::accept);
        return;
    }
    const TOverwriteFile& file = m_files.at(m_current);
    m_heading->setText(file.name);
    // The icon is found by name alone, so both files share it.
    const QPixmap picture = App->iconCache.iconFromName(file.name).pixmap(PICTURE_SIZE, PICTURE_SIZE);
    m_existingPicture->setPixmap(picture);
    m_incomingPicture->setPixmap(picture);
    const QFileInfo existing(file.localPath);
    m_existingText->setText(sizeAndDate(existing.size(), existing.lastModified()));
    m_incomingText->setText(sizeAndDate(file.size, file.date));
    // The box is never checked here: a checked one makes either answer close the dialog instead of
    // moving on.
    m_applyToAll->setEnabled(m_current + 1 < m_files.size());
    show();
}

QList<qsizetype> WOverwrite::laterConflicts() const
{
    QList<qsizetype> later;
    for (qsizetype i = m_current + 1; i < m_files.size(); ++i) {
        if (targetExists(m_files.at(i)))
            later.append(i);
    }
    return later;
}

void WOverwrite::yesClicked()
{
    if (m_closing || m_current >= m_files.size())
        return;
    m_files[m_current].overwrite = true;
    if (!m_applyToAll->isChecked()) {
        nextConflict();
        return;
    }
    // Entries without a conflict keep their flag as it was.
    for (qsizetype i : laterConflicts())
        m_files[i].overwrite = true;
    accept();
}

void WOverwrite::noClicked()
{
    if (m_closing || m_current >= m_files.size())
        return;
    if (m_applyToAll->isChecked()) {
        const QList<qsizetype> later = laterConflicts();
        // Removal runs from the highest index down, because each one shifts the entries behind it.
        // With the question at 1 and later conflicts at 2 and 4, it removes 4, 2, then 1; going
        // upwards, removing 2 first would make index 4 name the former entry 5.
        for (auto i = later.crbegin(); i != later.crend(); ++i)
            m_files.removeAt(*i);
        m_files.removeAt(m_current);
        accept();
        return;
    }
    // The next entry slides into the freed place, so the index steps back before nextConflict adds
    // one. Removing entry 1 leaves m_current at 0, and the search resumes at 1, the former entry
    // 2.
    m_files.removeAt(m_current--);
    nextConflict();
}

void WOverwrite::accept()
{
    if (m_closing)
        return;
    // Set before the signal, so a receiver that calls accept or reject again gets no second
    // emission.
    m_closing = true;
    emit overwriteAccepted(m_files);
    WDialog::accept();
}

void WOverwrite::reject()
{
    if (m_closing)
        return;
    m_closing = true;
    // The receiver gets an empty list, even if some entries were already answered Yes.
    m_files.clear();
    emit overwriteAccepted(m_files);
    WDialog::reject();
}
