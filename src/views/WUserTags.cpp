/*
 * Edits a list of tags held twice: without the mark in m_tags, which tags() returns, and with a
 * leading # in the viewer. Typed text and chosen proposals are checked by the same validator
 * before addTag takes them. Each change of the text drops the old proposals and restarts m_timer;
 * when it runs out, autocomplete asks the service and onCompletionDone fills the model of the
 * completer.
 */
#include "views/WUserTags.h"

#include <QDomElement>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include "KServerCommand.h"
#include "KUserMe.h"
#include "ui_WUserTags.h"
#include "utils/Completer.h"

namespace {
constexpr int COMPLETION_DELAY_MS = 200;
constexpr int MIN_COMPLETION = 2;

// Takes off one leading # at most, giving the form in which m_tags holds its entries.
QString withoutMark(QString tag)
{
    if (tag.startsWith(QLatin1Char('#')))
        tag.remove(0, 1);
    return tag;
}
} // namespace

WUserTags::WUserTags(QList<QString> tags, QWidget* parent)
    : QWidget(parent)
{
    m_form = new QWidget(this);
    m_ui = new Ui::tagEditor;
    m_ui->setupUi(m_form);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
    // Allows one optional # followed by at least one letter, digit, accented Latin letter,
    // underscore, apostrophe or hyphen. "#jazz-rock" passes, "jazz rock" does not, and a lone "#"
    // can be typed but is not yet acceptable.
    m_ui->tagEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Za-z\\x{00C0}-\\x{017F}_'-]+")), this));
    m_ui->tagEdit->setFocus(Qt::OtherFocusReason);
    m_ui->tagEdit->setEnabled(true);
    m_ui->removeButton->setDefault(false);
    m_ui->removeButton->setAutoDefault(false);
    m_ui->tagViewer->clear();
    refreshMaxTagreach();

    m_command = new KServerCommand;
    m_command->setParent(this);
    m_completions = new QStringListModel(this);
    m_completer = new Completer(this);
    m_completer->setModel(m_completions);
    m_completer->setWidget(m_ui->tagEdit);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(COMPLETION_DELAY_MS);

    connect(m_ui->tagEdit, &QLineEdit::textChanged, this, &WUserTags::onTextChanged);
    // Return goes through the button, so it does nothing while onTextChanged has the button
    // disabled.
    connect(m_ui->tagEdit, &QLineEdit::returnPressed, m_ui->addButton, &QPushButton::click);
    connect(m_timer, &QTimer::timeout, this, [this] { autocomplete(m_ui->tagEdit->text()); });
    connect(m_ui->addButton, &QPushButton::clicked, this, &WUserTags::onAddClicked);
    connect(m_completer, &Completer::activated, this, [this](const QString& text) {
        // A proposal passes the same check as a typed tag: it comes from other people.
        if (acceptable(text))
            addTag(QString(text));
        m_ui->tagEdit->clear();
    });
    connect(m_ui->tagViewer, &QListWidget::itemSelectionChanged, this,
            [this] { m_ui->removeButton->setEnabled(!m_ui->tagViewer->selectedItems().isEmpty()); });
    connect(m_ui->removeButton, &QPushButton::clicked, this, &WUserTags::onRemoveClicked);
    connect(m_command, &KServerCommand::done, this, &WUserTags::onCompletionDone);
    setTags(tags);
}

WUserTags::~WUserTags()
{
    KServerCommand::release(m_command, this);
    // The widgets belong to m_form; only the structure that points to them is deleted here.
    delete m_ui;
}

void WUserTags::setCompletionDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool WUserTags::acceptable(const QString& text) const
{
    // validate() takes its arguments by non-const reference and may change them, hence the copy.
    QString copy = text;
    int position = 0;
    return m_ui->tagEdit->validator()->validate(copy, position) == QValidator::Acceptable;
}

void WUserTags::setTags(const QList<QString>& tags)
{
    m_ui->tagViewer->clear();
    m_tags.clear();
    for (const QString& tag : tags)
        addTag(QString(tag));
    refreshMaxTagreach();
}

// Ignores empty tags and duplicates. The mark is removed before comparing, so "#jazz" and "jazz"
// are the same tag, but case counts: "Jazz" is another one.
void WUserTags::addTag(QString&& tag)
{
    if (tag.isEmpty())
        return;
    tag = withoutMark(std::move(tag));
    if (m_tags.contains(tag))
        return;
    m_ui->tagViewer->addItem(QLatin1Char('#') + tag);
    m_tags.append(tag);
    refreshMaxTagreach();
}

// Changes m_tags only. The item in the viewer is left to the caller, as onRemoveClicked does.
void WUserTags::removeTag(QString&& tag)
{
    if (tag.isEmpty())
        return;
    tag = withoutMark(std::move(tag));
    if (m_tags.removeOne(tag))
        refreshMaxTagreach();
}

void WUserTags::refreshMaxTagreach()
{
    // Queued, so the entry field is cleared or disabled only after the current handler has
    // returned. The method is called by name: renaming it means changing this string and keeping
    // it invokable.
    QMetaObject::invokeMethod(this, "doRefreshMaxTagreach", Qt::QueuedConnection);
}

void WUserTags::doRefreshMaxTagreach()
{
    // With 29 tags the field is open; the 30th clears and disables it, and removing one opens it
    // again.
    const bool full = m_tags.size() >= MAX_TAGS;
    m_ui->errorMaxLabel->setVisible(full);
    if (full)
        m_ui->tagEdit->clear();
    m_ui->tagEdit->setEnabled(!full);
}

void WUserTags::onTextChanged(const QString& text)
{
    m_ui->addButton->setEnabled(acceptable(text));
    m_ui->addButton->setDefault(true);
    m_ui->addButton->setAutoDefault(true);
    // Stops a request for the former text, so that its answer cannot bring up proposals that no
    // longer fit.
    clearAutocomplete();
    m_timer->start();
}

void WUserTags::onAddClicked()
{
    const QString text = m_ui->tagEdit->text();
    if (text.isEmpty())
        return;
    if (!acceptable(text)) {
        QMessageBox::warning(this, QString(), tr("Invalid tag. No space or special character allowed."));
        return;
    }
    addTag(QString(text));
    m_ui->tagEdit->clear();
}

// Updates m_tags first, while the items still exist, and then takes their rows out of the viewer.
void WUserTags::onRemoveClicked()
{
    QList<int> rows;
    for (QListWidgetItem* item : m_ui->tagViewer->selectedItems()) {
        removeTag(item->text());
        rows.append(m_ui->tagViewer->row(item));
    }
    // Highest row first: of rows 1 and 3, taking 1 first would move the other to 2. takeItem hands
    // the item over, so it is deleted here.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        delete m_ui->tagViewer->takeItem(row);
}

void WUserTags::autocomplete(const QString& text)
{
    if (text.size() < MIN_COMPLETION)
        return;
    // The command is reused, so the previous request is stopped and cleared before new parameters
    // are added.
    m_command->abort(false);
    m_command->clear();
    KUserMe* me = KUserMe::me();
    m_command->addParameter(QStringLiteral("id"), QString::number(me ? me->id() : 0));
    m_command->addParameter(QStringLiteral("tag"), text);
    m_command->start(QStringLiteral("tagcomplete"));
}

void WUserTags::onCompletionDone()
{
    // Aborted and failed requests end here, without a message: typing goes on without proposals.
    if (m_command->error() != SERVERERROR_OK)
        return;
    const QDomDocument answer = m_command->document();
    m_command->clear();
    QStringList proposals;
    const QDomNodeList tags = answer.elementsByTagName(QStringLiteral("tag"));
    for (int i = 0; i < tags.size(); ++i)
        proposals.append(tags.at(i).firstChild().nodeValue());
    m_completions->setStringList(proposals);
}

void WUserTags::clearAutocomplete()
{
    if (m_command->running())
        m_command->abort(false);
    m_completions->setStringList({});
}
