/*
 * Counts down one second per timer tick and ends by accepting; Cancel rejects. The shutdown itself
 * is left to whoever opened the dialog.
 */
#include "views/WCountDown.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "KMain.h"
#include "utils/resources.h"

WCountDown::WCountDown(QWidget* parent)
    : WDialog(QDialogButtonBox::Cancel, parent, DeleteOnClose | Modal)
    , m_timer(new QTimer(this))
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    connect(buttonBox(), &QDialogButtonBox::rejected, this, &WCountDown::reject);
    m_timer->setInterval(TICK_MS);
    connect(m_timer, &QTimer::timeout, this, &WCountDown::onTimeout);
    m_label->setObjectName(QStringLiteral("countDown"));
    m_label->setTextFormat(Qt::PlainText);
    m_bar->setRange(0, SECONDS);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    utils::initResources();
    setDecoration(QPixmap(QStringLiteral(":/wdialog/shutdown.png")));
    setTitle(tr("Computer Shutdown"));
    setSubTitle(tr("Shutdown of the computer planned"));
    updateContents();
}

void WCountDown::showEvent(QShowEvent* event)
{
    WDialog::showEvent(event);
    // The count starts here, so time before the dialog is shown is not lost.
    m_timer->start();
    updateContents();
}

void WCountDown::updateContents()
{
    m_label->setText(tr("You computer will shutdown in %1 seconds").arg(m_seconds));
    // The bar fills as time runs out: with a maximum of 30 and 10 seconds left it shows 20.
    m_bar->setValue(m_bar->maximum() - m_seconds);
}

void WCountDown::onTimeout()
{
    const qint16 before = m_seconds--;
    // The value before the decrement is tested: at 1 the count reaches 0 and the dialog accepts
    // without showing "0 seconds".
    if (before <= 1) {
        m_timer->stop();
        accept();
        return;
    }
    updateContents();
    if (m_seconds < BEEP_BELOW)
        App->playSound(QStringLiteral("beep"));
}
