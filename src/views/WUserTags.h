#pragma once
// The signed-in user's hashtags: shown as "#tag" items, new ones typed with completions proposed
// by the service, at most 30.
#include <QList>
#include <QString>
#include <QWidget>

class KServerCommand;
class Completer;
class QStringListModel;
class QTimer;
namespace Ui {
class tagEditor;
}

class WUserTags : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_TAGS = 30;

    WUserTags(QList<QString> tags, QWidget* parent);
    ~WUserTags() override;

    // The form the profile editor shows as its page.
    QWidget* form() const { return m_form; }
    QList<QString> tags() const { return m_tags; }
    void setTags(const QList<QString>& tags);
    void addTag(QString&& tag);
    void removeTag(QString&& tag);
    void autocomplete(const QString& text);
    void clearAutocomplete();
    void refreshMaxTagreach();
    Q_INVOKABLE void doRefreshMaxTagreach();

    // The completion delay after the last keystroke.
    void setCompletionDelay(int milliseconds);

private:
    void onTextChanged(const QString& text);
    void onAddClicked();
    void onRemoveClicked();
    void onCompletionDone();
    bool acceptable(const QString& text) const;

    QWidget* m_form = nullptr;
    Ui::tagEditor* m_ui = nullptr;
    QList<QString> m_tags;
    KServerCommand* m_command = nullptr;
    Completer* m_completer = nullptr;
    QStringListModel* m_completions = nullptr;
    QTimer* m_timer = nullptr;
};
