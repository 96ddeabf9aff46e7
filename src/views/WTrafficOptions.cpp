/*
 * Fills a form once from the settings of the session's transfer scheduler and hands a complete new
 * set back in apply. Sliders pass their positions to value labels by signal, and apply reads those
 * labels rather than the sliders, so the labels must be right from the start. The download folder
 * is kept apart in m_downloadPath, since its label may show it shortened. It is read again each
 * time the page is shown, until the user chooses a folder. Without an open session the form shows
 * fallback values and apply does nothing.
 */
#include "views/WTrafficOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "views/WGroupBox.h"

namespace {
// The spin box forces a stored limit into this range: a 0 is shown as 2, and apply then hands back
// 2.
constexpr int MIN_SPEED = 2;
constexpr int MAX_SPEED = 9999;
// The maximum width of the folder button, which downloadPathWidth also subtracts: both uses must
// stay the same.
constexpr int CHOOSER_WIDTH = 22;

QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// A slider with its end labels, and a value label it keeps up to date; the row and the slider. A
// total's slider takes the whole row; a per-user one (half as wide, see showEvent) is followed by
// a stretch.
enum class TrafficSliderRow { Total, PerUser };
// The value parameter is an output: it receives a new label with no text yet. The caller connects
// the slider to it and gives it its first number.
QSlider* addSliderRows(QVBoxLayout* layout, const QString& caption, QLabel*& value, int minimum, int maximum,
                       const QString& maximumText, TrafficSliderRow kind, QWidget* parent)
{
    auto* head = new QHBoxLayout;
    head->addWidget(fixedLabel(caption, parent));
    value = new QLabel(parent);
    head->addWidget(value);
    head->addStretch();
    layout->addLayout(head);
    auto* row = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setAccessibleName(caption);
    row->addWidget(new QLabel(QString::number(minimum), parent));
    row->addWidget(slider);
    row->addWidget(new QLabel(maximumText, parent));
    if (kind == TrafficSliderRow::PerUser)
        row->addStretch();
    layout->addLayout(row);
    return slider;
}
} // namespace

WTrafficOptions::WTrafficOptions(QWidget* parent)
    : QWidget(parent)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // These values stand when there is no session. The controls raise those below their range, so
    // the per-user sliders show 1 and the speed 2.
    _TNetworkTrafficSettings settings {0, 0, false, 0, false, 0, 0, QString(), false, false};
    if (App->network->isOpened() && App->network->networkTraffic()) {
        m_traffic = App->network->networkTraffic();
        settings = m_traffic->settings();
    }
    m_downloadPath = settings.downloadPath;

    auto* uploads = new WGroupBox(tr("Uploads"), this);
    auto* up = new QVBoxLayout(uploads);
    m_upTotalSlider = addSliderRows(up, tr("Total maximum: "), m_upTotal, 0, MAX_TRANSFERS,
                                    QString::number(MAX_TRANSFERS), TrafficSliderRow::Total, uploads);
    m_upTotalSlider->setObjectName(QStringLiteral("uploadTotal"));
    m_upTotalSlider->setValue(settings.maxUploads);
    // The slider got its value before this connection, so the label is still blank here; the end
    // of the constructor fills it. QLabel::setNum also takes a double, hence the explicit choice
    // of overload.
    connect(m_upTotalSlider, &QSlider::valueChanged, m_upTotal, qOverload<int>(&QLabel::setNum));
    m_upPerUserSlider = addSliderRows(up, tr("Maximum per user: "), m_upPerUser, 1, MAX_PER_USER,
                                      QString::number(MAX_PER_USER), TrafficSliderRow::PerUser, uploads);
    m_upPerUserSlider->setObjectName(QStringLiteral("uploadPerUser"));
    m_upPerUserSlider->setValue(settings.maxUploadsPerUser);
    connect(m_upPerUserSlider, &QSlider::valueChanged, m_upPerUser, qOverload<int>(&QLabel::setNum));

    m_limitSpeed = new QCheckBox(tr("Limit upload speed: "), uploads);
    m_limitSpeed->setObjectName(QStringLiteral("limitSpeed"));
    m_limitSpeed->setChecked(settings.limitUploadSpeed);
    m_speed = new QSpinBox(uploads);
    m_speed->setObjectName(QStringLiteral("speed"));
    m_speed->setAccessibleName(tr("Upload speed limit"));
    m_speed->setRange(MIN_SPEED, MAX_SPEED);
    m_speed->setValue(settings.uploadSpeedLimit);
    // The width follows the application's font: 10 points give 60 pixels.
    m_speed->setFixedWidth(6 * QApplication::font().pointSize());
    m_speedUnit = new QLabel(tr("KB/s"), uploads);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(m_limitSpeed);
    speedRow->addWidget(m_speed);
    speedRow->addWidget(m_speedUnit);
    speedRow->addStretch();
    up->addLayout(speedRow);
    m_notWhileIdle = new QCheckBox(tr("Do not limit while I'm idle"), uploads);
    m_notWhileIdle->setObjectName(QStringLiteral("notWhileIdle"));
    // The box says the opposite of the setting: it is checked when the limit does not hold while
    // idle. The apply method turns it round again.
    m_notWhileIdle->setChecked(!settings.limitUploadSpeedWhileIdle);
    up->addWidget(m_notWhileIdle);
    for (QWidget* follower : {static_cast<QWidget*>(m_speed), static_cast<QWidget*>(m_speedUnit),
                              static_cast<QWidget*>(m_notWhileIdle)}) {
        // The box was checked before the connection existed, so the first state is set by hand.
        // Disabled fields keep their values, and apply stores them all the same.
        follower->setEnabled(settings.limitUploadSpeed);
        connect(m_limitSpeed, &QCheckBox::toggled, follower, &QWidget::setEnabled);
    }
    page->addWidget(uploads);

    m_downloads = new WGroupBox(tr("Downloads"), this);
    auto* down = new QVBoxLayout(m_downloads);
    m_downTotalSlider = addSliderRows(down, tr("Total maximum: "), m_downTotal, 0, NO_LIMIT_POSITION, tr("Max"),
                                      TrafficSliderRow::Total, m_downloads);
    m_downTotalSlider->setObjectName(QStringLiteral("downloadTotal"));
    // The slider cuts a larger value to its last position: a stored 32767 becomes 17, which
    // setDownNum shows as "Max" and apply turns back into 32767.
    m_downTotalSlider->setValue(settings.maxDownloads);
    connect(m_downTotalSlider, &QSlider::valueChanged, this, &WTrafficOptions::setDownNum);
    m_downPerUserSlider = addSliderRows(down, tr("Maximum per user: "), m_downPerUser, 1, MAX_PER_USER,
                                        QString::number(MAX_PER_USER), TrafficSliderRow::PerUser, m_downloads);
    m_downPerUserSlider->setObjectName(QStringLiteral("downloadPerUser"));
    m_downPerUserSlider->setValue(settings.maxDownloadsPerUser);
    connect(m_downPerUserSlider, &QSlider::valueChanged, m_downPerUser, qOverload<int>(&QLabel::setNum));

    down->addWidget(new QLabel(tr("Download Folder: "), m_downloads));
    m_path = new QLabel(m_downloads);
    m_path->setObjectName(QStringLiteral("downloadPath"));
    // A folder name that looks like markup is shown letter by letter instead of being rendered as
    // rich text.
    m_path->setTextFormat(Qt::PlainText);
    m_choosePath = new QPushButton(QStringLiteral("..."), m_downloads);
    m_choosePath->setObjectName(QStringLiteral("choosePath"));
    m_choosePath->setAccessibleName(tr("Choose the download folder"));
    // In a dialog, a push button is otherwise an automatic default, and Enter could open the
    // folder chooser.
    m_choosePath->setAutoDefault(false);
    m_choosePath->setMaximumWidth(CHOOSER_WIDTH);
    connect(m_choosePath, &QPushButton::released, this, &WTrafficOptions::chooseDownloadPath);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(m_choosePath);
    pathRow->addStretch();
    down->addLayout(pathRow);
    m_preAllocate = new QCheckBox(tr("Pre-allocate all files"), m_downloads);
    m_preAllocate->setObjectName(QStringLiteral("preAllocate"));
    m_preAllocate->setChecked(settings.preAllocateDownloads);
    down->addWidget(m_preAllocate);
    m_sound = new QCheckBox(tr("Sound alert when every download ends"), m_downloads);
    m_sound->setObjectName(QStringLiteral("sound"));
    m_sound->setChecked(settings.downloadSound);
    down->addWidget(m_sound);
    page->addWidget(m_downloads);

    // The first texts of the value labels. They cannot be left to valueChanged, which was
    // connected after the values were set and is not emitted for a value that stays the same. A
    // blank label would be read as 0 by apply.
    m_upTotal->setNum(m_upTotalSlider->value());
    m_upPerUser->setNum(m_upPerUserSlider->value());
    setDownNum(m_downTotalSlider->value());
    m_downPerUser->setNum(m_downPerUserSlider->value());
}

QString WTrafficOptions::title() const
{
    return tr("Traffic");
}

QString WTrafficOptions::description() const
{
    return tr("Modify your traffic settings");
}

QIcon WTrafficOptions::icon() const
{
    return QIcon(QStringLiteral(":/icons/transfers"));
}

// The sender is known just as a QObject, so its accepted() signal is looked up by name at run
// time. A sender without that signal gives a warning and no compile error, and apply must remain a
// slot under this name.
void WTrafficOptions::setApplySender(QObject* sender)
{
    connect(sender, SIGNAL(accepted()), this, SLOT(apply()));
}

// Position 16 shows "16" and position 17 shows "Max". The same translated word is compared in
// apply, so both must use the same source text.
void WTrafficOptions::setDownNum(int n)
{
    if (n <= MAX_TRANSFERS)
        m_downTotal->setNum(n);
    else
        m_downTotal->setText(tr("Max"));
}

// The room left for the path beside its button. With a group 400 wide, no group margins, layout
// margins of 9 on both sides and a spacing of 6, it is 400 - 18 - 6 - 22 = 354. The result can be
// negative in a very narrow group; showDownloadPath raises it to 0.
int WTrafficOptions::downloadPathWidth() const
{
    const QMargins group = m_downloads->contentsMargins();
    const QLayout* layout = m_downloads->layout();
    const QMargins inner = layout ? layout->contentsMargins() : QMargins();
    return m_downloads->width() - group.left() - group.right() - inner.left() - inner.right()
           - (layout ? layout->spacing() : 0) - CHOOSER_WIDTH;
}

// Cutting in the middle keeps the start of the path and the last folder readable, and the tooltip
// has it whole. The label's text is therefore no source for the path: m_downloadPath is. The cut
// fits the width at the time of the call, on showing the page or choosing a folder.
void WTrafficOptions::showDownloadPath()
{
    const QString shown = QDir::toNativeSeparators(m_downloadPath);
    m_path->setText(m_path->fontMetrics().elidedText(shown, Qt::ElideMiddle, qMax(0, downloadPathWidth())));
    m_path->setToolTip(shown);
}

void WTrafficOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Half the width of the total's slider, for example 150 of 300. This waits for the show event
    // because the layout has not yet sized the sliders in the constructor.
    m_upPerUserSlider->setMaximumWidth(m_upTotalSlider->width() / 2);
    m_downPerUserSlider->setMaximumWidth(m_downTotalSlider->width() / 2);
    // Coming back to the page keeps a folder the user chose meanwhile.
    if (!m_pathChosen)
        m_downloadPath = m_traffic ? m_traffic->downloadPath() : App->dataPath;
    showDownloadPath();
}

void WTrafficOptions::chooseDownloadPath()
{
    // The test for an empty path is needed because QDir takes an empty path as the current
    // directory, which exists.
    const QString start = QDir(m_downloadPath).exists() && !m_downloadPath.isEmpty()
                              ? m_downloadPath
                              : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Choose a directory where files are downloaded"),
                                                             start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty answer means that the user cancelled: the earlier folder stays, and showEvent may
    // still refresh it.
    if (chosen.isEmpty())
        return;
    m_downloadPath = chosen;
    // This is not reset, so from now on showEvent leaves the path alone.
    m_pathChosen = true;
    showDownloadPath();
}

void WTrafficOptions::apply()
{
    // Null when there was no session at construction, or when the scheduler has been destroyed
    // since, which QPointer notices.
    if (!m_traffic)
        return;
    // The whole structure replaces the old settings, so each field is filled here; a field added
    // to it needs a line here as well.
    _TNetworkTrafficSettings settings;
    settings.maxUploads = m_upTotal->text().toInt();
    settings.maxUploadsPerUser = m_upPerUser->text().toInt();
    settings.limitUploadSpeed = m_limitSpeed->isChecked();
    settings.uploadSpeedLimit = m_speed->value();
    settings.limitUploadSpeedWhileIdle = !m_notWhileIdle->isChecked();
    // "Max" must be caught before toInt, which would turn it into 0.
    settings.maxDownloads = m_downTotal->text() == tr("Max") ? NO_LIMIT : m_downTotal->text().toInt();
    settings.maxDownloadsPerUser = m_downPerUser->text().toInt();
    settings.downloadPath = m_downloadPath;
    settings.preAllocateDownloads = m_preAllocate->isChecked();
    settings.downloadSound = m_sound->isChecked();
    m_traffic->setSettings(settings);
}
