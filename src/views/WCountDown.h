#pragma once
// The last 30 seconds before the computer shuts down at the end of the transfers the user chose:
// the count is shown and the last five seconds beep; accepted when it runs out, rejected by
// Cancel. Whoever creates it connects its acceptance to the shutdown.
#include "views/WDialog.h"

class QLabel;
class QProgressBar;
class QTimer;

class WCountDown : public WDialog {
    Q_OBJECT
public:
    static constexpr int SECONDS = 30;
    static constexpr int TICK_MS = 1000;
    static constexpr int BEEP_BELOW = 6;

    explicit WCountDown(QWidget* parent);

    int secondsLeft() const { return m_seconds; }

public slots:
    void onTimeout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateContents();

    qint16 m_seconds = SECONDS;
    QTimer* m_timer;
    QLabel* m_label;
    QProgressBar* m_bar;
};
