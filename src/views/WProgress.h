#pragma once
// The busy overlay: a translucent sheet over its parent's contents with a turning ring of balls
// beside a text. It ends either in a final message (the progress text fades out, then the final
// one in) or by fading away completely.
#include <QString>
#include <QWidget>

class WProgress : public QWidget {
    Q_OBJECT
public:
    enum State { Running = 0, Finished = 1, FadingOut = 2 };

    // Hidden; follows the parent's contents rectangle.
    explicit WProgress(QWidget* parent);
    ~WProgress() override;

    int state() const { return m_state; }
    QString text() const { return m_text; }
    QString finalText() const { return m_finalText; }
    int frame() const { return m_frame; }
    // Opacity of the sheet (the other three follow it within a tick or two).
    double sheetOpacity() const { return m_sheet; }
    // Radius of the ring for the overlay's current height.
    int spinnerRadius() const;

    // A step count carried by the overlay: shown as a bar under the text while maximum > minimum.
    void setRange(int minimum, int maximum);
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }

public slots:
    void start(const QString& text);
    void finish(const QString& text);
    void fadeOut();

signals:
    void fadedOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followParent();
    void stopTimer();
    void paintSpinner(QPainter& painter, QPointF centre, int radius) const;

    QString m_finalText;
    QString m_text;
    int m_timerId = -1;
    int m_state = Running;
    int m_frame = 0;
    double m_sheet = 1;
    double m_textOpacity = 1;
    double m_spinner = 1;
    double m_final = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_value = 0;
};
