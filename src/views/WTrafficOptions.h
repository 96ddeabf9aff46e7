#pragma once
// The "Traffic" page of the options dialog: transfer limits, upload speed limit, download folder,
// pre-allocation and completion sound of the signed-in session, handed to its scheduler on OK.
#include <QIcon>
#include <QPointer>
#include <QWidget>

class KNetworkTraffic;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class WGroupBox;

class WTrafficOptions : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_TRANSFERS = 16;
    static constexpr int MAX_PER_USER = 8;
    // The download total slider's last position: no limit.
    static constexpr int NO_LIMIT_POSITION = 17;
    static constexpr int NO_LIMIT = 32767;

    explicit WTrafficOptions(QWidget* parent);

    QString title() const;
    QString description() const;
    QIcon icon() const;
    void setApplySender(QObject* sender);
    int downloadPathWidth() const;
    QString downloadPath() const { return m_downloadPath; }

public slots:
    void apply();
    void chooseDownloadPath();
    void setDownNum(int n);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showDownloadPath();

    QPointer<KNetworkTraffic> m_traffic;
    QString m_downloadPath;
    bool m_pathChosen = false;
    QLabel* m_upTotal = nullptr;
    QLabel* m_upPerUser = nullptr;
    QLabel* m_downTotal = nullptr;
    QLabel* m_downPerUser = nullptr;
    QSlider* m_upTotalSlider = nullptr;
    QSlider* m_upPerUserSlider = nullptr;
    QSlider* m_downTotalSlider = nullptr;
    QSlider* m_downPerUserSlider = nullptr;
    QCheckBox* m_limitSpeed = nullptr;
    QSpinBox* m_speed = nullptr;
    QLabel* m_speedUnit = nullptr;
    QCheckBox* m_notWhileIdle = nullptr;
    WGroupBox* m_downloads = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_choosePath = nullptr;
    QCheckBox* m_preAllocate = nullptr;
    QCheckBox* m_sound = nullptr;
};
