#pragma once
// The desktop's settings store of the client: the general settings, and each account's keys in
// the group of its user id. Qt 6.4 writes the store as a new file that takes the old one's place,
// and takes a last write that failed (a full disk, a file-size limit) for a success: the part
// written would replace the old file, and every setting past the cut would be lost (the
// remembered users, the port, the language, the device names), with no error said. Every write
// of this store, those Qt makes on its own after a change and at the end included, keeps the old
// file until the new one holds every key, puts it back when it does not, and says so.
//
// Only the stores of this class write that way: the program's code reaches the file through them
// alone (a plain QSettings on it would write unchecked whatever changes wait, even at its
// construction), and writes through this sync(), not QSettings::sync() through a base pointer.
#include <QSettings>

class QEvent;

namespace utils {
class SettingsStore : public QSettings {
public:
    explicit SettingsStore(QObject* parent = nullptr);
    ~SettingsStore() override;

    // Writes what changed, as QSettings::sync() does: false, with the old file in its place, when
    // the new one could not be written whole.
    bool sync();

protected:
    bool event(QEvent* event) override;
};
} // namespace utils
