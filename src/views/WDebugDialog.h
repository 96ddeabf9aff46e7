#pragma once
// The "Reset" dialog of the sign-in window: four repairs for a user who cannot get the client to
// start or sign in (chat history, shared folders, partial downloads, reception folder). Each
// button says what it concerns; the exact paths are shown for confirmation before anything is
// deleted or moved.
#include "views/WDialog.h"

#include <memory>

class KDataRepair;
class QPushButton;
class QVBoxLayout;

class WDebugDialog : public WDialog {
    Q_OBJECT
public:
    explicit WDebugDialog(QWidget* parent);
    // For tests: another data folder and settings file than the application's.
    WDebugDialog(const QString& dataFolder, const QString& settingsFile, QWidget* parent);
    ~WDebugDialog() override;

    static void sizeNbFiles(const QString& folder, qint64& size, int& nbFiles);
    void updateButtonText();

public slots:
    void removeChatHistory();
    void removeSharedFolders();
    void removeDownloadingFiles();
    void changeReceptionFolder();

private:
    void build();
    // Asks before a repair, naming every path it touches and those it leaves alone; a repair that
    // touches nothing asks nothing, and only names those it leaves alone. False when the user said
    // no, or the dialog went meanwhile.
    bool confirm(const QString& action, const QStringList& paths, const QStringList& leftAlone = {});

    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_chatHistory = nullptr;
    QPushButton* m_sharedFolders = nullptr;
    QPushButton* m_downloadingFiles = nullptr;
    QPushButton* m_receptionFolder = nullptr;
    QString m_dataFolder;
    std::unique_ptr<KDataRepair> m_repair;
};
