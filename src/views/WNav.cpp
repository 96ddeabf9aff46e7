/*
 * Sets the back and forward buttons and the path bar in a row on a rounded ground. Control runs in
 * a circle: clicks, shortcuts and path requests leave as signals, and when the history changes,
 * its signal comes back to updateActions, which sets what is enabled.
 */
#include "views/WNav.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "KNavHistory.h"
#include "views/WBarButton.h"
#include "views/WPath.h"

WNav::WNav(KNavHistory* history, QWidget* parent)
    : QWidget(parent)
    , m_history(history)
{
    // The history is kept as a plain pointer and read at each update, so it must not be null.
    connect(m_history, &KNavHistory::historyChanged, this, &WNav::updateActions);
    auto makeAction = [this](const char* icon, QKeySequence::StandardKey key, const QString& tip) {
        auto* action = new QAction(QIcon(QString::fromLatin1(icon)), QString(), this);
        // Takes every key binding the platform has for this standard key, not just the first.
        action->setShortcuts(key);
        action->setToolTip(tip);
        // A shortcut works only once its action belongs to a widget; added to the bar, it works
        // throughout the bar's window.
        addAction(action);
        return action;
    };
    m_back = makeAction(":/actions/back.png", QKeySequence::Back, tr("Back"));
    connect(m_back, &QAction::triggered, this, &WNav::backRequested);
    m_backButton = new WBarButton(m_back, this);
    m_backButton->setObjectName(QStringLiteral("back"));
    m_backButton->setAccessibleName(tr("Back"));
    m_forward = makeAction(":/actions/forward.png", QKeySequence::Forward, tr("Forward"));
    connect(m_forward, &QAction::triggered, this, &WNav::forwardRequested);
    m_forwardButton = new WBarButton(m_forward, this);
    m_forwardButton->setObjectName(QStringLiteral("forward"));
    m_forwardButton->setAccessibleName(tr("Forward"));
    m_path = new WPath(this);
    m_path->setObjectName(QStringLiteral("path"));
    connect(m_path, &WPath::pathRequested, this, &WNav::pathRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_backButton);
    layout->addWidget(m_forwardButton);
    layout->addWidget(m_path);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The history may already have entries, for which no historyChanged will come, so the first
    // state is read here.
    updateActions();
}

void WNav::setPath(const QString& path)
{
    m_path->setPath(path);
}

void WNav::updateActions()
{
    // The actions come first because the buttons copy their state below. A disabled action also
    // silences its shortcuts.
    m_back->setEnabled(m_history->canGoBack());
    m_forward->setEnabled(m_history->canGoForward());
    m_backButton->setEnabled(m_back->isEnabled());
    m_forwardButton->setEnabled(m_forward->isEnabled());
}

void WNav::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QApplication::palette();
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on pixel centres, so its straight sides stay
    // sharp under antialiasing.
    shape.addRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 4.5, 4.5);
    painter.setPen(palette.color(QPalette::AlternateBase).darker(120));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawPath(shape);
}
