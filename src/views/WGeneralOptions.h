#pragma once
// The "General" page of the options dialog: start-up sign-in, language, font size and dark mode.
// They take effect at the program's next start.
#include <QIcon>
#include <QWidget>

struct _TMainGeneralSettings;
class QCheckBox;
class QComboBox;
class QVBoxLayout;
class WGroupBox;

class WGeneralOptions : public QWidget {
    Q_OBJECT
public:
    explicit WGeneralOptions(QWidget* parent);

    QString title() const;
    QString description() const;
    QIcon icon() const;
    void setApplySender(QObject* sender);

public slots:
    void apply() const;

private:
    WGroupBox* createGeneralGroup(const _TMainGeneralSettings& settings);

    QVBoxLayout* m_layout = nullptr;
    QCheckBox* m_launchAtStartup = nullptr;
    QComboBox* m_language = nullptr;
    QCheckBox* m_darkMode = nullptr;
    QComboBox* m_fontSize = nullptr;
};
