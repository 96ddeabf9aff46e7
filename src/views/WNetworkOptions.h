#pragma once
// The "Network" page of the options dialog: the port this computer listens on for contacts and
// the connection mode; while signed in, whether the port is reachable.
#include <QIcon>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

class WNetworkOptions : public QWidget {
    Q_OBJECT
public:
    // The manual port field accepts the ports that need no administrator rights.
    static constexpr int MIN_PORT = 1025;
    static constexpr int MAX_PORT = 65535;

    explicit WNetworkOptions(QWidget* parent);

    QString title() const;
    QString description() const;
    QIcon icon() const;
    void setApplySender(QObject* sender);
    // The port OK applies; 0 when the manual field holds no port of the range.
    quint16 chosenPort() const;
    // False, with the range balloon under the manual field, when that field holds no port of the
    // range: OK then keeps the dialog open.
    bool checkPort();

public slots:
    void apply();
    void on_validator_invalid();

private:
    void createConfigurationConnexion();
    void initFromSettings();
    static QString statusText();

    QVBoxLayout* m_layout = nullptr;
    QButtonGroup* m_portChoice = nullptr;
    QLineEdit* m_manualPort = nullptr;
    QCheckBox* m_checkPort = nullptr;
};
